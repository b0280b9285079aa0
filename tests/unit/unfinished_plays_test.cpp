// Start-up undoes a Play that was cut short (its journal left behind) and
// says so, but never the journal of a Play still running, whose loader holds
// the game's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "loader/windows/deploy.h"
#include "loader/unfinished_plays.h"
#include "log/log.h"
#include "modset/mod_set.h"
#include "loader/windows/deploy_files.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Every file below `folder` with its contents.
std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        contents[fs::relative(entry.path(), folder).generic_string()] =
            entry.is_regular_file() ? read_text_file(entry.path().string()) : "<folder>";
    return contents;
}

bool has_line(const std::string& line)
{
    return std::find(console_lines.begin(), console_lines.end(), line) != console_lines.end();
}

class UnfinishedPlayLeftByKilledLoader : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        game_folder = root() + "/Games/Demo";
        fs::create_directories(game_folder + "/Data");
        write_text_file(game_folder + "/game.exe", "the game");
        write_text_file(game_folder + "/Data/a.esp", "the game's own");
        fs::create_directories(game_folder_path("Demo"));
        write_text_file(game_file_path("Demo"), game_file_text(game_folder + "/game.exe", game_folder));
        const std::string pack = mod_set_folder_slashed("Demo", "Night");
        fs::create_directories(pack + "/Fog/Data");
        fs::create_directories(mod_set_folder_slashed("Demo", global_folder_name));
        write_text_file(pack + "/Fog/Data/a.esp", "from the pack");
        write_text_file(pack + "/Fog/Data/new.esp", "new from the pack");
        before = folder_contents(game_folder);
    }

    // Lays the pack in and stops after the first journal step, as a loader
    // killed there would.
    void leave_unfinished_play()
    {
        const ModSet global_set = read_mod_set_at(mod_set_folder_slashed("Demo", global_folder_name),
                                                  order_file_path("Demo", global_folder_name));
        const ModSet pack_set =
            read_mod_set_at(mod_set_folder_slashed("Demo", "Night"), order_file_path("Demo", "Night"));
        DeployOptions options;
        options.stop_after_step = 1;
        const int status = deploy_lay_in({"Demo", "Night", game_folder}, play_plan(global_set, pack_set), options,
                                         [](const std::string&) {});
        ASSERT_EQ(status, deploy_stopped);
        ASSERT_TRUE(fs::exists(data() + "deploy/Demo/journal"));
        console_lines.clear();
    }

    std::string game_folder;
    std::map<std::string, std::string> before;
};

TEST_F(UnfinishedPlayLeftByKilledLoader, IsUndoneAtStartWithALine)
{
    leave_unfinished_play();
    undo_unfinished_laid_in_plays();
    EXPECT_TRUE(has_line("[ INFO ] An unfinished Play of Demo with Night was undone."));
    EXPECT_EQ(folder_contents(game_folder), before);
    EXPECT_FALSE(fs::exists(data() + "deploy/Demo/journal"));
}

TEST_F(UnfinishedPlayLeftByKilledLoader, IsLeftAloneWhileItsPlayHoldsTheLock)
{
    leave_unfinished_play();
    FileLock running_play;
    std::string error;
    ASSERT_EQ(platform_try_lock_file(deploy_lock_path("Demo"), running_play, error), 1) << error;
    undo_unfinished_laid_in_plays();
    EXPECT_TRUE(console_lines.empty());
    EXPECT_TRUE(fs::exists(data() + "deploy/Demo/journal"));
    platform_unlock_file(running_play);

    undo_unfinished_laid_in_plays();
    EXPECT_TRUE(has_line("[ INFO ] An unfinished Play of Demo with Night was undone."));
    EXPECT_EQ(folder_contents(game_folder), before);
}

// Play on Linux lays nothing into a game folder: the program's start there
// reads no journal at all, whatever DATA/deploy holds (Invariant 10 of
// loader/windows/deploy.h.)
TEST_F(UnfinishedPlayLeftByKilledLoader, IsNoneOfTheProgramsOnASystemWherePlayLaysNothingIn)
{
    if (deploy_plays_lay_in())
        GTEST_SKIP() << "Play lays packs in here";
    leave_unfinished_play();
    const std::map<std::string, std::string> laid_in = folder_contents(game_folder);
    undo_unfinished_plays();
    EXPECT_TRUE(console_lines.empty());
    EXPECT_TRUE(fs::exists(data() + "deploy/Demo/journal"));
    EXPECT_EQ(folder_contents(game_folder), laid_in);
}

// ...nor does "Put Back Now" there: it says there is nothing to put back.
TEST_F(UnfinishedPlayLeftByKilledLoader, PutBackNowReadsNoJournalWherePlayLaysNothingIn)
{
    if (deploy_plays_lay_in())
        GTEST_SKIP() << "Play lays packs in here";
    leave_unfinished_play();
    const std::map<std::string, std::string> laid_in = folder_contents(game_folder);
    put_back_now("Demo");
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ INFO ] No unfinished Play of Demo to put back", 0), 0u) << console_lines[0];
    EXPECT_TRUE(fs::exists(data() + "deploy/Demo/journal"));
    EXPECT_EQ(folder_contents(game_folder), laid_in);
}

// "Put Back Now" where Play lays packs in: the same undoing at once for the
// loaded game, and a line also when there is nothing to do or a Play still
// runs.
TEST_F(UnfinishedPlayLeftByKilledLoader, PutBackNowUndoesItAtOnce)
{
    leave_unfinished_play();
    put_back_laid_in_play_now("Demo");
    EXPECT_TRUE(has_line("[ INFO ] An unfinished Play of Demo with Night was undone."));
    EXPECT_EQ(folder_contents(game_folder), before);
    EXPECT_FALSE(fs::exists(data() + "deploy/Demo/journal"));

    console_lines.clear();
    put_back_laid_in_play_now("Demo");
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ INFO ] No unfinished Play of Demo to put back", 0), 0u) << console_lines[0];
}

TEST_F(UnfinishedPlayLeftByKilledLoader, PutBackNowWaitsForAPlayStillRunning)
{
    leave_unfinished_play();
    FileLock running_play;
    std::string error;
    ASSERT_EQ(platform_try_lock_file(deploy_lock_path("Demo"), running_play, error), 1) << error;
    put_back_laid_in_play_now("Demo");
    platform_unlock_file(running_play);
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] A Play of Demo is still running", 0), 0u) << console_lines[0];
    EXPECT_TRUE(fs::exists(data() + "deploy/Demo/journal"));
}

using StartWithoutJournal = TempDataDir;

TEST_F(StartWithoutJournal, SaysNothing)
{
    fs::create_directories(data() + "deploy/Demo");  // a Play that ended well leaves its folder
    undo_unfinished_laid_in_plays();
    EXPECT_TRUE(console_lines.empty());
}

}  // namespace

// A Linux Play killed while the game ran leaves its extra folders' writes
// aside (DATA/overwrite/GAME/.PACK.folders/aside/@NAME): the program's start
// and "Put Back Now" move them back into the overwrite folder, under the
// pack's lock, and leave a running Play's alone.
struct AsideCase {
    const char* name;
    bool put_back_now;  // else the program's start
    bool held;          // the pack's Play still runs
    bool taken;         // the overwrite folder holds "@Settings" again
    const char* line;   // a line that says so
};

class WritesLeftAsideByAKilledPlay : public TempDataDir, public ::testing::WithParamInterface<AsideCase> {};

TEST_P(WritesLeftAsideByAKilledPlay, AreMovedBackUnderThePacksLock)
{
    if (deploy_plays_lay_in())
        GTEST_SKIP() << "Play lays packs in here: nothing is set aside";
    const AsideCase& row = GetParam();
    const std::string aside = overwrite_path("Demo", ".Night.folders") + "/aside/@Settings";
    const std::string back = overwrite_path("Demo", "Night") + "/@Settings";
    fs::create_directories(aside);
    write_text_file(aside + "/save.ess", "saved");
    if (row.taken) {
        fs::create_directories(back);
        write_text_file(back + "/other.ess", "other");
    }
    FileLock running_play;
    std::string error;
    if (row.held)
        ASSERT_EQ(platform_try_lock_file(overwrite_path("Demo", ".Night.lock"), running_play, error), 1) << error;

    if (row.put_back_now)
        put_back_now("Demo");
    else
        undo_unfinished_plays();
    platform_unlock_file(running_play);

    const bool moved = !row.held && !row.taken;
    EXPECT_EQ(fs::exists(aside + "/save.ess"), !moved);
    EXPECT_EQ(fs::exists(back + "/save.ess"), moved);
    if (row.taken)
        EXPECT_EQ(read_text_file(back + "/other.ess"), "other");
    bool said = false;
    for (const std::string& line : console_lines)
        said = said || line.find(row.line) != std::string::npos;
    EXPECT_TRUE(said || std::string(row.line).empty()) << row.line;
    if (std::string(row.line).empty())
        EXPECT_TRUE(console_lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritesLeftAsideByAKilledPlay,
    ::testing::Values(
        AsideCase{"AtStart", false, false, false, "An unfinished Play of Demo with Night was undone."},
        AsideCase{"ByPutBackNow", true, false, false, "An unfinished Play of Demo with Night was undone."},
        AsideCase{"AtStartWhileItsPlayRuns", false, true, false, ""},
        AsideCase{"ByPutBackNowWhileItsPlayRuns", true, true, false, "A Play of Demo is still running"},
        AsideCase{"WithTheNameTakenAgain", false, false, true, "exists too: both are kept"}),
    [](const ::testing::TestParamInfo<AsideCase>& info) { return std::string(info.param.name); });
