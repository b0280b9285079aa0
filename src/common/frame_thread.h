#pragma once
// The one way in for work done off the frame thread (indexing, a loader's
// output, an extraction): a worker posts a function, the frame loop runs it
// at the start of its next frame, so the program's records are only ever
// touched on the frame thread. Posting wakes the loop, which otherwise sleeps
// until input while idle.
#include <cstddef>
#include <functional>

// Queues `deliver` to run on the frame thread and wakes the frame loop. Safe
// from any thread; never blocks for long. `deliver` must not throw.
void post_to_frame_thread(std::function<void()> deliver);

// Runs everything posted so far, in the order posted (frame thread only;
// the frame loop calls it once per frame). Returns how many ran.
size_t run_posted_to_frame_thread();

// Sets what wakes the frame loop (the program pushes an SDL user event); null
// by default, as in the tests, which run posted work themselves.
void set_frame_thread_wake(void (*wake)());
