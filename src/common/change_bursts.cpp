#include "common/change_bursts.h"

#include <algorithm>

ChangeBurst::ChangeBurst(uint64_t quiet_ms, uint64_t longest_ms) : quiet_ms_(quiet_ms), longest_ms_(longest_ms) {}

void ChangeBurst::note(uint64_t now_ms, uint32_t folders)
{
    if (!waiting_) {
        waiting_ = true;
        first_ = now_ms;
        folders_ = 0;
    }
    // A clock read on another thread may come back a little earlier.
    last_ = std::max(last_, now_ms);
    folders_ |= folders;
}

int64_t ChangeBurst::wait_ms(uint64_t now_ms) const
{
    if (!waiting_)
        return -1;
    const uint64_t due = std::min(last_ + quiet_ms_, first_ + longest_ms_);
    return now_ms >= due ? 0 : static_cast<int64_t>(due - now_ms);
}

uint32_t ChangeBurst::take_due(uint64_t now_ms)
{
    if (wait_ms(now_ms) != 0)
        return 0;
    waiting_ = false;
    // A change whose folders are unknown still refreshes everything.
    const uint32_t folders = folders_ != 0 ? folders_ : ~0u;
    folders_ = 0;
    last_ = 0;
    return folders;
}
