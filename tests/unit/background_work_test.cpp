#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/background_work.h"
#include "common/frame_thread.h"

namespace {

// Work runs off the frame thread and hands its result over through the frame
// thread's queue; stopping asks every piece to end and waits for it, so none
// outlives the records it posts to.
TEST(BackgroundWork, ResultsArriveThroughTheFrameThreadAndStopWaitsForEveryThread)
{
    run_posted_to_frame_thread();
    int result = 0;
    const CancelFlag done = start_background_work([&result](const std::atomic<bool>&) {
        post_to_frame_thread([&result] { result = 42; });
    });
    ASSERT_NE(done, nullptr);
    std::atomic<bool> saw_cancel{false};
    const CancelFlag endless = start_background_work([&saw_cancel](const std::atomic<bool>& cancelled) {
        while (!cancelled.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saw_cancel = true;
    });
    stop_background_work();
    EXPECT_TRUE(saw_cancel.load());
    EXPECT_TRUE(endless->load());
    EXPECT_EQ(result, 0) << "nothing lands before the frame thread runs it";
    EXPECT_EQ(run_posted_to_frame_thread(), 1u);
    EXPECT_EQ(result, 42);
}

}  // namespace
