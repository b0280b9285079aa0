#pragma once
// Changes on disk come in bursts (a copy, an unpacked archive, an order
// file written beside its mod): this gathers each burst into one refresh.
// Pure logic on a clock the caller reads, so the folder watches of both
// systems share it and the tests drive it with a clock of their own.
#include <cstdint>

class ChangeBurst {
public:
    // A burst is due once `quiet_ms` passed without a change, and at the
    // latest `longest_ms` after its first change (a long copy still shows
    // its progress).
    explicit ChangeBurst(uint64_t quiet_ms = 150, uint64_t longest_ms = 1000);

    // A change at `now_ms` in the folders of the mask `folders`.
    void note(uint64_t now_ms, uint32_t folders);

    // Milliseconds from `now_ms` until the burst is due (0: due now); -1
    // when no change waits.
    int64_t wait_ms(uint64_t now_ms) const;

    // When the burst is due at `now_ms`: the mask of its folders (never 0),
    // and the burst is over. Otherwise 0, and nothing changes.
    uint32_t take_due(uint64_t now_ms);

private:
    uint64_t quiet_ms_;
    uint64_t longest_ms_;
    bool waiting_ = false;
    uint64_t first_ = 0;
    uint64_t last_ = 0;
    uint32_t folders_ = 0;
};
