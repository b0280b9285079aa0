/*
 * Keeps a queue of posted functions under a mutex so that any thread can add to it while the frame
 * thread drains it in posting order. The wake pointer is atomic, so it can be set while workers
 * post.
 */
#include "common/frame_thread.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex posted_mutex;
std::vector<std::function<void()>> posted;
std::atomic<void (*)()> wake_loop{nullptr};

}  // namespace

void post_to_frame_thread(std::function<void()> deliver)
{
    {
        const std::lock_guard<std::mutex> lock(posted_mutex);
        posted.push_back(std::move(deliver));
    }
    if (void (*wake)() = wake_loop.load())
        wake();
}

size_t run_posted_to_frame_thread()
{
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard<std::mutex> lock(posted_mutex);
        // The queue is emptied by the swap under the lock, and the functions run after it is
        // released, so a function can post again; that work runs next frame.
        due.swap(posted);
    }
    for (std::function<void()>& deliver : due)
        deliver();
    return due.size();
}

void set_frame_thread_wake(void (*wake)())
{
    wake_loop.store(wake);
}
