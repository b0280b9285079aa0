// The Load Order window's actions without ImGui: every change lands in the
// order file at once, moves keep to their set, and an index result lands only
// on the sets it was built for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "mods/running_plays.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// The names of the present entries of `set` as read from disk, "-" before
// those that are off.
std::vector<std::string> order_on_disk(const std::string& game, const std::string& folder)
{
    std::vector<std::string> names;
    for (const SetEntry& entry : read_mod_set(game, folder).entries) {
        if (entry.present)
            names.push_back((entry.enabled ? "" : "-") + entry.name);
    }
    return names;
}

// The same for the window's copy of the set.
std::vector<std::string> order_shown(ModScope set)
{
    std::vector<std::string> names;
    for (const SetEntry& entry : load_order_set(set).entries) {
        if (entry.present)
            names.push_back((entry.enabled ? "" : "-") + entry.name);
    }
    return names;
}

// Index of the entry named `name` in the window's copy of `set`.
size_t entry_index(ModScope set, const std::string& name)
{
    const std::vector<SetEntry>& entries = load_order_set(set).entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name)
            return i;
    }
    ADD_FAILURE() << "no entry " << name;
    return entries.size();
}

// Runs posted work until the index has arrived (at most ten seconds).
bool wait_for_index()
{
    for (int i = 0; i < 10000 && load_order_window.indexing; ++i) {
        run_posted_to_frame_thread();
        if (load_order_window.indexing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !load_order_window.indexing;
}

const LoadOrderRow* row_of(const std::string& name)
{
    for (const LoadOrderRow& row : load_order_window.rows) {
        if (load_order_set(row.set).entries[row.entry].name == name)
            return &row;
    }
    return nullptr;
}

// Game "G": the global set holds the folder "base" (with a.txt and b.txt);
// pack "P" holds the folders "x" (a.txt), "y" (a.txt, c.txt) and "z" in that
// order (byte order, no order file yet); pack "Q" holds "q". The window is
// open on G / P, its index not yet delivered.
class LoadOrderActions : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        const std::string game = data() + "mods/G/";
        for (const char* file : {"_global/base/a.txt", "_global/base/b.txt", "P/x/a.txt", "P/y/a.txt",
                                 "P/y/c.txt", "P/z/d.txt", "Q/q/a.txt"}) {
            fs::create_directories(fs::path(game + file).parent_path());
            write_text_file(game + file, "x");
        }
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P", "Q"};
        open_load_order_window();
    }
};

TEST_F(LoadOrderActions, OpeningReadsBothSetsInPlayOrderAndNumbersThemAcross)
{
    ASSERT_TRUE(load_order_window.open);
    EXPECT_EQ(order_shown(ModScope::global), (std::vector<std::string>{"base"}));
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "y", "z"}));
    ASSERT_EQ(load_order_window.rows.size(), 4u);
    EXPECT_EQ(load_order_window.rows[0].set, ModScope::global);
    EXPECT_EQ(load_order_window.rows[3].position, 4u);
    // The game folder and one layer per folder.
    EXPECT_EQ(load_order_window.layer_count, 5u);
}

TEST_F(LoadOrderActions, RowsShowTheVersionTheModsInstallerGave)
{
    fs::create_directories(choices_folder("G", "P"));
    write_text_file(choices_file_path("G", "P", "y"), "# Version: 2.1b\r\n# The options chosen\nS\tG\tO\n");
    write_text_file(choices_file_path("G", "P", "z"), "# The options chosen\nS\tG\tO\n");
    refresh_load_order();
    ASSERT_NE(row_of("y"), nullptr);
    EXPECT_EQ(row_of("y")->version, "2.1b");
    EXPECT_EQ(row_of("z")->version, "");
    EXPECT_EQ(row_of("x")->version, "");
    EXPECT_EQ(row_of("base")->version, "");
}

TEST_F(LoadOrderActions, ToggleWritesTheOrderFileAtOnce)
{
    ASSERT_TRUE(toggle_load_order_entry(ModScope::pack, entry_index(ModScope::pack, "y")));
    EXPECT_EQ(order_on_disk("G", "P"), (std::vector<std::string>{"x", "-y", "z"}));
    EXPECT_EQ(order_shown(ModScope::pack), order_on_disk("G", "P"));
    EXPECT_EQ(load_order_window.layer_count, 4u) << "an entry that is off is no layer";
    ASSERT_TRUE(toggle_load_order_entry(ModScope::global, 0));
    EXPECT_EQ(order_on_disk("G", global_folder_name), (std::vector<std::string>{"-base"}));
    EXPECT_EQ(order_on_disk("G", "P"), (std::vector<std::string>{"x", "-y", "z"})) << "the other set is untouched";
    EXPECT_FALSE(toggle_load_order_entry(ModScope::pack, 99));
}

// Each move, from x y z, as the set ends up on disk and in the window.
struct MoveCase {
    const char* what;
    bool (*move)();
    bool moved;
    std::vector<std::string> order;
};

size_t pack_entry(const char* name)
{
    return entry_index(ModScope::pack, name);
}

const MoveCase move_cases[] = {
    {"y up", [] { return move_load_order_entry_up(ModScope::pack, pack_entry("y")); }, true, {"y", "x", "z"}},
    {"x up (the top)", [] { return move_load_order_entry_up(ModScope::pack, pack_entry("x")); }, false,
     {"x", "y", "z"}},
    {"y down", [] { return move_load_order_entry_down(ModScope::pack, pack_entry("y")); }, true,
     {"x", "z", "y"}},
    {"z down (the bottom)", [] { return move_load_order_entry_down(ModScope::pack, pack_entry("z")); }, false,
     {"x", "y", "z"}},
    {"z dragged onto x",
     [] { return drag_load_order_entry(ModScope::pack, pack_entry("z"), pack_entry("x")); }, true,
     {"z", "x", "y"}},
    {"x dragged onto z",
     [] { return drag_load_order_entry(ModScope::pack, pack_entry("x"), pack_entry("z")); }, true,
     {"y", "z", "x"}},
    {"x dragged onto y",
     [] { return drag_load_order_entry(ModScope::pack, pack_entry("x"), pack_entry("y")); }, true,
     {"y", "x", "z"}},
    {"y dragged onto itself",
     [] { return drag_load_order_entry(ModScope::pack, pack_entry("y"), pack_entry("y")); }, false,
     {"x", "y", "z"}},
};

TEST_F(LoadOrderActions, MovesLandInTheOrderFile)
{
    for (const MoveCase& move : move_cases) {
        SCOPED_TRACE(move.what);
        refresh_load_order();
        // Each case starts from x y z on disk.
        std::string error;
        ModSet& pack = load_order_set(ModScope::pack);
        std::sort(pack.entries.begin(), pack.entries.end(),
                  [](const SetEntry& a, const SetEntry& b) { return a.name < b.name; });
        ASSERT_TRUE(write_order_file(pack, error)) << error;
        refresh_load_order();

        EXPECT_EQ(move.move(), move.moved);
        EXPECT_EQ(order_on_disk("G", "P"), move.order);
        EXPECT_EQ(order_shown(ModScope::pack), move.order);
        std::vector<std::string> rows;
        for (const LoadOrderRow& row : load_order_window.rows) {
            if (row.set == ModScope::pack)
                rows.push_back(load_order_set(row.set).entries[row.entry].name);
        }
        EXPECT_EQ(rows, move.order) << "the rows follow";
    }
}

TEST_F(LoadOrderActions, TheFilterNarrowsTheRowsAndStopsMovesButNotToggles)
{
    set_load_order_filter("Y");
    ASSERT_EQ(load_order_window.rows.size(), 1u);
    EXPECT_EQ(load_order_window.rows[0].position, 3u) << "its place in the whole order";
    EXPECT_TRUE(load_order_moves_locked());
    EXPECT_FALSE(move_load_order_entry_up(ModScope::pack, pack_entry("y")));
    EXPECT_FALSE(drag_load_order_entry(ModScope::pack, pack_entry("y"), pack_entry("x")));
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(toggle_load_order_entry(ModScope::pack, pack_entry("y")));
    set_load_order_filter("");
    EXPECT_EQ(load_order_window.rows.size(), 4u);
    EXPECT_TRUE(move_load_order_entry_up(ModScope::pack, pack_entry("y")));
}

TEST_F(LoadOrderActions, TheIndexMarksWinnersAndLosersAndTheSelectionListsTheirFiles)
{
    ASSERT_TRUE(wait_for_index());
    // a.txt: base < x < y, y wins it.
    ASSERT_NE(row_of("y"), nullptr);
    EXPECT_TRUE(row_of("y")->marked);
    EXPECT_EQ(row_of("y")->wins, 1u);
    EXPECT_EQ(row_of("y")->losses, 0u);
    EXPECT_EQ(row_of("x")->losses, 1u);
    EXPECT_EQ(row_of("base")->losses, 1u);
    EXPECT_EQ(row_of("z")->wins + row_of("z")->losses, 0u);

    select_load_order_entry(ModScope::pack, pack_entry("y"));
    EXPECT_EQ(load_order_window.selected_wins, (std::vector<std::string>{"a.txt  over x, base (global)"}));
    select_load_order_entry(ModScope::pack, pack_entry("x"));
    EXPECT_EQ(load_order_window.selected_losses, (std::vector<std::string>{"a.txt  to y"}));

    // Moved to the top, x wins: a new index says so, and x stays selected.
    ASSERT_TRUE(drag_load_order_entry(ModScope::pack, pack_entry("x"), pack_entry("z")));
    EXPECT_TRUE(load_order_window.indexing);
    ASSERT_TRUE(wait_for_index());
    EXPECT_EQ(row_of("x")->wins, 1u);
    EXPECT_EQ(load_order_window.selected_wins, (std::vector<std::string>{"a.txt  over y, base (global)"}));
}

// An index finishing after the user moved on (Refresh, another pack, the
// window closed) must not land on what the window shows now.
TEST_F(LoadOrderActions, ALateIndexIsDroppedByItsGeneration)
{
    const unsigned long first = load_order_window.generation;
    auto stale = std::make_shared<WinnerIndex>();
    stale->wins = {7};
    stale->losses = {7};
    const std::vector<PlanEntry> stale_plan{{false, "q", SetEntryKind::folder, "q"}};

    selection.pack_name = "Q";
    follow_load_order_selection();
    EXPECT_EQ(load_order_window.pack, "Q");
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"q"}));
    EXPECT_NE(load_order_window.generation, first);
    deliver_winner_index(first, stale, stale_plan);
    EXPECT_TRUE(load_order_window.indexing) << "still waiting for its own index";
    EXPECT_FALSE(row_of("q")->marked);

    ASSERT_TRUE(wait_for_index());
    EXPECT_TRUE(row_of("q")->marked);
    EXPECT_EQ(row_of("q")->wins, 1u) << "q's a.txt over base's";

    // After a reset of every record, a result posted before it is still stale.
    const unsigned long before_reset = load_order_window.generation;
    reset_program_state();
    selection.game_name = "G";
    selection.pack_name = "P";
    open_load_order_window();
    EXPECT_GT(load_order_window.generation, before_reset);
}

TEST_F(LoadOrderActions, NoPackOrNoGameClosesTheWindow)
{
    selection.pack_name.clear();
    follow_load_order_selection();
    EXPECT_FALSE(load_order_window.open);
    EXPECT_TRUE(load_order_window.rows.empty());
    EXPECT_TRUE(load_order_set(ModScope::pack).entries.empty());

    selection.pack_name = "P";
    open_load_order_window();
    selection = Selection();
    follow_load_order_selection();
    EXPECT_FALSE(load_order_window.open);
    open_load_order_window();
    EXPECT_FALSE(load_order_window.open) << "nothing to open without a game and a pack";
}

// A name with a line break cannot stand in the order file: it is always on,
// and last once the file names anything, so the window neither switches it
// off nor moves it or past it.
TEST_F(LoadOrderActions, ANameTheOrderFileCannotHoldIsNeitherSwitchedNorMoved)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows holds no name with a line break";
#endif
    fs::create_directories(data() + "mods/G/P/two\nlines");
    refresh_load_order();
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"two\nlines", "x", "y", "z"}));
    const size_t odd = pack_entry("two\nlines");
    EXPECT_FALSE(toggle_load_order_entry(ModScope::pack, odd));
    EXPECT_FALSE(move_load_order_entry_down(ModScope::pack, odd));
    EXPECT_FALSE(move_load_order_entry_up(ModScope::pack, pack_entry("x")));
    EXPECT_FALSE(drag_load_order_entry(ModScope::pack, pack_entry("z"), odd));
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"two\nlines", "x", "y", "z"}));

    EXPECT_TRUE(move_load_order_entry_down(ModScope::pack, pack_entry("x")));
    EXPECT_EQ(order_on_disk("G", "P"), (std::vector<std::string>{"y", "x", "z", "two\nlines"}));
    EXPECT_EQ(order_shown(ModScope::pack), order_on_disk("G", "P")) << "the window shows the disk";
    EXPECT_FALSE(move_load_order_entry_down(ModScope::pack, pack_entry("z")));
}

// A write the file system refuses: an error line, and the list shows what is
// on disk.
TEST_F(LoadOrderActions, AFailedWriteIsAnErrorAndTheListShowsTheDisk)
{
    const std::string order_file = load_order_set(ModScope::pack).order_file;
    ASSERT_FALSE(order_file.empty());
    fs::create_directories(order_file + "/in the way");  // a folder where the file goes
    reset_log();
    EXPECT_TRUE(toggle_load_order_entry(ModScope::pack, pack_entry("y")));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] Could not write the load order file " + path_for_line(order_file) + ": ", 0), 0u)
        << console_lines[0];
    EXPECT_EQ(order_shown(ModScope::pack), order_on_disk("G", "P"));
    EXPECT_TRUE(load_order_set(ModScope::pack).entries[pack_entry("y")].enabled);
}

// The mod windows and the Load Order window read one copy of each set: a
// row's "X" left the Load Order window showing (and indexing) a mod that was
// gone, until its Refresh.
TEST_F(LoadOrderActions, AModWindowsXLeavesTheLoadOrderWindowAtOnce)
{
    ASSERT_TRUE(wait_for_index());
    EXPECT_EQ(row_of("y")->wins, 1u);
    rebuild_mod_lists();  // "Mods"
    size_t y_row = pack_mods.size();
    for (size_t i = 0; i < pack_mods.size(); ++i) {
        if (!pack_mods[i].separator && mod_row_entry(ModScope::pack, pack_mods[i]).name == "y")
            y_row = i;
    }
    ASSERT_LT(y_row, pack_mods.size());
    fs::remove_all(data() + "mods/G/P/y/c.txt");
    fs::remove_all(data() + "mods/G/P/y/a.txt");

    ASSERT_TRUE(delete_mod_entry(ModScope::pack, y_row));

    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(row_of("y"), nullptr);
    EXPECT_EQ(load_order_window.rows.size(), 3u);
    EXPECT_EQ(load_order_window.layer_count, 4u);
    EXPECT_TRUE(load_order_window.indexing) << "a new index of what Play applies now";
    ASSERT_TRUE(wait_for_index());
    EXPECT_EQ(row_of("x")->wins, 1u) << "x's a.txt over base's, y gone";
    EXPECT_EQ(pack_mods.size(), 3u) << "x, the separator, z";
}

// Removing a mod, from either window: the whole folder goes to the trash and
// the order file names it no more, where a stale line would have given a mod
// restored from the trash, or installed again, the removed one's old place.
enum class RemovedFrom { mod_window, load_order_window };

class RemovingAMod : public LoadOrderActions, public ::testing::WithParamInterface<RemovedFrom> {
protected:
    bool remove(const std::string& name)
    {
        if (GetParam() == RemovedFrom::load_order_window) {
            select_load_order_entry(ModScope::pack, entry_index(ModScope::pack, name));
            return remove_selected_load_order_entry();
        }
        for (size_t i = 0; i < pack_mods.size(); ++i) {
            if (!pack_mods[i].separator && mod_row_entry(ModScope::pack, pack_mods[i]).name == name)
                return delete_mod_entry(ModScope::pack, i);
        }
        ADD_FAILURE() << "no row " << name;
        return false;
    }
};

TEST_P(RemovingAMod, TheFolderGoesWholeAndTheOrderFileDropsItsLine)
{
    ASSERT_TRUE(toggle_load_order_entry(ModScope::pack, entry_index(ModScope::pack, "z")));  // writes the file
    ASSERT_TRUE(move_load_order_entry_up(ModScope::pack, entry_index(ModScope::pack, "z")));
    reset_log();

    ASSERT_TRUE(remove("y"));

    EXPECT_FALSE(fs::exists(data() + "mods/G/P/y"));
#ifndef _WIN32
    // The recycle bin keeps its files elsewhere.
    EXPECT_EQ(read_text_file(trashed("y") + "/c.txt"), "x") << "all it held, in the trash";
#endif
    EXPECT_EQ(read_text_file(order_file_path("G", "P")), "+x\n-z\n") << "no line for y";
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "-z"}));
    EXPECT_EQ(row_of("y"), nullptr);
    EXPECT_FALSE(load_order_window.selected.any);
    std::vector<std::string> rows;
    for (const ModRow& row : pack_mods)
        rows.push_back(row.separator ? "|" : mod_row_entry(ModScope::pack, row).name);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"x", "z", "|"})) << "each row still names its own entry";
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Removed y from pack P: it went to " +
                                                       std::string(platform_trash_name) + "."}));

    // A mod of that name installed or restored later is a new entry: last, on.
    fs::create_directories(data() + "mods/G/P/y");
    refresh_load_order();
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "-z", "y"}));
}

TEST_P(RemovingAMod, ASetWithoutAnOrderFileGetsNone)
{
    ASSERT_TRUE(remove("x"));
    EXPECT_FALSE(fs::exists(order_file_path("G", "P"))) << "its order stays the default one";
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"y", "z"}));
}

TEST_P(RemovingAMod, IsRefusedWhileAPlayOfTheGameRuns)
{
    play_started("G", "Q");
    reset_log();
    EXPECT_FALSE(remove("y"));
    play_ended("G", "Q");

    EXPECT_TRUE(fs::exists(data() + "mods/G/P/y/c.txt"));
    EXPECT_NE(row_of("y"), nullptr);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ ERROR ] Game G is running: remove y once it has ended."}));
}

INSTANTIATE_TEST_SUITE_P(Windows, RemovingAMod,
                         ::testing::Values(RemovedFrom::mod_window, RemovedFrom::load_order_window),
                         [](const auto& info) {
                             return std::string(info.param == RemovedFrom::mod_window ? "ModWindowsX"
                                                                                      : "LoadOrderRemove");
                         });

TEST_F(LoadOrderActions, RemoveWantsASelectedEntryAndNeverTakesTheOverwriteFolder)
{
    EXPECT_FALSE(remove_selected_load_order_entry());
    fs::create_directories(data() + "overwrite/G/P");
    select_load_order_overwrite();
    EXPECT_FALSE(remove_selected_load_order_entry());
    EXPECT_TRUE(fs::exists(data() + "overwrite/G/P"));
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"x", "y", "z"}));
}

// The other way: a mod added on disk shows in both after "Mods", and a change
// of order in the Load Order window leaves the mod windows' rows in listing
// order, each still naming its entry.
TEST_F(LoadOrderActions, ModsAndAChangeOfOrderReachBothWindows)
{
    fs::create_directories(data() + "mods/G/P/w");
    rebuild_mod_lists();
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"w", "x", "y", "z"}));
    EXPECT_NE(row_of("w"), nullptr);
    ASSERT_EQ(pack_mods.size(), 5u);

    std::vector<std::string> before;
    for (const ModRow& row : pack_mods)
        before.push_back(row.separator ? "|" : mod_row_entry(ModScope::pack, row).name);
    ASSERT_TRUE(drag_load_order_entry(ModScope::pack, pack_entry("z"), pack_entry("w")));
    EXPECT_EQ(order_shown(ModScope::pack), (std::vector<std::string>{"z", "w", "x", "y"}));
    std::vector<std::string> after;
    for (const ModRow& row : pack_mods)
        after.push_back(row.separator ? "|" : mod_row_entry(ModScope::pack, row).name);
    EXPECT_EQ(after, before);
}

}  // namespace
