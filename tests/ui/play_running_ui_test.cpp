// The menu bar while a Play of the loaded game runs: Play disabled, what runs
// and for how long beside it, and Play back once the loader has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "games/pack_window.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/running_plays.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

class PlayRunningUi : public UiHarness {
protected:
    void SetUp() override
    {
        UiHarness::SetUp();
        fs::create_directories(mod_set_folder_slashed("Demo", "_global"));
        fs::create_directories(mod_set_folder_slashed("Demo", "Night"));
        // A game that cannot be played: a press that gets through says so.
        selection = Selection{"Demo", root() + "/gone.sh", root() + "/", "Night", {"_global", "Night"}, ""};
        frame();
    }

    bool bar_shows(const std::string& text)
    {
        const std::vector<std::string> shown = texts("###main");
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
};

TEST_F(PlayRunningUi, PlayIsDisabledAndTheBarSaysWhatRuns)
{
    play_started("Demo", "Night");
    frame();

    EXPECT_TRUE(bar_shows("Running: Night for 0 s"));
    ASSERT_TRUE(click("Play"));
    EXPECT_TRUE(console_lines.empty()) << "a disabled Play does nothing";

    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Rename Pack..."));
    frame();
    EXPECT_FALSE(pack_window.open) << "a running Play's folders are not renamed";
}

TEST_F(PlayRunningUi, PlayIsBackOnceTheLoaderHasEnded)
{
    play_started("Demo", "Night");
    frame();
    play_ended("Demo", "Night");
    frame();

    EXPECT_FALSE(bar_shows("Running: Night for 0 s"));
    ASSERT_TRUE(click("Play"));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find("Play for Demo: the game's executable"), std::string::npos) << console_lines[0];
}

TEST_F(PlayRunningUi, APlayOfAnotherGameLeavesPlayEnabled)
{
    play_started("Other", "Night");
    frame();
    EXPECT_FALSE(bar_shows("Running: Night for 0 s"));
    ASSERT_TRUE(click("Play"));
    EXPECT_EQ(console_lines.size(), 1u);
}

}  // namespace
