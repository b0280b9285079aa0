// Bursts of changes on disk gathered into one refresh, on a clock of the
// test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/change_bursts.h"

namespace {

// One step at `ms`: a change in `folders`, or the question when the burst is
// due (`wait`, -1: none waits) and what taking it then gives (`taken`).
struct BurstStep {
    enum Kind { change, ask } kind;
    uint64_t ms;
    uint32_t folders = 0;
    int64_t wait = 0;
    uint32_t taken = 0;
};

BurstStep change(uint64_t ms, uint32_t folders)
{
    return {BurstStep::change, ms, folders};
}

BurstStep ask(uint64_t ms, int64_t wait, uint32_t taken)
{
    return {BurstStep::ask, ms, 0, wait, taken};
}

struct BurstCase {
    const char* name;
    std::vector<BurstStep> steps;
};

// A quiet period of 150 ms, a burst 1000 ms at the longest.
class GatheredBursts : public ::testing::TestWithParam<BurstCase> {};

TEST_P(GatheredBursts, EndInOneRefreshAtTheirTime)
{
    ChangeBurst burst(150, 1000);
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const BurstStep& step = GetParam().steps[i];
        if (step.kind == BurstStep::change) {
            burst.note(step.ms, step.folders);
            continue;
        }
        EXPECT_EQ(burst.wait_ms(step.ms), step.wait) << "step " << i << " at " << step.ms << " ms";
        EXPECT_EQ(burst.take_due(step.ms), step.taken) << "step " << i << " at " << step.ms << " ms";
    }
}

std::vector<BurstStep> steady_stream()
{
    // A change every 100 ms for two seconds: never quiet for 150 ms.
    std::vector<BurstStep> steps;
    for (uint64_t ms = 0; ms < 1000; ms += 100)
        steps.push_back(change(ms, 1));
    steps.push_back(ask(999, 1, 0));
    steps.push_back(ask(1000, 0, 1));
    for (uint64_t ms = 1000; ms < 2000; ms += 100)
        steps.push_back(change(ms, 1));
    steps.push_back(ask(1999, 1, 0));
    steps.push_back(ask(2000, 0, 1));
    return steps;
}

const BurstCase burst_cases[] = {
    {"NothingChanged", {ask(0, -1, 0), ask(5000, -1, 0)}},
    {"OneChangeIsDueAfterTheQuietPeriod", {change(10, 2), ask(10, 150, 0), ask(159, 1, 0), ask(160, 0, 2)}},
    {"EachChangeRestartsTheQuietPeriod",
     {change(0, 1), change(100, 1), change(200, 1), ask(300, 50, 0), ask(350, 0, 1)}},
    {"TheFoldersOfABurstAreGathered", {change(0, 1), change(50, 4), change(60, 4), ask(210, 0, 5)}},
    {"ATakenBurstIsOverAndTheNextStartsAfresh",
     {change(0, 1), ask(150, 0, 1), ask(151, -1, 0), change(2000, 2), ask(2100, 50, 0), ask(2150, 0, 2)}},
    {"ASteadyStreamStillRefreshesOnceASecond", steady_stream()},
    {"AClockReadEarlierOnAnotherThreadDoesNotShortenTheQuiet",
     {change(100, 1), change(90, 1), ask(240, 10, 0), ask(250, 0, 1)}},
    {"AChangeOfUnknownFoldersRefreshesEverything", {change(0, 0), ask(150, 0, ~0u)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GatheredBursts, ::testing::ValuesIn(burst_cases),
                         [](const ::testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

}  // namespace
