// The lists that follow the disk: the folder watches (the system's own
// monitors, really reporting) and what a burst of changes refreshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/frame_thread.h"
#include "games/selection.h"
#include "mods/chosen_sets.h"
#include "mods/disk_follow.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/mod_rows.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// ---- The folder watches ------------------------------------------------------

std::atomic<int> reports{0};
std::atomic<uint32_t> reported_folders{0};

void count_report(uint32_t folders)
{
    // Bits are OR-ed in, so the mask gathers every folder named by any report since the last
    // reset; the tests read folder i as bit 1 << i of the list given to the watch.
    reported_folders |= folders;
    ++reports;
}

// Waits (10 s at most) until `done` holds; the monitors report within a
// fraction of that, but a loaded machine may be slow.
template <typename Done>
bool wait_until(Done done, int seconds = 10)
{
    // The deadline is taken from the steady clock, so a change to the system time cannot shorten
    // or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // `done` is checked before the deadline, so a condition that already holds returns true at
    // once, even with `seconds` at zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The test thread polls every 20 ms while the reports arrive on the watch's thread, which
        // is why both counters are atomics.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Two watched folders, "a" and "b", in the test's own folder.
class FolderWatchTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        // The counters live at namespace scope and outlive each test, so they are zeroed before
        // any watch exists.
        reports = 0;
        reported_folders = 0;
        fs::create_directories(folder("a"));
        fs::create_directories(folder("b"));
    }
    void TearDown() override
    {
        // The watch stops before the test's folder goes, so removing the folders cannot report
        // into the next test's counters.
        platform_stop_watching(watch);
        TempDataDir::TearDown();
    }

    std::string folder(const std::string& name) const
    {
        // An empty name gives the parent "watched" itself, e.g. folder("b") is root() +
        // "/watched/b" and folder("") is root() + "/watched".
        return name.empty() ? root() + "/watched" : root() + "/watched/" + name;
    }

    void start(const std::vector<std::string>& names)
    {
        std::vector<std::string> folders;
        for (const std::string& name : names)
            folders.push_back(folder(name));
        std::string error;
        // `count_report` is called from the watch's thread; the order of `folders` decides each
        // folder's bit.
        watch = platform_watch_folders(folders, count_report, error);
        ASSERT_NE(watch, nullptr) << error;
        // The monitors are made on the watch's thread: give it its start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    FolderWatch* watch = nullptr;
};

TEST_F(FolderWatchTest, AnEntryMadeInAWatchedFolderIsReportedWithItsFolder)
{
    start({"a", "b"});
    write_text_file(folder("b") + "/mod.txt", "mod");
    ASSERT_TRUE(wait_until([] { return reports > 0; })) << "no report";
    // "b" is second in the list, so its bit is 1 << 1 = 2.
    EXPECT_EQ(reported_folders.load(), 2u);
}

TEST_F(FolderWatchTest, ABurstOfEntriesIsGatheredIntoFewReports)
{
    start({"a", "b"});
    for (int i = 0; i < 100; ++i)
        fs::create_directories(folder("a") + "/mod-" + std::to_string(i));
    ASSERT_TRUE(wait_until([] { return reports > 0; })) << "no report";
    // After the first report, the test waits 1.5 s more so that any later report from the same
    // burst is counted before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // 100 new entries must give fewer than 10 reports, or the refreshes were not gathered.
    EXPECT_LT(reports.load(), 10) << "100 changes, each a refresh";
    // Only "a", the first folder, changed, so the mask is bit 1 << 0 = 1.
    EXPECT_EQ(reported_folders.load(), 1u);
}

TEST_F(FolderWatchTest, AFolderMadeAfterTheWatchBeganIsWatchedToo)
{
    // The parent is watched too, as the game's folder is beside its packs.
    start({"", "c"});
    // "c" does not exist yet when the watch starts; its creation is seen through the watched
    // parent, the first folder.
    fs::create_directories(folder("c"));
    ASSERT_TRUE(wait_until([] { return reports > 0; })) << "the new folder was not reported";
    // The reset makes only reports after "c" exists count toward the next check.
    reports = 0;
    reported_folders = 0;
    // GLib looks for a missing folder every few seconds; Windows opens it after the burst.
    ASSERT_TRUE(wait_until(
        [&] {
            // The file is written again on every poll, because the watch on "c" may begin only
            // later; a write made before that would never be reported. Bit 2 is "c", the second
            // folder.
            write_text_file(folder("c") + "/mod.txt", "mod");
            return (reported_folders.load() & 2u) != 0;
        },
        20))
        << "a change in the new folder was not reported";
}

TEST_F(FolderWatchTest, NothingIsReportedOnceTheWatchStopped)
{
    start({"a"});
    platform_stop_watching(watch);
    // Clearing the pointer keeps TearDown from stopping the same watch a second time.
    watch = nullptr;
    write_text_file(folder("a") + "/mod.txt", "mod");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(reports.load(), 0);
}

// ---- What a burst refreshes ---------------------------------------------------

// The game "G" with the packs "P" (chosen) and "Q"; both sets read, the pack
// holding "old".
class DiskChangesTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        for (const char* name : {"_global", "P", "Q"})
            fs::create_directories(data() + "mods/G/" + name);
        fs::create_directories(data() + "mods/G/P/old");
        write_text_file(data() + "mods/G/config.ini", game_file_text("/g/game", "/g/"));
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P", "Q"};
        game_list = {"G"};
        // Reading the lists here gives every test a pack set that already holds "old".
        rebuild_mod_lists();
    }

    static std::vector<std::string> pack_row_names()
    {
        std::vector<std::string> names;
        for (const ShownRow& row : shown_rows(ModScope::pack))
            names.push_back(row.name);
        return names;
    }
};

TEST_F(DiskChangesTest, ChangedSetFoldersShowInTheModWindows)
{
    fs::create_directories(data() + "mods/G/P/new");
    take_disk_changes(set_folders);
    std::vector<std::string> names = pack_row_names();
    std::sort(names.begin(), names.end());
    // Sorting makes the check independent of the order of rows; the empty name sorts first.
    EXPECT_EQ(names, (std::vector<std::string>{"", "new", "old"}));
}

TEST_F(DiskChangesTest, AnOrderFileWrittenElsewhereShowsTheEntryOff)
{
    fs::create_directories(data() + "order/G");
    // A line "-old" in the pack's order file lists "old" as switched off.
    write_text_file(data() + "order/G/P.txt", "-old\n");
    take_disk_changes(set_folders);
    const ModSet& pack = chosen_set(ModScope::pack);
    ASSERT_EQ(pack.entries.size(), 1u);
    EXPECT_FALSE(pack.entries[0].enabled);
}

TEST_F(DiskChangesTest, SetsThatReadAsTheyWereTellNoWindow)
{
    // The generation only moves when a read gives sets that differ; here the disk is unchanged.
    const unsigned long generation = chosen_sets.generation;
    take_disk_changes(set_folders | games_folder | game_folder);
    EXPECT_EQ(chosen_sets.generation, generation);
}

TEST_F(DiskChangesTest, OnlyTheListsOfTheChangedFoldersAreReadAgain)
{
    fs::create_directories(data() + "mods/H");
    fs::create_directories(data() + "mods/G/R");
    fs::create_directories(data() + "mods/G/P/new");

    // With only the games folder passed, "H" joins the game list, but "R" and "new" stay unread
    // until their own folders are passed.
    take_disk_changes(games_folder);
    EXPECT_EQ(game_list, (std::vector<std::string>{"G", "H"}));
    EXPECT_EQ(selection.packs.size(), 3u);
    EXPECT_EQ(chosen_set(ModScope::pack).entries.size(), 1u);

    // The game folder brings "R" into the packs, while the set still holds one entry because the
    // set folders were not passed.
    take_disk_changes(game_folder);
    std::vector<std::string> packs = selection.packs;
    std::sort(packs.begin(), packs.end());
    EXPECT_EQ(packs, (std::vector<std::string>{"P", "Q", "R", "_global"}));
    EXPECT_EQ(chosen_set(ModScope::pack).entries.size(), 1u);
}

TEST_F(DiskChangesTest, SetsReadForAnotherPackWaitUntilShown)
{
    // The picked pack differs from the one the sets were read for, so the change in P's folder is
    // not applied yet.
    selection.pack_name = "Q";  // picked; the sets are still P's
    fs::create_directories(data() + "mods/G/P/new");
    take_disk_changes(set_folders);
    EXPECT_EQ(chosen_set(ModScope::pack).entries.size(), 1u);
}

TEST_F(DiskChangesTest, APackFolderGoneLeavesThePackChosenWithALine)
{
    fs::remove_all(data() + "mods/G/P");
    take_disk_changes(game_folder | set_folders);
    EXPECT_EQ(selection.pack_name, "P");
    EXPECT_TRUE(chosen_set(ModScope::pack).entries.empty());
    // P drops out of the pack list but stays the chosen pack, with an empty set.
    EXPECT_EQ(std::count(selection.packs.begin(), selection.packs.end(), "P"), 0);
}

// The folders followed for each selection.
TEST_F(DiskChangesTest, TheSelectionNamesTheFoldersFollowed)
{
    const auto kinds = [] {
        std::vector<DiskFolder> got;
        for (const auto& folder : followed_folders())
            got.push_back(folder.second);
        return got;
    };
    // With a game and a pack chosen, five folders are followed in this order, the last being the
    // game's order folder.
    EXPECT_EQ(kinds(), (std::vector<DiskFolder>{games_folder, game_folder, set_folders, set_folders, set_folders}));
    const auto folders = followed_folders();
    // `mods_directory()` ends in a separator that the followed path lacks.
    EXPECT_EQ(folders[0].first + path_separator, mods_directory());
    EXPECT_EQ(folders[1].first, game_folder_path("G"));
    EXPECT_EQ(folders[4].first, order_folder("G"));
    // Clearing the pack drops the set folders, and clearing the game then leaves only the games
    // folder.
    selection.pack_name.clear();
    EXPECT_EQ(kinds(), (std::vector<DiskFolder>{games_folder, game_folder}));
    selection.game_name.clear();
    EXPECT_EQ(kinds(), (std::vector<DiskFolder>{games_folder}));
}

}  // namespace
