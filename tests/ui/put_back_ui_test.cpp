// "Put Back Now" in the Manage menu, in real headless frames.
#include <gtest/gtest.h>

#include <string>

#include "games/selection.h"
#include "log/log.h"
#include "ui/ui_harness.h"

namespace {

using PutBackUi = UiHarness;

TEST_F(PutBackUi, ManageOffersItAndItRunsAtOnce)
{
    selection.game_name = "G";
    frame();
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Put Back Now"));
    frame();
    ASSERT_FALSE(console_lines.empty());
    EXPECT_EQ(console_lines.back().rfind("[ INFO ] No unfinished Play of G to put back", 0), 0u)
        << console_lines.back();
}

}  // namespace
