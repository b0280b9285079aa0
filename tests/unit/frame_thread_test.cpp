#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/frame_thread.h"

namespace {

std::atomic<int> wakes{0};
void count_wake()
{
    ++wakes;
}

// Work posted from other threads runs only when the frame thread asks, each
// piece once, in the order each thread posted it, and every post wakes the loop.
// Where every test shares one process (under Wine), a thread an earlier test
// left (a loader's report) may still post: the counts are at least ours.
TEST(FrameThread, PostedWorkRunsOnceInOrderAndWakesTheLoop)
{
    run_posted_to_frame_thread();
    wakes = 0;
    set_frame_thread_wake(count_wake);
    std::vector<int> seen[2];
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 2; ++worker)
        workers.emplace_back([worker, &seen] {
            for (int i = 0; i < 100; ++i)
                post_to_frame_thread([worker, i, &seen] { seen[worker].push_back(i); });
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_TRUE(seen[0].empty() && seen[1].empty()) << "nothing runs before the frame thread asks";
    EXPECT_GE(run_posted_to_frame_thread(), 200u);
    for (const std::vector<int>& one : seen) {
        ASSERT_EQ(one.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(one[static_cast<size_t>(i)], i);
    }
    EXPECT_GE(wakes.load(), 200);
    set_frame_thread_wake(nullptr);
}

// Work that posts more work: the new piece waits for the next frame.
TEST(FrameThread, WorkPostedWhileRunningWaitsForTheNextFrame)
{
    run_posted_to_frame_thread();
    int ran = 0;
    post_to_frame_thread([&ran] {
        ++ran;
        post_to_frame_thread([&ran] { ++ran; });
    });
    run_posted_to_frame_thread();
    EXPECT_EQ(ran, 1);
    run_posted_to_frame_thread();
    EXPECT_EQ(ran, 2);
}

}  // namespace
