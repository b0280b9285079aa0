// The keys every dialog answers (Enter confirms, Escape closes), the
// shortcuts, menus that close after a pick, and the windows of the program's
// own: opaque, and opening where they hide no other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/imgui_compat.h"
#include "games/game_window.h"
#include "games/pack_window.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "log/log.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// "Demo" is loaded with the pack "Night" chosen.
class KeysUi : public UiHarness {
protected:
    // Builds on disk the global set folder, the entry "Trees" in the pack "Night" and a game file
    // for "Demo", then sets the selection and game list directly and draws one frame, so every
    // test starts from a drawn main window; the values "x" and "y" in the selection repeat the
    // Path and CWD written to the game file.
    void SetUp() override
    {
        UiHarness::SetUp();
        fs::create_directories(mod_set_folder_slashed("Demo", "_global"));
        fs::create_directories(mod_set_entry_path("Demo", "Night", "Trees"));
        write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = \"y\"\n");
        selection = Selection{"Demo", "x", "y", "Night", {"_global", "Night"}, ""};
        game_list = {"Demo"};
        frame();
    }

    // A key pressed for one frame and released the next, Ctrl held with it
    // when asked.
    void press(ProgramKey key, bool ctrl = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        compat_set_ctrl(io, ctrl);
        compat_set_key(io, key, true);
        // The key is down for exactly one frame and up in the next, so anything that acts on the
        // press sees a single press.
        frame();
        compat_set_key(io, key, false);
        // Ctrl is released together with the key so a later press without Ctrl, as in
        // TheLettersWithoutCtrlOpenNothing, is never read as a shortcut.
        compat_set_ctrl(io, false);
        frame();
    }

    // Returns the window's screen rectangle from Pos and Size; a window that is not found fails
    // the test but yields an empty ImRect, so the caller's comparisons still run without touching
    // a null pointer.
    ImRect rect_of(const std::string& name)
    {
        ImGuiWindow* shown = window(name);
        EXPECT_NE(shown, nullptr) << name;
        if (shown == nullptr)
            return ImRect();
        return ImRect(shown->Pos, ImVec2(shown->Pos.x + shown->Size.x, shown->Pos.y + shown->Size.y));
    }
};

// One dialog: how it opens, its window's name, and whether it is shown.
struct Dialog {
    const char* name;
    std::function<void()> open;
    std::string window;
    std::function<bool()> shown;
};

// Built once on first call; the six entries are reached by index through Range(0, 6) below, so a
// new dialog here also needs that range widened. Text after "###" is the window's ImGui ID and the
// text before it its shown title.
const std::vector<Dialog>& dialogs()
{
    static const std::vector<Dialog> all = {
        {"NewGame", [] { show_new_game = true; }, "New Game", [] { return show_new_game; }},
        {"NewPack", [] { show_new_pack = true; }, "New Pack For Demo", [] { return show_new_pack; }},
        {"Game", open_game_window, "Game Demo###game_file", [] { return game_window.open; }},
        {"InstallMod", open_install_window, "Install Mod###install mod", [] { return install_window.open; }},
        {"LoadOrder", open_load_order_window, "Load Order###load order", [] { return load_order_window.open; }},
        {"DuplicatePack", [] { open_pack_window(PackWindowKind::duplicate); }, "Duplicate Pack Night###pack_name",
         [] { return pack_window.open; }},
    };
    return all;
}

class DialogKeysUi : public KeysUi, public ::testing::WithParamInterface<size_t> {
protected:
    const Dialog& dialog() const { return dialogs()[GetParam()]; }
};

TEST_P(DialogKeysUi, EscapeClosesIt)
{
    dialog().open();
    frame();
    frame();
    ASSERT_TRUE(window_exists(dialog().window));

    // press draws two frames, so both the program's flag and the window's absence are checked
    // after Escape was seen and released.
    press(ProgramKey::escape);

    EXPECT_FALSE(dialog().shown());
    EXPECT_FALSE(window_exists(dialog().window));
}

TEST_P(DialogKeysUi, EscapeWithAMenuOpenClosesTheMenuOnly)
{
    dialog().open();
    frame();
    frame();
    // The menu is opened over the open dialog; Escape must then close only the menu, so the
    // dialog's flag stays set.
    ASSERT_TRUE(open_menu("File"));

    press(ProgramKey::escape);

    EXPECT_TRUE(dialog().shown());
}

TEST_P(DialogKeysUi, WithoutTheFocusTheKeysAreNotItsOwn)
{
    dialog().open();
    frame();
    frame();
    // Taking the focus from every window means the Escape press reaches no dialog, so the dialog
    // must stay shown.
    ImGui::FocusWindow(nullptr);
    press(ProgramKey::escape);
    EXPECT_TRUE(dialog().shown());
}

// Each instance is named after its table entry, for example
// Dialogs/DialogKeysUi.EscapeClosesIt/NewGame.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKeysUi, ::testing::Range<size_t>(0, 6),
                         [](const auto& info) { return std::string(dialogs()[info.param].name); });

TEST_F(KeysUi, EnterFinishesNewPack)
{
    show_new_pack = true;
    frame();
    frame();
    // The name is written straight into the dialog's buffer instead of typed; Enter must then
    // create the folder "Day" and select it as the pack.
    std::strcpy(new_pack_name, "Day");

    press(ProgramKey::enter);

    EXPECT_FALSE(show_new_pack);
    EXPECT_TRUE(fs::is_directory(mod_set_folder_slashed("Demo", "Day")));
    EXPECT_EQ(selection.pack_name, "Day");
}

TEST_F(KeysUi, KeypadEnterFinishesRenamePack)
{
    open_pack_window(PackWindowKind::rename);
    frame();
    frame();
    std::strcpy(pack_window.name, "Day");

    // The keypad's Enter confirms like the main one.
    press(ProgramKey::keypad_enter);

    EXPECT_FALSE(pack_window.open);
    EXPECT_EQ(selection.pack_name, "Day");
}

TEST_F(KeysUi, EnterInTheLoadOrderWindowLeavesItOpen)
{
    open_load_order_window();
    frame();
    frame();
    // Enter is not a confirm key in this window, so it must stay open.
    press(ProgramKey::enter);
    EXPECT_TRUE(load_order_window.open);
}

TEST_F(KeysUi, EnterInNewPackWithATakenNameKeepsItOpen)
{
    show_new_pack = true;
    frame();
    frame();
    // "Night" is the pack made in SetUp, so the name is taken: the dialog stays open and the last
    // console line reports it.
    std::strcpy(new_pack_name, "Night");
    press(ProgramKey::enter);
    EXPECT_TRUE(show_new_pack);
    ASSERT_FALSE(console_lines.empty());
    EXPECT_NE(console_lines.back().find("alrady exists!"), std::string::npos);
}

TEST_F(KeysUi, CtrlIOpensInstallModAndCtrlLTheLoadOrder)
{
    press(ProgramKey::i, true);
    EXPECT_TRUE(install_window.open);
    press(ProgramKey::l, true);
    EXPECT_TRUE(load_order_window.open);
}

TEST_F(KeysUi, TheLettersWithoutCtrlOpenNothing)
{
    press(ProgramKey::i);
    press(ProgramKey::l);
    EXPECT_FALSE(install_window.open);
    EXPECT_FALSE(load_order_window.open);
}

TEST_F(KeysUi, ShortcutsNeedTheirGameOrPack)
{
    selection.pack_name.clear();
    frame();
    press(ProgramKey::l, true);
    press(ProgramKey::f5);
    EXPECT_FALSE(load_order_window.open);
    EXPECT_TRUE(pack_mods.empty());
    selection = Selection();
    frame();
    press(ProgramKey::i, true);
    EXPECT_FALSE(install_window.open);
}

TEST_F(KeysUi, F5RebuildsTheListsAndKeepsTheWindowsAsTheyWere)
{
    ASSERT_TRUE(click("Mods"));
    ASSERT_TRUE(show_mod_windows);
    // "Water" is made after the lists were built, so only the rebuild done by F5 can list it.
    fs::create_directories(mod_set_entry_path("Demo", "Night", "Water"));

    press(ProgramKey::f5);

    EXPECT_TRUE(show_mod_windows);
    std::vector<std::string> names;
    // Separator rows are skipped; the entry names are collected from the other rows of the pack
    // list.
    for (const ModRow& row : pack_mods)
        if (!row.separator)
            names.push_back(mod_row_entry(ModScope::pack, row).name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Water"), names.end());
}

// A pick in a menu or a submenu closes the menus it was made in.
struct MenuPick {
    const char* name;
    std::vector<std::string> menus;
    std::string item;
};

class MenuPickUi : public KeysUi, public ::testing::WithParamInterface<MenuPick> {};

TEST_P(MenuPickUi, ClosesTheMenu)
{
    // The menus are opened in order, a menu before its submenu, e.g. Packs then Load Pack for the
    // pick "Night".
    for (const std::string& menu : GetParam().menus)
        ASSERT_TRUE(open_menu(menu)) << menu;
    ASSERT_TRUE(click(GetParam().item));
    // One more frame lets the closing take effect before checking; AnyPopupId with AnyPopupLevel
    // asks whether any popup at any level is still open, and the picked item must no longer be
    // drawn.
    frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    EXPECT_EQ(find(GetParam().item), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuPickUi,
                         ::testing::Values(MenuPick{"NewPack", {"Packs"}, "New Pack"},
                                           MenuPick{"LoadPack", {"Packs", "Load Pack"}, "Night"},
                                           MenuPick{"NewGame", {"File"}, "New Game"},
                                           MenuPick{"LoadGame", {"File", "Load Game"}, "Demo"},
                                           MenuPick{"ManageItem", {"Manage"}, "Game..."}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// (Windows would open its file manager.)
TEST_F(KeysUi, TheModWindowsMenuClosesAfterItsPick)
{
    // No file manager can be found: the pick only logs that it could not open.
    const char* path = std::getenv("PATH");
    const std::string saved = path == nullptr ? "" : path;
    // PATH is pointed at root() for the pick and set back to the saved value afterwards; an unset
    // PATH comes back as an empty string.
    set_environment("PATH", root());
    show_mod_windows = true;
    frame();
    // The "##pack" suffix gives this menu an ID distinct from the main bar's "File" while its
    // label still reads "File".
    ASSERT_TRUE(open_menu("File##pack"));
    ASSERT_TRUE(click("Open Directory##pack"));
    frame();
    set_environment("PATH", saved);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
}
#endif

// The alpha of the first thing drawn in a window: its background.
unsigned background_alpha(ImGuiWindow* shown)
{
    // A missing window or one that drew nothing gives 0, which the tests read as not opaque.
    if (shown == nullptr || shown->DrawList->VtxBuffer.Size == 0)
        return 0;
    // Takes the alpha byte out of the packed ImU32 colour, so a fully opaque background gives 255.
    return (shown->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT) & 0xFF;
}

TEST_F(KeysUi, OwnWindowsAreOpaqueAndTheOriginalDialogsAsTheyWere)
{
    open_install_window();
    open_load_order_window();
    open_game_window();
    show_new_pack = true;
    frame();
    frame();
    for (const char* name : {"Install Mod###install mod", "Load Order###load order", "Game Demo###game_file"})
        EXPECT_EQ(background_alpha(window(name)), 255u) << name;
    // The New Pack window's background stays below 255, that is translucent.
    EXPECT_LT(background_alpha(window("New Pack For Demo")), 255u);
}

TEST_F(KeysUi, AWindowOpensAtItsOwnPlaceWhenThatIsFree)
{
    open_load_order_window();
    frame();
    frame();
    const ImRect shown = rect_of("Load Order###load order");
    // Nothing else is open, so the window must sit at its own fixed place.
    EXPECT_EQ(shown.Min.x, 250.0f);
    EXPECT_EQ(shown.Min.y, 60.0f);
}

TEST_F(KeysUi, ANewWindowOpensWhereItHidesNoOther)
{
    // Install Mod is drawn for two frames first so it already holds a place when the Game window
    // opens and must avoid it.
    open_install_window();
    frame();
    frame();
    open_game_window();
    frame();
    frame();
    const ImRect install = rect_of("Install Mod###install mod");
    const ImRect game = rect_of("Game Demo###game_file");
    EXPECT_FALSE(install.Overlaps(game)) << "the Game window hides the Install Mod window";
    // GetFrameHeight is used as the height of the main menu bar, so the Game window must start at
    // or below it.
    EXPECT_GE(game.Min.y, ImGui::GetFrameHeight()) << "below the menu bar";
}

}  // namespace
