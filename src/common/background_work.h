#pragma once
// Threads for work done off the frame thread (the winner index, later an
// archive's extraction). Each piece of work gets a flag it polls to stop
// early; its results reach the program's records only through
// post_to_frame_thread (common/frame_thread.h). Every thread started here is
// joined here: finished ones at the next start, the rest at shutdown, so no
// work outlives the records it posts to.
#include <atomic>
#include <functional>
#include <memory>

// Set to ask a piece of work to stop; it polls it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Starts `work` on a thread of its own and returns its flag; null when no
// thread could be started. `work` must not throw and must touch no program
// record (post results instead). Frame thread only.
CancelFlag start_background_work(std::function<void(const std::atomic<bool>& cancelled)> work);

// Sets every flag and waits for every thread started so far (shutdown, tests).
// Frame thread only.
void stop_background_work();
