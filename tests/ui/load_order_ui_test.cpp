// The Manage menu and the Load Order window, drawn in real headless frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/load_order.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// The menu item that opens the Load Order window; `click` and `find` match this whole string.
const char* const load_order_item = "Load Order...";
// In ImGui the part after "###" is the window's ID, so `window_exists` finds the window by "load
// order" whatever text is shown before it.
const char* const load_order_title = "Load Order###load order";

// Exact, whole-string match by linear search; a line that only contains `item` as a substring does
// not count.
bool contains(const std::vector<std::string>& list, const std::string& item)
{
    // `std::find` returns `end()` when nothing matches, so an empty list gives false.
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The present entries of the pack as its order file has them, "-" before
// those that are off.
std::vector<std::string> pack_on_disk(const std::string& pack)
{
    // Entries whose folder is gone from disk are skipped, so a removed mod vanishes from the
    // result even if the order file still names it.
    std::vector<std::string> names;
    // Reads the set back from disk each call, so the result shows what the UI actually wrote and
    // not what it holds in memory.
    for (const SetEntry& entry : read_mod_set("G", pack).entries) {
        if (entry.present)
            names.push_back((entry.enabled ? "" : "-") + entry.name);
    }
    // For example, with x switched off the fresh pack P gives {"-x", "y", "z", "z##old"}.
    return names;
}

// Game "G" with packs "P" (folders "x", "y", "z##old", "z") and "Q"; the
// global set holds "base". No game is loaded at first.
class LoadOrderUi : public UiHarness {
protected:
    // Each folder gets one file, so every mod has content to index. x, y and base all bring a.txt
    // and therefore collide; z##old and z both bring b.txt.
    void SetUp() override
    {
        UiHarness::SetUp();
        const std::string game = data() + "mods/G/";
        for (const char* file : {"_global/base/a.txt", "P/x/a.txt", "P/y/a.txt", "P/z##old/b.txt", "P/z/b.txt",
                                 "Q/q/a.txt"}) {
            // `create_directories` makes the pack and mod folders on the way, and "_global/base"
            // becomes the global set's one entry.
            fs::create_directories(fs::path(game + file).parent_path());
            write_text_file(game + file, "x");
        }
    }

    // Sets the selection first and then draws one frame, so the menu bar and any open windows see
    // the game and pack before the test clicks.
    void load(const std::string& pack)
    {
        // An empty `pack` still selects game G, which is how the tests reach the state where a
        // game is selected but no pack.
        selection.game_name = "G";
        selection.pack_name = pack;
        // "_global" is listed with the packs, so the global set sits beside P and Q.
        selection.packs = {"_global", "P", "Q"};
        frame();
    }

    // Evaluation stops at the first failing step, so a menu that does not open is reported as
    // false without clicking.
    bool open_window()
    {
        return open_menu("Manage") && click(load_order_item) && window_exists(load_order_title);
    }

    // Frames, running posted work, until the index has arrived.
    bool wait_for_index()
    {
        // Up to 5000 rounds of about 1 ms each. Posted work is run by hand because the index
        // reaches the window only through the frame thread.
        for (int i = 0; i < 5000 && load_order_window.indexing; ++i) {
            run_posted_to_frame_thread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more frame after the index lands, so the texts the test reads include the wins and
        // losses drawn from it.
        frame();
        // False when the index is still missing after the wait, which lets callers fail with
        // ASSERT.
        return !load_order_window.indexing;
    }

    // Only texts inside the Load Order window, so labels from the menu bar or from other windows
    // cannot satisfy a check.
    std::vector<std::string> texts_shown() { return texts(load_order_title); }
};

// Covers three steps in turn: no game (no Manage menu), a game with no pack (the item is
// disabled), then a pack (the window opens).
TEST_F(LoadOrderUi, ManageIsShownWithAGameAndItsItemEnabledWithAPack)
{
    EXPECT_EQ(find("Manage"), nullptr) << "no game";
    load("");
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_NE(find(load_order_item), nullptr);
    // The click is not asserted, because clicking a disabled item may report failure; only the
    // effect is checked.
    click(load_order_item);
    EXPECT_FALSE(load_order_window.open) << "no pack: the item is disabled";
    EXPECT_FALSE(window_exists(load_order_title));

    load("P");
    ASSERT_TRUE(open_window());
    EXPECT_TRUE(load_order_window.open);
    // Reads the labels in the order they were drawn, so comparing iterators compares their
    // positions on the bar.
    const std::vector<std::string> bar = labels();
    const auto play = std::find(bar.begin(), bar.end(), "Play");
    const auto manage = std::find(bar.begin(), bar.end(), "Manage");
    EXPECT_TRUE(play < manage) << "Manage comes after Play";
}

// "Remove" takes the selected entry, folder and all, to the trash; the
// window and the order file follow at once.
TEST_F(LoadOrderUi, RemoveSendsTheSelectedModToTheTrash)
{
    // The selection starts empty, so Remove is checked before anything is picked.
    load("P");
    ASSERT_TRUE(open_window());
    EXPECT_EQ(find("Remove##load order"), nullptr) << "nothing selected, nothing to remove";
    // Switching x off writes the order file, so the later check can see that y's line was dropped
    // from an existing file.
    ASSERT_TRUE(click("##on x"));  // an order file, written at once
    ASSERT_TRUE(click("##row y"));
    ASSERT_NE(find("Remove##load order"), nullptr);
    // Clears the console so the "Removed" line checked below can only come from this click.
    reset_log();

    ASSERT_TRUE(click("Remove##load order"));

    // The whole folder is gone from the pack, not just its files.
    EXPECT_FALSE(fs::exists(data() + "mods/G/P/y"));
#ifndef _WIN32
    // The recycle bin keeps its files elsewhere.
    EXPECT_EQ(read_text_file(trashed("y") + "/a.txt"), "x");
#endif
    EXPECT_EQ(find("##row y"), nullptr);
    EXPECT_EQ(find("Remove##load order"), nullptr) << "nothing is selected any more";
    // z comes before z##old in the order the set has, and the "-" on x shows that the earlier
    // switch survived the removal.
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"-x", "z", "z##old"}));
    // Searches the raw file for a "y" line, which confirms the entry was written out and not only
    // hidden.
    EXPECT_EQ(read_text_file(order_file_path("G", "P")).find("y\n"), std::string::npos);
    EXPECT_TRUE(contains(console_lines, "[ INFO ] Removed y from pack P: it went to " +
                                            std::string(platform_trash_name) + "."));

    // Selecting the overwrite row must not offer Remove, though it is selectable like the other
    // rows.
    ASSERT_TRUE(click("##row overwrite folder"));
    EXPECT_EQ(find("Remove##load order"), nullptr) << "the overwrite folder is no mod to remove";
}

// Names that contain "##" are shown whole, not cut at the "##" as ImGui labels are.
TEST_F(LoadOrderUi, TheWindowListsBothSetsInOrderWithWholeNames)
{
    // The window opens before the index is built, so its first frame shows "indexing..." beside
    // the rows.
    load("P");
    ASSERT_TRUE(open_window());
    const std::vector<std::string> shown = texts_shown();
    EXPECT_TRUE(contains(shown, "indexing...")) << "the index arrives only through the frame thread";
    for (const char* name : {"base", "x", "y", "z##old", "z"})
        EXPECT_TRUE(contains(shown, name)) << name;
    // Six layers: the five mod folders (base, x, y, z##old, z) plus the game folder.
    EXPECT_TRUE(contains(shown, "6 layers (at most 500)"));
    // "z##old" and "z" are two rows with items of their own.
    ASSERT_NE(find("##on z##old"), nullptr);
    ASSERT_NE(find("##on z"), nullptr);
    // ImGui hashes the whole label into the ID, so "##on z##old" and "##on z" differ even though
    // both hide their text.
    EXPECT_NE(find("##on z##old")->id, find("##on z")->id);

    ASSERT_TRUE(wait_for_index());
    EXPECT_FALSE(contains(texts_shown(), "indexing..."));
    // y comes after x in the order, so y's a.txt wins and x's loses.
    EXPECT_TRUE(contains(texts_shown(), "wins 1, loses 0")) << "y wins a.txt";
    EXPECT_TRUE(contains(texts_shown(), "wins 0, loses 1"));

    // Refresh reads the disk again and indexes anew.
    fs::create_directories(data() + "mods/G/P/.hidden");
    // Refresh also drops the index, so "indexing..." returns until it is rebuilt.
    ASSERT_TRUE(click("Refresh##load order"));
    EXPECT_TRUE(contains(texts_shown(), ".hidden"));
    EXPECT_TRUE(contains(texts_shown(), "never applied"));
    EXPECT_TRUE(contains(texts_shown(), "indexing..."));
}

// The Files column marks how many of the game's own files an entry's files
// land on, once the index has come, beside its wins and losses or alone.
TEST_F(LoadOrderUi, EachRowMarksTheGamesFilesItReplaces)
{
    // The game's own files sit in root()/game. Only a.txt, c.txt and the two Data files exist
    // there.
    for (const char* file : {"a.txt", "c.txt", "Data/d.txt", "Data/e.txt"}) {
        fs::create_directories(fs::path(root() + "/game/" + file).parent_path());
        write_text_file(root() + "/game/" + file, "game");
    }
    // solo's new.txt has no counterpart in the game, so only its c.txt counts as a replacement.
    for (const char* file : {"P/solo/c.txt", "P/solo/new.txt", "P/tex/Data/d.txt", "P/tex/Data/e.txt"}) {
        fs::create_directories(fs::path(data() + "mods/G/" + file).parent_path());
        write_text_file(data() + "mods/G/" + file, "mod");
    }
    // The game folder is set before `load`, so the index that `load` starts compares against it.
    selection.cwd = root() + "/game";
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(wait_for_index());
    const std::vector<std::string> shown = texts_shown();
    // A replaced game file is counted for the loser of a collision too, not only for the winner.
    EXPECT_TRUE(contains(shown, "wins 1, loses 0, replaces 1 game file")) << "y's a.txt is the game's too";
    EXPECT_TRUE(contains(shown, "wins 0, loses 1, replaces 1 game file")) << "so is x's, which y hides";
    // solo collides with no other entry, so its row shows the game-file count alone, with no wins
    // or losses.
    EXPECT_TRUE(contains(shown, "replaces 1 game file")) << "solo's c.txt: no other entry has it";
    // Paths under subfolders (Data/...) are matched as relative paths, so both tex files count and
    // the count is plural.
    EXPECT_TRUE(contains(shown, "replaces 2 game files")) << "tex's Data/d.txt and Data/e.txt";
    EXPECT_TRUE(contains(shown, "wins 1, loses 0")) << "z's b.txt is no file of the game";
}

// The checkbox toggles only the row it belongs to, even though "z" is a prefix of "z##old".
TEST_F(LoadOrderUi, TheCheckboxTurnsTheRightEntryOffOnDisk)
{
    load("P");
    ASSERT_TRUE(open_window());
    // Switched-off entries stay at their place in the order file with a "-" in front.
    ASSERT_TRUE(click("##on z##old"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "z", "-z##old"}));
    ASSERT_TRUE(click("##on z##old"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "z", "z##old"}));
}

TEST_F(LoadOrderUi, UpDownAndDragMoveEntries)
{
    // Up swaps y with the entry above it, and Down swaps it back.
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(click("##up y"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"y", "x", "z", "z##old"}));
    ASSERT_TRUE(click("##down y"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "z", "z##old"}));
    // Dropping z##old on x puts it at x's place, and every entry from x onward moves one down.
    ASSERT_TRUE(drag("##row z##old", "##row x"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"z##old", "x", "y", "z"}));
    // base is in the global set, so a drop there leaves P's order as it was.
    ASSERT_TRUE(drag("##row x", "##row base"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"z##old", "x", "y", "z"})) << "not into another set";
}

TEST_F(LoadOrderUi, TheFilterNarrowsTheListAndTurnsMovingOff)
{
    // "Z" matches z and z##old but not x, so the filter ignores case.
    load("P");
    ASSERT_TRUE(open_window());
    set_load_order_filter("Z");
    frame();
    EXPECT_EQ(find("##on x"), nullptr);
    ASSERT_NE(find("##on z"), nullptr);
    EXPECT_TRUE(contains(texts_shown(), "Moving is off while the filter holds text."));
    // The clicks and the drag are asserted to land, yet the file shows no move, so moving is
    // blocked in the window's logic and not just hidden.
    ASSERT_TRUE(click("##up z"));
    ASSERT_TRUE(drag("##row z", "##row z##old"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "z", "z##old"}));
    // The checkbox still writes the file while the filter is on; only moving is turned off.
    ASSERT_TRUE(click("##on z"));
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "-z", "z##old"})) << "toggling still works";
}

// The detail lines need the index, so the test waits for it before selecting.
TEST_F(LoadOrderUi, SelectingAnEntryListsItsFiles)
{
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(wait_for_index());
    ASSERT_TRUE(click("##row x"));
    // A lost file is listed with the entry that beats it.
    EXPECT_TRUE(contains(texts_shown(), "a.txt  to y"));
    EXPECT_TRUE(contains(texts_shown(), "x: files won 0, lost 1"));
}

// A game whose mods reach an extra folder: the files of the mods' "@Root"
// folders meet there, apart from the mods folder's, and show as
// "@Root/..."; an "@" folder the game has no folder for is an ordinary one.
TEST_F(LoadOrderUi, AnExtraFoldersFilesShowAsAtNameWithWinnersOfTheirOwn)
{
    // config.ini maps the mods' folders to gdata and the Root folder to groot, which gives the
    // game an extra folder named Root.
    const std::string game = data() + "mods/G/";
    fs::create_directories(root() + "/groot");
    fs::create_directories(root() + "/gdata");
    write_text_file(game + "config.ini", game_file_text(root() + "/groot/g.exe", root() + "/groot/") +
                                             "\n[folders]\nMods = " + ini_value(root() + "/gdata/") +
                                             "\nRoot = " + ini_value(root() + "/groot/") + "\n");
    // x uses "@root" and y uses "@Root", yet both meet as "@Root/loader.dll", so the folder name
    // is matched without regard to case. "@Other" has no folder in the config.
    for (const char* file : {"P/x/@root/loader.dll", "P/y/@Root/loader.dll", "P/y/@Root/only_y.dll",
                             "P/x/@Other/o.txt", "P/y/@Other/o.txt"}) {
        fs::create_directories(fs::path(game + file).parent_path());
        write_text_file(game + file, "x");
    }
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(wait_for_index());

    ASSERT_TRUE(click("##row y"));
    const std::vector<std::string> shown = texts_shown();
    // y wins three files: a.txt, @Other/o.txt and @Root/loader.dll. Losers are listed nearest
    // first, and the global one is marked "(global)".
    for (const char* line : {"a.txt  over x, base (global)", "@Other/o.txt  over x", "@Root/loader.dll  over x",
                             "y: files won 3, lost 0"})
        EXPECT_TRUE(contains(shown, line)) << line;
    // only_y.dll comes from y alone, so nothing contests it and it is neither listed nor counted
    // as a win.
    EXPECT_FALSE(contains(shown, "@Root/only_y.dll  over x")) << "a file one entry provides is no claim";
    ASSERT_TRUE(click("##row x"));
    EXPECT_TRUE(contains(texts_shown(), "@Root/loader.dll  to y"));
}

// Changing the pack while the window is open switches it to the new pack's set within one frame.
TEST_F(LoadOrderUi, AnotherPackShowsItsOwnSetAndNoPackClosesTheWindow)
{
    load("P");
    ASSERT_TRUE(open_window());
    selection.pack_name = "Q";
    frame();
    EXPECT_TRUE(contains(texts_shown(), "q"));
    EXPECT_FALSE(contains(texts_shown(), "x"));
    selection.pack_name.clear();
    // Both frames run before the check, so the window has had its chance to close and to clear
    // `open`.
    frame();
    frame();
    EXPECT_FALSE(window_exists(load_order_title));
    EXPECT_FALSE(load_order_window.open);
}

// 600 entries: only the rows in view are drawn, every row (the headings of
// the two sets too) of one height, so that the clipper places each row where
// it would be with all drawn, down to the last one.
TEST_F(LoadOrderUi, ALongListDrawsOnlyTheRowsInViewAllOfOneHeight)
{
    // "%03d" pads to mod 000 through mod 599, so the names sort in number order.
    for (int i = 0; i < 600; ++i)
        fs::create_directories(data() + format_text("mods/G/P/mod %03d", i));
    load("P");
    ASSERT_TRUE(open_window());
    // 605 folders and the game folder: the window says so before Play does.
    EXPECT_TRUE(contains(texts_shown(), "Play will refuse this: 606 layers, over the overlay's limit of 500."));
    log_texts = false;
    frame();
    frame();
    std::vector<float> tops;
    // Labels come in drawn order, so `tops` holds the checkbox tops from the top of the list
    // downward.
    for (const std::string& label : labels()) {
        if (label.rfind("##on ", 0) == 0)
            tops.push_back(find(label)->rect.Min.y);
    }
    // More than 5 but fewer than 60 of about 606 rows are drawn, which shows the list is clipped.
    ASSERT_GT(tops.size(), 5u);
    EXPECT_LT(tops.size(), 60u);
    // The gap from mod 000 to mod 001 is taken as the height of one row.
    const float row = tops[2] - tops[1];
    // The heading of pack P sits between base and mod 000, so that gap is exactly two rows.
    EXPECT_EQ(tops[1] - tops[0], 2 * row) << "base, the pack's heading, then mod 000";
    for (size_t i = 2; i < tops.size(); ++i)
        EXPECT_EQ(tops[i] - tops[i - 1], row) << i;

    ImGuiWindow* list = nullptr;
    // The rows child window's name includes its parent's name, so it is found by searching for its
    // ID part.
    for (ImGuiWindow* candidate : GImGui->Windows) {
        if (std::string(candidate->Name).find("##load order rows") != std::string::npos)
            list = candidate;
    }
    ASSERT_NE(list, nullptr);
    // ImGui clamps the scroll to its maximum, so a huge value scrolls to the bottom.
    ImGui::SetScrollY(list, 1.0e7f);
    frame();
    frame();
    // After "mod 599", "x", "y", "z" and "z##old", the overwrite folder's row,
    // of the same height.
    const UiItem* last = find("##on overwrite folder");
    ASSERT_NE(last, nullptr);
    // The 0.5 allows for rounding; the last row may not run past the list's inner area.
    EXPECT_LE(last->rect.Max.y, list->InnerRect.Max.y + 0.5f);
    // The bottom lies less than one row above the inner edge, so no blank space follows the last
    // row.
    EXPECT_GT(last->rect.Max.y, list->InnerRect.Max.y - row) << "the last row ends the list";
    ASSERT_NE(find("##on z##old"), nullptr);
    // Exactly one row after z##old, so the clipper's estimate held to the end of the list.
    EXPECT_EQ(last->rect.Min.y - find("##on z##old")->rect.Min.y, row);
}

// The mod windows and the Load Order window show one copy of the sets: an
// "X" in Pack Mods took the row there and left it in the Load Order window.
TEST_F(LoadOrderUi, AnXInAModWindowTakesTheRowFromTheLoadOrderWindowToo)
{
    // A loose file at the top of the pack becomes its own entry beside the folders.
    write_text_file(data() + "mods/G/P/w.esp", "plugin");
    load("P");
    ASSERT_TRUE(open_window());
    // Opens the Pack Mods window while the Load Order window stays open, so both show the same
    // sets.
    ASSERT_TRUE(click("Mods"));
    ASSERT_TRUE(window_exists("Pack Mods"));
    ASSERT_TRUE(wait_for_index());
    EXPECT_TRUE(contains(texts_shown(), "w.esp"));
    // Seven layers: the five folders, one for the run of loose files, and the game.
    EXPECT_TRUE(contains(texts_shown(), "7 layers (at most 500)")) << "five folders, one run of files, the game";
    ASSERT_NE(find("##on w.esp"), nullptr);

    // The X in Pack Mods deletes the file, and one frame later the Load Order window has lost the
    // row and recounted.
    ASSERT_TRUE(click("X##w.esp_pack"));

    EXPECT_FALSE(fs::exists(data() + "mods/G/P/w.esp"));
    EXPECT_EQ(find("X##w.esp_pack"), nullptr);
    EXPECT_FALSE(contains(texts_shown(), "w.esp"));
    EXPECT_EQ(find("##on w.esp"), nullptr);
    EXPECT_TRUE(contains(texts_shown(), "6 layers (at most 500)")) << "counted again";
}

// The game's own writes: the overwrite folder of P holds a.txt (which base,
// x and y bring too) and saves/one.sav.
class OverwriteRowUi : public LoadOrderUi {
protected:
    // Runs after the base SetUp, so the overwrite folder sits beside a pack whose mods already
    // bring a.txt.
    void SetUp() override
    {
        LoadOrderUi::SetUp();
        fs::create_directories(overwrite() + "/saves");
        write_text_file(overwrite() + "/a.txt", "written by the game");
        write_text_file(overwrite() + "/saves/one.sav", "save");
    }

    // Computed the same way each time, so the tests and the window agree on the folder.
    static std::string overwrite() { return overwrite_path("G", "P"); }

    // False for a missing folder, so a check with it also confirms that the folder still exists.
    static bool is_empty_folder(const std::string& folder)
    {
        return fs::is_directory(folder) && fs::is_empty(folder);
    }
};

// The overwrite row follows the five entries, is numbered 6, and does not add a layer.
TEST_F(OverwriteRowUi, IsTheLastRowWithItsWinsNeitherSwitchedNorMoved)
{
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(wait_for_index());
    const std::vector<std::string> shown = texts_shown();
    EXPECT_TRUE(contains(shown, "Overwrite folder (the game's own writes)"));
    EXPECT_TRUE(contains(shown, "wins 1")) << "a.txt over y, x and base";
    EXPECT_TRUE(contains(shown, "6")) << "numbered after base, x, y, z and z##old";
    EXPECT_TRUE(contains(shown, "6 layers (at most 500)")) << "as without it: the overlay's upper folder is no layer";
    ASSERT_NE(find("##on overwrite folder"), nullptr);
    EXPECT_GT(find("##on overwrite folder")->rect.Min.y, find("##on z##old")->rect.Min.y) << "the last row";
    // No up or down button is drawn for the overwrite row.
    for (const std::string& label : labels()) {
        const bool moves = label.rfind("##up ", 0) == 0 || label.rfind("##down ", 0) == 0;
        EXPECT_FALSE(moves && label.find("overwrite") != std::string::npos) << label;
    }

    ASSERT_TRUE(click("##on overwrite folder"));
    // No order file was written, because nothing in this fixture had switched an entry before.
    EXPECT_FALSE(fs::exists(order_file_path("G", "P"))) << "nothing switched, nothing written";
    // Drags are tried in both directions, from the overwrite row and onto it.
    ASSERT_TRUE(drag("##row overwrite folder", "##row x"));
    ASSERT_TRUE(drag("##row y", "##row overwrite folder"));
    EXPECT_FALSE(fs::exists(order_file_path("G", "P"))) << "nothing moved";
    EXPECT_EQ(pack_on_disk("P"), (std::vector<std::string>{"x", "y", "z", "z##old"}));

    // At the row's far end: its Open and Make a mod of it buttons lie over
    // its middle, where the text before them ends.
    const UiItem* overwrite_row = find("##row overwrite folder");
    ASSERT_NE(overwrite_row, nullptr);
    // Clicks 4 px inside the row's right edge, away from the buttons over its middle, so the click
    // selects the row.
    click_at(ImVec2(overwrite_row->rect.Max.x - 4.0f, overwrite_row->rect.GetCenter().y));
    EXPECT_TRUE(contains(texts_shown(), "Overwrite folder: files won 1, lost 0"));
    EXPECT_TRUE(contains(texts_shown(), "a.txt  over y, x, base (global)"));
    ASSERT_TRUE(click("##row y"));
    EXPECT_TRUE(contains(texts_shown(), "a.txt  to the overwrite folder"));
}

#ifndef _WIN32
// "Open" hands the folder to the file explorer (a stand-in xdg-open that
// notes what it was given); without a folder a line says so.
TEST_F(OverwriteRowUi, OpenHandsTheFolderToTheFileExplorer)
{
    // A script named xdg-open in a folder put first on PATH writes its first argument to `record`,
    // so the test can see what Open passed.
    const std::string bin = root() + "/bin";
    const std::string record = root() + "/opened.txt";
    fs::create_directories(bin);
    write_text_file(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n");
    // owner_all gives the owner execute permission, without which the script could not run.
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    load("P");
    ASSERT_TRUE(open_window());
    const bool clicked = click("Open##overwrite folder");
    bool opened = false;
    // Polls for up to about 5 seconds, since the record may be written after the click returns.
    for (int i = 0; i < 5000 && !opened; ++i) {
        opened = fs::exists(record) && read_text_file(record) == overwrite() + "\n";
        if (!opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // PATH is restored before the ASSERT, because a failing ASSERT returns at once and would
    // otherwise leave the changed PATH in place.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(opened) << (fs::exists(record) ? read_text_file(record) : "nothing opened");

    // Once the folder is removed, Open logs a line instead of launching anything.
    fs::remove_all(overwrite());
    reset_log();
    ASSERT_TRUE(click("Open##overwrite folder"));
    ASSERT_FALSE(console_lines.empty());
    EXPECT_NE(console_lines.back().find("does not exist yet"), std::string::npos) << console_lines.back();
}
#endif

// One Finish click: what the overwrite folder holds, the name given, whether a mod results, and
// how the console line must begin.
struct MakeModClick {
    const char* label;
    bool game_wrote;   // the overwrite folder holds files (else it is empty)
    const char* name;  // as typed
    bool made;
    std::string line;  // the start of the last console line
};

// gtest uses this to print the parameter, so failures name the case by its label.
std::ostream& operator<<(std::ostream& out, const MakeModClick& c)
{
    return out << c.label;
}

class MakeAModOfIt : public OverwriteRowUi, public ::testing::WithParamInterface<MakeModClick> {};

// The part after "###" fixes the window's ID as "overwrite mod".
const char* const make_mod_title = "Make a Mod of the Overwrite Folder###overwrite mod";

TEST_P(MakeAModOfIt, MovesTheGamesWritesIntoANewModOrRefusesWithALine)
{
    const MakeModClick& c = GetParam();
    // An empty case recreates the folder, so it exists but is empty rather than missing.
    if (!c.game_wrote) {
        fs::remove_all(overwrite());
        fs::create_directories(overwrite());
    }
    load("P");
    ASSERT_TRUE(open_window());
    ASSERT_TRUE(click("Make a mod of it##overwrite folder"));
    ASSERT_TRUE(window_exists(make_mod_title));
    // Writes the name straight into the window's buffer in place of typing it.
    std::strcpy(load_order_window.overwrite_mod_name, c.name);
    reset_log();
    ASSERT_TRUE(click("Finish##overwrite mod"));

    ASSERT_FALSE(console_lines.empty());
    // `rfind` from position 0 is a prefix test: it is 0 only when the line starts with `c.line`.
    EXPECT_EQ(console_lines.back().rfind(c.line, 0), 0u) << console_lines.back();
    if (!c.game_wrote)
        EXPECT_EQ(console_lines.back(), "[ ERROR ] The overwrite folder " + path_for_line(overwrite()) +
                                            " is empty: the game has written nothing to make a mod of.");
    // On success the next frame closes the window; both files move into the new mod, and the
    // overwrite folder stays, now empty.
    if (c.made) {
        frame();
        EXPECT_FALSE(window_exists(make_mod_title));
        EXPECT_EQ(read_text_file(data() + "mods/G/P/" + c.name + "/a.txt"), "written by the game");
        EXPECT_EQ(read_text_file(data() + "mods/G/P/" + c.name + "/saves/one.sav"), "save");
        EXPECT_TRUE(is_empty_folder(overwrite()));
        EXPECT_TRUE(contains(texts_shown(), c.name)) << "a row of its own";
        ASSERT_TRUE(wait_for_index());
        // The exact text "wins 1" no longer appears, because the new mod now wins a.txt over x, y
        // and base.
        EXPECT_FALSE(contains(texts_shown(), "wins 1")) << "the empty overwrite folder wins nothing";
        EXPECT_TRUE(contains(texts_shown(), "wins 1, loses 0")) << "the new mod wins a.txt";
    } else {
        // On refusal the window stays open, nothing is created or moved, and Close dismisses it.
        EXPECT_TRUE(window_exists(make_mod_title)) << "the name can be mended";
        EXPECT_FALSE(fs::exists(data() + "mods/G/P/Saves"));
        EXPECT_EQ(fs::exists(overwrite() + "/a.txt"), c.game_wrote) << "nothing moved";
        ASSERT_TRUE(click("Close##overwrite mod"));
        EXPECT_FALSE(window_exists(make_mod_title));
    }
}

// The four cases: a free name; "x", which pack P already has; a name with ':', rejected as a
// folder name; and an empty overwrite folder.
INSTANTIATE_TEST_SUITE_P(
    Names, MakeAModOfIt,
    ::testing::Values(MakeModClick{"AGoodName", true, "Saves", true, "[ INFO ] Made the mod Saves of pack P"},
                      MakeModClick{"ATakenName", true, "x", false,
                                   "[ ERROR ] Pack P already holds a mod named x: choose another name."},
                      MakeModClick{"ABadName", true, "sa:ves", false,
                                   "[ ERROR ] Mod name \"sa:ves\" is not a valid folder name."},
                      MakeModClick{"AnEmptyOverwriteFolder", false, "Saves", false,
                                   "[ ERROR ] The overwrite folder "}),
    [](const ::testing::TestParamInfo<MakeModClick>& info) { return info.param.label; });

}  // namespace
