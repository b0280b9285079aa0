// The Packs menu, the New Pack window and the two mod windows, drawn in real
// headless frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "mods/mod_lists.h"
#include "support/mod_rows.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// A point as a pair, so that expectations can compare and print it.
std::pair<float, float> xy(const ImVec2& point)
{
    // std::pair has == and gtest prints it, so a failing position check shows both coordinates,
    // which a pair of separate float checks would split apart.
    return {point.x, point.y};
}

// Exact whole-string match by linear search; an empty list gives false.
bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The game "Demo" is loaded with the packs "_Global" and "Extra" beside its
// _global folder; no pack is chosen.
class PacksMenuUi : public UiHarness {
protected:
    // "_global" and "_Global" differ only in letter case, so the tests can tell the global folder
    // from a pack whose name matches it apart from case. pack_name stays empty: no pack is chosen.
    void SetUp() override
    {
        UiHarness::SetUp();
        for (const char* folder : {"_global", "_Global", "Extra"})
            fs::create_directories(data() + "mods/Demo/" + folder);
        selection.game_name = "Demo";
        selection.packs = {"_global", "_Global", "Extra"};
        frame();
    }

    // && stops at the first menu that fails, so Load Pack is only looked for once Packs has
    // opened.
    bool open_load_pack() { return open_menu("Packs") && open_menu("Load Pack"); }
};

// Only the lower-case "_global" is left out. With no pack chosen there is no Mods item and no
// Delete item for any pack.
TEST_F(PacksMenuUi, LoadPackListsEveryPackButTheGlobalFolder)
{
    ASSERT_TRUE(open_load_pack());
    const std::vector<std::string> shown = labels();
    EXPECT_TRUE(contains(shown, "_Global"));
    EXPECT_TRUE(contains(shown, "Extra"));
    EXPECT_FALSE(contains(shown, "_global"));
    EXPECT_EQ(find("Mods"), nullptr);
    EXPECT_EQ(find("Delete Extra"), nullptr);
}

// A pack folder named "Night##old" (made outside the program) showed as
// "Night" and acted as that label: it shows whole and is picked itself.
TEST_F(PacksMenuUi, APackWithHashesInItsNameShowsWholeAndIsPickedItself)
{
    fs::create_directories(data() + "mods/Demo/Night##old");
    fs::create_directories(data() + "mods/Demo/Night");
    selection.packs = {"_global", "Night", "Night##old"};
    ASSERT_TRUE(open_load_pack());

    // The whole-name item is looked up as "##Night##old"; its rectangle being wider than that of
    // the plain "Night" item is the check that the full name, hashes included, is drawn.
    const UiItem* whole = find("##Night##old");
    const UiItem* plain = find("Night");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(whole->rect.GetWidth(), plain->rect.GetWidth()) << "the whole name is shown";
    ASSERT_TRUE(click("##Night##old"));
    EXPECT_EQ(selection.pack_name, "Night##old");

    // The Delete item for the chosen pack is in Packs; it must remove only "Night##old" and leave
    // "Night", the name its label once collapsed to.
    ASSERT_TRUE(open_menu("Packs"));
    ASSERT_TRUE(click("##Delete Night##old"));
    EXPECT_FALSE(fs::exists(data() + "mods/Demo/Night##old"));
    EXPECT_TRUE(fs::exists(data() + "mods/Demo/Night"));
}

// Picking a pack sets the selection, hides the mod windows, logs one line and adds Mods and Play
// to the bar.
TEST_F(PacksMenuUi, PickingAPackChoosesItAndHidesTheModWindows)
{
    show_mod_windows = true;
    ASSERT_TRUE(open_load_pack());
    ASSERT_TRUE(click("Extra"));

    EXPECT_EQ(selection.pack_name, "Extra");
    EXPECT_FALSE(show_mod_windows);
    EXPECT_TRUE(contains(console_lines, "[ INFO ] Pack Extra loaded!"));
    EXPECT_NE(find("Mods"), nullptr);
    EXPECT_NE(find("Play"), nullptr);
}

TEST_F(PacksMenuUi, DeleteItemRemovesTheChosenPack)
{
    // One frame with Extra chosen, so the bar's Packs menu holds "Delete Extra" before it is
    // opened.
    selection.pack_name = "Extra";
    frame();
    ASSERT_TRUE(open_menu("Packs"));
    ASSERT_TRUE(click("Delete Extra"));

    EXPECT_FALSE(fs::exists(data() + "mods/Demo/Extra"));
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_EQ(find("Mods"), nullptr);
    ASSERT_TRUE(open_load_pack());
    EXPECT_FALSE(contains(labels(), "Extra"));
}

// On the 1280 by 720 display the window is centred: (1280 - 400) / 2 = 440 and (720 - 300) / 2 =
// 210. Close sits 300 right and 265 down from the window's corner.
TEST_F(PacksMenuUi, NewPackWindowPlacementAndFinish)
{
    show_new_pack = true;
    frame();
    ASSERT_TRUE(window_exists("New Pack For Demo"));
    ImGuiWindow* window = this->window("New Pack For Demo");
    EXPECT_EQ(xy(window->Pos), xy(ImVec2(440, 210)));
    EXPECT_EQ(xy(window->Size), xy(ImVec2(400, 300)));
    const UiItem* close = find("Close##pack");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->rect.Min.x - window->Pos.x, 300.0f);
    EXPECT_EQ(close->rect.Min.y - window->Pos.y, 265.0f);
    ASSERT_NE(find("##game_name"), nullptr);
    EXPECT_TRUE(contains(texts("New Pack For Demo"), "Pack Name:"));

    // Writing into the name buffer sets the field without typing; Finish must make the folder,
    // choose the pack and close the window.
    std::strcpy(new_pack_name, "Night");
    ASSERT_TRUE(click("Finish##pack"));

    EXPECT_TRUE(fs::is_directory(data() + "mods/Demo/Night"));
    EXPECT_EQ(selection.pack_name, "Night");
    EXPECT_FALSE(window_exists("New Pack For Demo"));
    ASSERT_TRUE(open_load_pack());
    // Only the three pack names are kept, so other labels don't matter. Sorted by byte value they
    // would read Extra, Night, _Global ('_' follows the capitals), so the expected order shows the
    // new pack is appended, not sorted in.
    std::vector<std::string> listed;
    for (const std::string& label : labels()) {
        if (label == "_Global" || label == "Extra" || label == "Night")
            listed.push_back(label);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"_Global", "Extra", "Night"}))
        << "a new pack is listed last";
}

// Each game's window has its own title, and ImGui keeps a position per window, so moving Demo's
// window leaves Other's at the centred 440, 210 while Demo's keeps 20, 40.
TEST_F(PacksMenuUi, EachGamesNewPackWindowKeepsItsOwnPlace)
{
    show_new_pack = true;
    frame();
    ImGui::SetWindowPos("New Pack For Demo", ImVec2(20, 40));
    frame();
    selection.game_name = "Other";
    frame();
    ASSERT_TRUE(window_exists("New Pack For Other"));
    EXPECT_EQ(xy(window("New Pack For Other")->Pos), xy(ImVec2(440, 210)));
    EXPECT_EQ(xy(window("New Pack For Demo")->Pos), xy(ImVec2(20, 40)));
}

// Close must throw away what was typed: the buffer is emptied and no folder is made.
TEST_F(PacksMenuUi, CloseKeepsNothing)
{
    show_new_pack = true;
    std::strcpy(new_pack_name, "Night");
    frame();
    ASSERT_TRUE(click("Close##pack"));
    EXPECT_FALSE(window_exists("New Pack For Demo"));
    EXPECT_EQ(std::string(new_pack_name), "");
    EXPECT_FALSE(fs::exists(data() + "mods/Demo/Night"));
}

// The game "G" with the pack "P" chosen, both mod folders filled, the lists
// built and the mod windows shown.
class ModWindowsUi : public UiHarness {
protected:
    // "100%s.txt" checks that names are drawn literally; "c.CFG" checks that the extension's
    // letter case counts; "a.ini" and "p.cfg" are the rows that get an S button. The lists are
    // rebuilt after the files exist so the first frame shows them.
    void SetUp() override
    {
        UiHarness::SetUp();
        const std::string global = data() + "mods/G/_global/";
        const std::string pack = data() + "mods/G/P/";
        fs::create_directories(global + "textures");
        fs::create_directories(pack);
        for (const char* file : {"a.ini", "b.txt", "c.CFG", "100%s.txt"})
            write_text_file(global + file, "x");
        for (const char* file : {"p.cfg", "q.txt"})
            write_text_file(pack + file, "x");
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
        rebuild_mod_lists();
        show_mod_windows = true;
        frame();
    }

    // The x of an item measured from its window's left edge.
    float x_in_window(const std::string& label, const std::string& window_name)
    {
        // On a missing item the failure is recorded and -1 returned, so the caller's comparison
        // fails too instead of reading through null. The window check catches an item drawn in the
        // other mod window.
        const UiItem* item = find(label);
        EXPECT_NE(item, nullptr) << label;
        if (item == nullptr)
            return -1.0f;
        EXPECT_EQ(item->window, window_name) << label;
        return item->rect.Min.x - window(window_name)->Pos.x;
    }
};

// Both windows are 350 wide, so an x offset of 350 puts Pack Mods right against the right edge of
// Global Mods, top edges level.
TEST_F(ModWindowsUi, BothWindowsHaveTheirSizeMenusAndPlace)
{
    ASSERT_TRUE(window_exists("Global Mods"));
    ASSERT_TRUE(window_exists("Pack Mods"));
    ImGuiWindow* global = window("Global Mods");
    ImGuiWindow* pack = window("Pack Mods");
    EXPECT_EQ(xy(global->Size), xy(ImVec2(350, 400)));
    EXPECT_EQ(xy(pack->Size), xy(ImVec2(350, 400)));
    EXPECT_EQ(xy(pack->Pos), xy(ImVec2(global->Pos.x + 350, global->Pos.y)));
    EXPECT_NE(find("File##global"), nullptr);
    EXPECT_NE(find("File##pack"), nullptr);
    ASSERT_TRUE(open_menu("File##global"));
    EXPECT_NE(find("Open Directory##global"), nullptr);
}

// A moved Pack Mods stays where the user put it until the pair is hidden and shown again; then it
// goes back beside Global Mods: 100 + 350 = 450, y 120.
TEST_F(ModWindowsUi, PackModsIsPlacedBesideGlobalModsEachTimeThePairIsShown)
{
    ImGui::SetWindowPos("Global Mods", ImVec2(100, 120));
    ImGui::SetWindowPos("Pack Mods", ImVec2(700, 300));
    frame();
    EXPECT_EQ(xy(window("Pack Mods")->Pos), xy(ImVec2(700, 300))) << "the user may move it";

    show_mod_windows = false;
    frame();
    show_mod_windows = true;
    frame();

    EXPECT_EQ(xy(window("Global Mods")->Pos), xy(ImVec2(100, 120)));
    EXPECT_EQ(xy(window("Pack Mods")->Pos), xy(ImVec2(450, 120)));
}

// The "...", S and X buttons start at fixed offsets (297, 303, 325) from the window's left edge;
// in rows that have "..." or S, the X lies further right. S appears only for lower-case ".ini" and
// ".cfg" names, so neither c.CFG nor b.txt has one.
TEST_F(ModWindowsUi, RowButtonsSitAtTheirFixedPositions)
{
    EXPECT_EQ(x_in_window("...##textures_pack", "Global Mods"), 297.0f);
    EXPECT_EQ(x_in_window("S##a.ini_global", "Global Mods"), 303.0f);
    EXPECT_EQ(x_in_window("X##b.txt_global", "Global Mods"), 325.0f);
    EXPECT_EQ(x_in_window("X##c.CFG_global", "Global Mods"), 325.0f);
    EXPECT_EQ(x_in_window("S##p.cfg_pack", "Pack Mods"), 303.0f);
    EXPECT_EQ(x_in_window("X##q.txt_pack", "Pack Mods"), 325.0f);
    EXPECT_GT(x_in_window("X##textures_global", "Global Mods"), 297.0f);
    EXPECT_GT(x_in_window("X##a.ini_global", "Global Mods"), 303.0f);
    EXPECT_EQ(find("S##c.CFG_global"), nullptr) << "letter case counts";
    EXPECT_EQ(find("S##b.txt_global"), nullptr);
}

TEST_F(ModWindowsUi, RowsShowTheNamesLiterallyInListOrder)
{
    // The texts are walked in drawing order and each one equal to a row's name is kept, so the
    // result is the names as drawn; it must equal the names in list order, separator left out,
    // with the folder first and the separator second.
    const std::vector<std::string> shown = texts("Global Mods");
    EXPECT_TRUE(contains(shown, "100%s.txt"));
    EXPECT_FALSE(contains(shown, "textures|f"));
    std::vector<std::string> names;
    const std::vector<ShownRow> global_mods = shown_rows(ModScope::global);
    for (const std::string& text : shown) {
        for (const ShownRow& entry : global_mods) {
            if (entry.kind != RowKind::separator && text == entry.name)
                names.push_back(text);
        }
    }
    std::vector<std::string> expected;
    for (const ShownRow& entry : global_mods) {
        if (entry.kind != RowKind::separator)
            expected.push_back(entry.name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(global_mods[0].name, "textures");
    EXPECT_EQ(global_mods[1].kind, RowKind::separator);
}

// label names the instantiated test, button is the item hovered and tooltip the one text the
// tooltip must hold.
struct HoverCase {
    const char* label;
    std::string button;
    std::string tooltip;
};

class ModWindowTooltips : public ModWindowsUi, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(ModWindowTooltips, HoveringAButtonShowsItsTooltip)
{
    ASSERT_TRUE(hover(GetParam().button));
    // "##Tooltip_00" is the window ImGui opens for the first tooltip of a frame.
    EXPECT_EQ(texts("##Tooltip_00"), std::vector<std::string>{GetParam().tooltip});
}

// The lambda turns each case's label into the test's name suffix, such as ".../GlobalEdit".
INSTANTIATE_TEST_SUITE_P(
    Buttons, ModWindowTooltips,
    ::testing::Values(HoverCase{"GlobalEdit", "S##a.ini_global", "Click to editt..."},
                      HoverCase{"PackEdit", "S##p.cfg_pack", "Click to edit..."},
                      HoverCase{"Folder", "...##textures_pack", "Click to open..."}),
    [](const ::testing::TestParamInfo<HoverCase>& info) { return info.param.label; });

// Deleting must remove the file and its row (its X button is gone), keep the other rows and log
// exactly one line naming the platform's trash.
TEST_F(ModWindowsUi, DeleteButtonRemovesTheFileAndItsRow)
{
    ASSERT_TRUE(click("X##b.txt_global"));
    EXPECT_FALSE(fs::exists(data() + "mods/G/_global/b.txt"));
    EXPECT_EQ(find("X##b.txt_global"), nullptr);
    EXPECT_NE(find("X##a.ini_global"), nullptr);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Removed b.txt from the global mods: it went to " +
                                                       std::string(platform_trash_name) + "."}));
}

// Rows named "A###z" and "B###z" shared the identity of their buttons, so
// "X" on one could act on the other: each row's buttons are its own now.
TEST_F(ModWindowsUi, RowsWithHashesInTheirNamesKeepButtonsOfTheirOwn)
{
    // In an ImGui label "###" starts the ID part, so these two names would give their buttons one
    // shared ID; the lists are rebuilt and a frame drawn so both rows are shown.
    for (const char* file : {"A###z", "B###z"})
        write_text_file(data() + "mods/G/P/" + file, "x");
    rebuild_mod_lists();
    frame();

    // Only B's file may go; A's file and its X button must remain.
    ASSERT_TRUE(click("X##B###z_pack"));

    EXPECT_FALSE(fs::exists(data() + "mods/G/P/B###z"));
    EXPECT_TRUE(fs::exists(data() + "mods/G/P/A###z"));
    EXPECT_EQ(find("X##B###z_pack"), nullptr);
    EXPECT_NE(find("X##A###z_pack"), nullptr);
}

// Every installed mod is a folder: "X" refused them all ("Directory not
// empty") with a line out of sight. The folder goes whole to the trash now.
TEST_F(ModWindowsUi, AFolderGoesToTheTrashWithAllItHolds)
{
    // A nested folder with a file makes "textures" non-empty; X must send the whole folder to the
    // trash, and off Windows the file's content is read back under the path trashed gives.
    fs::create_directories(data() + "mods/G/_global/textures/sky");
    write_text_file(data() + "mods/G/_global/textures/sky/t.dds", "sky");
    ASSERT_TRUE(click("X##textures_global"));
    EXPECT_FALSE(fs::exists(data() + "mods/G/_global/textures"));
#ifndef _WIN32
    // The recycle bin keeps its files elsewhere.
    EXPECT_EQ(read_text_file(trashed("textures") + "/sky/t.dds"), "sky");
#endif
    EXPECT_EQ(find("X##textures_global"), nullptr);
    EXPECT_NE(find("X##b.txt_global"), nullptr);
    EXPECT_EQ(console_lines,
              (std::vector<std::string>{"[ INFO ] Removed textures from the global mods: it went to " +
                                        std::string(platform_trash_name) + "."}));
}

}  // namespace
