// The Manage menu's pack items in real frames: Duplicate Pack, Rename Pack
// and Copy Mod List.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "games/pack_window.h"
#include "games/selection.h"
#include "log/log.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// "Demo" is loaded with the pack "Night" (one mod) chosen.
class PackWindowUi : public UiHarness {
protected:
    // Builds the on-disk state the pack items act on (the _global folder, the mod folder
    // "RedMenu-1.3" inside "Night" and a game file), sets the selection and draws one frame, so
    // the first menu a test opens is found in a drawn bar.
    void SetUp() override
    {
        UiHarness::SetUp();
        fs::create_directories(mod_set_folder_slashed("Demo", "_global"));
        fs::create_directories(mod_set_entry_path("Demo", "Night", "RedMenu-1.3"));
        write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = \"y\"\n");
        // The second and third values match Path and CWD in the game file written above, and the
        // pack list names both folders just made.
        selection = Selection{"Demo", "x", "y", "Night", {"_global", "Night"}, ""};
        frame();
    }

    // Opens Manage, clicks the item, then draws one more frame so the window or effect the item
    // starts is in the frame the test inspects. A failed ASSERT here returns only from pick, so
    // the test goes on and its own expectations report what follows.
    void pick(const char* item)
    {
        ASSERT_TRUE(open_menu("Manage"));
        ASSERT_TRUE(click(item));
        frame();
    }
};

TEST_F(PackWindowUi, DuplicateFromTheMenuMakesAndChoosesTheCopy)
{
    // Everything after "###" in the window title is its ImGui ID, so the title shows the pack
    // while the window keeps the ID "pack_name"; the name field starts out as the pack's name plus
    // " copy".
    pick("Duplicate Pack...");
    EXPECT_EQ(texts("Duplicate Pack Night###pack_name"),
              (std::vector<std::string>{"Duplicate Pack Night", "Name of the copy:", "Close", "Finish"}));
    EXPECT_EQ(std::string(pack_window.name), "Night copy");

    ASSERT_TRUE(click("Finish##pack_name"));
    frame();

    EXPECT_FALSE(window_exists("Duplicate Pack Night###pack_name"));
    EXPECT_TRUE(fs::is_directory(mod_set_entry_path("Demo", "Night copy", "RedMenu-1.3")));
    EXPECT_EQ(selection.pack_name, "Night copy");
}

// Making "Day" on disk first makes the new name taken; writing into the name buffer sets the field
// without typing. The window must stay open, the selection unchanged and the last console line
// must report the clash.
TEST_F(PackWindowUi, RenameToATakenNameKeepsTheWindowOpen)
{
    fs::create_directories(mod_set_folder_slashed("Demo", "Day"));
    pick("Rename Pack...");
    std::strcpy(pack_window.name, "Day");

    ASSERT_TRUE(click("Finish##pack_name"));
    frame();

    EXPECT_TRUE(window_exists("Rename Pack Night###pack_name"));
    EXPECT_EQ(selection.pack_name, "Night");
    ASSERT_FALSE(console_lines.empty());
    EXPECT_NE(console_lines.back().find("alrady exists!"), std::string::npos);
}

// The list goes on SDL's clipboard (the video subsystem's, as in the program).
TEST_F(PackWindowUi, CopyModListPutsTheListOnTheClipboard)
{
    // The dummy driver lets the video subsystem start without a display; the clipboard belongs to
    // that subsystem, so it is started before the click and quit after reading.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    pick("Copy Mod List");
    // SDL returns a buffer the caller frees with SDL_free; a null result is compared as an empty
    // string.
    char* copied = SDL_GetClipboardText();
    const std::string clipboard = copied != nullptr ? copied : "";
    SDL_free(copied);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(clipboard,
              "Mods of pack Night for Demo, in load order (the last wins):\n"
              "1. [on]  RedMenu-1.3  (version 1.3)\n");
}

// With no pack chosen the menu is opened once and all three items are clicked from it; the later
// items are found only while the menu stays open, and none may open the pack window or log a line.
TEST_F(PackWindowUi, ThePackItemsNeedAPack)
{
    selection.pack_name.clear();
    frame();
    ASSERT_TRUE(open_menu("Manage"));
    for (const char* item : {"Duplicate Pack...", "Rename Pack...", "Copy Mod List"}) {
        ASSERT_TRUE(click(item)) << item;
        frame();
    }
    EXPECT_FALSE(pack_window.open);
    EXPECT_TRUE(console_lines.empty());
}

}  // namespace
