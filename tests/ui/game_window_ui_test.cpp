// The Game window drawn and clicked in real frames: the loaded game's
// executable and the folder the mods go over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "games/game_window.h"
#include "games/launcher_lines.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/game_layout.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// The platform's path separator as a one-character string, so every path built here matches what
// the program builds and compares, for example bin_ + sep as the game's folder.
const std::string sep(1, path_separator);

// "Demo" is loaded (no pack chosen) with its executable in a bin folder; the
// window is opened from the Manage menu.
class GameWindowUi : public UiHarness {
protected:
    // Every test starts with Demo's files on disk and its selection set, then opens the window
    // from the Manage menu. The selection is filled before the window opens, because the window
    // takes its path and folder from it (ShowsBothPathsWithTheirBrowseButtons checks both). The
    // last frame lets the newly opened window lay out its items before a test looks them up.
    void SetUp() override
    {
        UiHarness::SetUp();
        // Two real folders under the test root: bin_ holds the executable, and data_ is a second
        // existing folder the tests switch the mods folder to.
        bin_ = root() + sep + "games";
        data_ = root() + sep + "share";
        fs::create_directories(bin_);
        fs::create_directories(data_);
        // The executable only has to exist as a file; its contents are not checked.
        write_text_file(bin_ + sep + "demo", "#!");
        fs::create_directories(game_folder_path("Demo") + sep + "_global");
        // The game file names Path and CWD only. AFolderWithoutAPathKeepsTheWindowOpen compares
        // the file to this exact text to show that a refused Finish wrote nothing.
        write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = \"y\"\n");
        // Fields in order: game name, executable path, the folder the mods go over (the test
        // expects it in selection.cwd), an empty pack, the _global folder and an empty app id.
        selection = Selection{"Demo", bin_ + sep + "demo", bin_ + sep, "", {"_global"}, ""};
        frame();
        ASSERT_TRUE(open_menu("Manage"));
        ASSERT_TRUE(click("Game..."));
        frame();
    }

    // Set in SetUp and read by the tests to build the paths they expect.
    std::string bin_, data_;
};

// texts() lists every text drawn in order. Both Browse buttons and both Copy buttons appear, so
// the labels checked below carry ## suffixes that keep their ImGui ids apart.
TEST_F(GameWindowUi, ShowsBothPathsWithTheirBrowseButtons)
{
    EXPECT_EQ(std::string(game_window.path), bin_ + sep + "demo");
    EXPECT_EQ(std::string(game_window.folder), bin_ + sep);
    EXPECT_EQ(texts("Game Demo###game_file"),
              (std::vector<std::string>{"Game Demo", "Game Path:", "Browse", "Mods go over the folder:", "Browse",
                                        "The game starts in this folder too.", "Letter case in paths:", "{",
                                        "automatic", "}", "Folders", "Mods folder (empty: the folder above):",
                                        "Browse", "kept per pack",
                                        "No extra folder: mods reach only the mods folder.", "New folder:", "Add",
                                        "Start from a launcher", "Steam app id:",
                                        "(for Play on Windows)", "Steam: the game's Properties, Launch Options:",
                                        "Copy", "Lutris: Command prefix; Heroic: Wrapper:", "Copy",
                                        "The game starts with the pack last loaded here.", "Close", "Finish"}))
        << "the letter case setting automatic for a game file that names none, its combo's arrow drawn as braces";
    for (const char* label : {"##game_file_path", "Browse##game_file_path", "##game_file_folder",
                              "Browse##game_file_folder", "Close##game_file", "Finish##game_file"})
        EXPECT_NE(find(label), nullptr) << label;
    // The window's size is fixed to game_window_size, not fitted to its contents.
    ImGuiWindow* shown = window("Game Demo###game_file");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Size.x, game_window_size.width);
    EXPECT_EQ(shown->Size.y, game_window_size.height);
}

// The section's lines name the loader Play starts; Copy puts a line on
// SDL's clipboard (the video subsystem's, as in the program) and says so.
TEST_F(GameWindowUi, TheLauncherLinesAreCopiedToTheClipboard)
{
    // The expected lines come from the same helpers, fed the loader beside the program and the
    // game's name.
    const std::string loader = current_directory() + "loader.exe";
    EXPECT_EQ(game_window.steam_line, steam_launch_option(loader, "Demo"));
    EXPECT_EQ(game_window.wrapper_line, launcher_wrapper_command(loader, "Demo"));
    // Every line sits above the window's own buttons.
    const UiItem* last = find("Copy##wrapper_line");
    const UiItem* close = find("Close##game_file");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_LT(last->rect.Max.y, close->rect.Min.y);

    // SDL's clipboard needs the video subsystem; the dummy driver lets it start without a display.
    // It is stopped again after both reads.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Emptied so that the expected log holds exactly the two Copy messages.
    console_lines.clear();
    // The first click's result is held and checked only after the clipboard has been read back.
    // SDL_GetClipboardText returns a buffer that is copied and then released with SDL_free; a null
    // return counts as empty.
    const bool clicked = click("Copy##steam_line");
    char* copied = SDL_GetClipboardText();
    const std::string clipboard = copied != nullptr ? copied : "";
    SDL_free(copied);
    ASSERT_TRUE(click("Copy##wrapper_line"));
    char* copied_again = SDL_GetClipboardText();
    const std::string clipboard_again = copied_again != nullptr ? copied_again : "";
    SDL_free(copied_again);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    ASSERT_TRUE(clicked);
    EXPECT_EQ(clipboard, game_window.steam_line);
    EXPECT_EQ(clipboard_again, game_window.wrapper_line);
    EXPECT_EQ(console_lines,
              (std::vector<std::string>{"[ INFO ] Copied to the clipboard: " + game_window.steam_line,
                                        "[ INFO ] Copied to the clipboard: " + game_window.wrapper_line}));
}

// The field starts empty because the game file names no SteamAppId. The folder is set to an
// existing one because Finish refuses a missing folder (FinishWithAMissingFolderKeepsItOpen).
TEST_F(GameWindowUi, TheSteamAppIdFieldHoldsTheGamesAndFinishWritesIt)
{
    EXPECT_STREQ(game_window.app_id, "");
    ASSERT_NE(find("##game_file_app_id"), nullptr);
    std::strcpy(game_window.folder, (data_ + sep).c_str());
    std::strcpy(game_window.app_id, "489830");

    // Finish writes the id both to the game file and to the selection. Opening the window again
    // shows it, so the field is filled from the saved value.
    ASSERT_TRUE(click("Finish##game_file"));

    EXPECT_NE(read_text_file(game_file_path("Demo")).find("SteamAppId = \"489830\""), std::string::npos);
    EXPECT_EQ(selection.steam_app_id, "489830");
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Game..."));
    EXPECT_STREQ(game_window.app_id, "489830");
}

TEST_F(GameWindowUi, FinishWritesTheFolderAndCloses)
{
    // Given without a trailing separator, the folder is stored with one: ".../share" becomes
    // ".../share/" in selection.cwd.
    std::strcpy(game_window.folder, data_.c_str());

    ASSERT_TRUE(click("Finish##game_file"));
    frame();

    EXPECT_FALSE(window_exists("Game Demo###game_file"));
    EXPECT_EQ(selection.cwd, data_ + sep);
    EXPECT_NE(read_text_file(game_file_path("Demo")).find("CWD = "), std::string::npos);
}

// A folder that does not exist is refused. The window stays open, an error beginning "Folder" is
// logged, and the selection keeps bin_ + sep.
TEST_F(GameWindowUi, FinishWithAMissingFolderKeepsItOpen)
{
    std::strcpy(game_window.folder, (data_ + sep + "gone").c_str());

    ASSERT_TRUE(click("Finish##game_file"));

    EXPECT_TRUE(window_exists("Game Demo###game_file"));
    // rfind at position 0 returning 0 tests that the last console line begins with the prefix.
    EXPECT_EQ(console_lines.back().rfind("[ ERROR ] Folder ", 0), 0u) << console_lines.back();
    EXPECT_EQ(selection.cwd, bin_ + sep);
}

// The folders section: an extra folder added by name, its path and "kept per
// pack", the mods folder set apart from the game's; Finish writes them with
// the game file's other keys kept, and the window shows them when opened
// again.
TEST_F(GameWindowUi, FoldersAddedAreSavedAndReadBackWithTheOtherKeysKept)
{
    // The window is closed, the game file is rewritten with an extra key and a [notes] section,
    // and then the window is opened again so it starts from that file.
    ASSERT_TRUE(click("Close##game_file"));
    write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = \"y\"\nVersion = \"2\"\n\n"
                                            "[notes]\nfrom = \"user\"\n");
    const std::string documents = root() + sep + "documents";
    fs::create_directories(documents);
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Game..."));

    // Add takes the typed name, adds row 0 with its own path field and Browse button, and clears
    // the name field for the next entry.
    std::strcpy(game_window.new_folder_name, "Settings");
    ASSERT_TRUE(click("Add##game_folder"));
    ASSERT_NE(find("##game_folder_0"), nullptr);
    ASSERT_NE(find("Browse##game_folder_0"), nullptr);
    EXPECT_STREQ(game_window.new_folder_name, "");
    std::strcpy(game_window.extra_folders[0].path, documents.c_str());
    ASSERT_TRUE(click("kept per pack##game_folder_0"));
    // Setting the mods folder makes it the first folder in the layout, apart from the game's
    // folder, with Settings after it.
    std::strcpy(game_window.mods_folder, data_.c_str());
    ASSERT_TRUE(click("Finish##game_file"));
    frame();

    EXPECT_FALSE(window_exists("Game Demo###game_file")) << (console_lines.empty() ? "" : console_lines.back());
    const GameLayout layout = read_game_layout("Demo");
    EXPECT_TRUE(layout.problems.empty());
    // Two folders: the mods folder (data_ + sep, not kept per pack) and Settings with its
    // separator-ended path, kept per pack.
    ASSERT_EQ(layout.folders.size(), 2u);
    EXPECT_EQ(layout.folders[0].path, data_ + sep);
    EXPECT_FALSE(layout.folders[0].per_pack);
    EXPECT_EQ(layout.folders[1].name, "Settings");
    EXPECT_EQ(layout.folders[1].path, documents + sep);
    EXPECT_TRUE(layout.folders[1].per_pack);
    const std::string text = read_text_file(game_file_path("Demo"));
    // Keys and sections the window does not edit survive Finish unchanged.
    for (const char* kept : {"Version = \"2\"", "[notes]", "from = \"user\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;

    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Game..."));
    EXPECT_EQ(std::string(game_window.mods_folder), data_ + sep);
    ASSERT_EQ(game_window.extra_folders.size(), 1u);
    EXPECT_EQ(game_window.extra_folders[0].name, "Settings");
    EXPECT_EQ(std::string(game_window.extra_folders[0].path), documents + sep);
    EXPECT_TRUE(game_window.extra_folders[0].per_pack);
    const std::vector<std::string> shown = texts("Game Demo###game_file");
    // Opened again, the window shows the extra folder's name in its label, and the explanation
    // changes because the mods no longer go over the game's folder.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Settings (mods put their files in @Settings/):"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        "The game starts in this folder; the mods go over the mods folder below."),
              shown.end())
        << "the folder above is no longer where the mods go";
}

// The file lists Root and Settings under [folders], and both show as extra folders. Removing row 0
// drops Root, Settings moves up to row 0, and no row 1 is left. After Finish, the layout still
// holds two folders, Root has gone from the file, and Settings is still kept per pack.
TEST_F(GameWindowUi, AFolderRemovedLeavesTheGameFile)
{
    ASSERT_TRUE(click("Close##game_file"));
    write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = " + ini_value(bin_ + sep) +
                                            "\n\n[folders]\nRoot = " + ini_value(bin_ + sep) +
                                            "\nSettings = " + ini_value(data_ + sep) +
                                            "\n\n[per_pack]\nSettings = \"yes\"\n");
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Game..."));
    ASSERT_EQ(game_window.extra_folders.size(), 2u);

    ASSERT_TRUE(click("Remove##game_folder_0"));
    ASSERT_EQ(game_window.extra_folders.size(), 1u);
    EXPECT_EQ(game_window.extra_folders[0].name, "Settings");
    EXPECT_EQ(find("Remove##game_folder_1"), nullptr);
    ASSERT_TRUE(click("Finish##game_file"));

    const GameLayout layout = read_game_layout("Demo");
    ASSERT_EQ(layout.folders.size(), 2u);
    EXPECT_EQ(layout.folders[1].name, "Settings");
    EXPECT_TRUE(layout.folders[1].per_pack);
    EXPECT_EQ(read_text_file(game_file_path("Demo")).find("Root"), std::string::npos);
}

TEST_F(GameWindowUi, AFolderWithoutAPathKeepsTheWindowOpen)
{
    // A folder added with no path makes Finish refuse with a message naming it, and the game file
    // stays byte for byte as SetUp wrote it.
    std::strcpy(game_window.new_folder_name, "Root");
    ASSERT_TRUE(click("Add##game_folder"));

    ASSERT_TRUE(click("Finish##game_file"));

    EXPECT_TRUE(window_exists("Game Demo###game_file"));
    EXPECT_EQ(console_lines.back(), "[ ERROR ] Folder Root has no path. Type or browse for the folder, or remove it.");
    EXPECT_EQ(read_text_file(game_file_path("Demo")), "[game]\nPath = \"x\"\nCWD = \"y\"\n");
}

// Every item of the section sits above the window's own buttons, two extra
// folders and all.
TEST_F(GameWindowUi, TheFoldersFitAboveTheButtons)
{
    // With two rows added, the Add button stays above the launcher section, and that section stays
    // above Close.
    for (const char* name : {"Root", "Settings"}) {
        std::strcpy(game_window.new_folder_name, name);
        ASSERT_TRUE(click("Add##game_folder"));
    }
    const UiItem* add = find("Add##game_folder");
    const UiItem* copy = find("Copy##wrapper_line");
    const UiItem* close = find("Close##game_file");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_LT(add->rect.Max.y, copy->rect.Min.y);
    EXPECT_LT(copy->rect.Max.y, close->rect.Min.y);
}

// Close hides the window and clears game_window.open; the next frame is needed before the window
// is gone from the context.
TEST_F(GameWindowUi, CloseHidesIt)
{
    ASSERT_TRUE(click("Close##game_file"));
    frame();

    EXPECT_FALSE(window_exists("Game Demo###game_file"));
    EXPECT_FALSE(game_window.open);
}

}  // namespace
