// The File menu, its Load Game submenu and the New Game window, drawn and
// clicked in real frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/shell_values.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// The platform's path separator as a string, used to build folder paths the way the program does.
const std::string sep(1, path_separator);

// Registers games on disk (each with _global and a game file) and lists them.
void register_games(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const std::string folder = data_directory() + "mods" + sep + name;
        fs::create_directories(folder + sep + "_global");
        write_text_file(folder + sep + "config.ini", "[game]\nPath = \"g.exe\"\nCWD = \"g\"\n");
    }
    load_settings();
}

// The labels of the File menu's items, from "New Game" to "Exit".
std::vector<std::string> file_menu_items(const std::vector<std::string>& labels)
{
    // If "New Game" is missing, first is end, last is end, and the result is empty. Otherwise the
    // range runs up to and including the first "Exit" after it, for example {New Game, Load Game,
    // Open Directory, Minimize, Exit}.
    auto first = std::find(labels.begin(), labels.end(), "New Game");
    auto last = std::find(first, labels.end(), "Exit");
    if (last == labels.end())
        return {};
    return std::vector<std::string>(first, last + 1);
}

// The items of the open Load Game submenu: it is drawn where it stands in
// the File menu, so between "Load Game" and "Open Directory".
std::vector<std::string> load_game_items(const std::vector<std::string>& labels)
{
    auto first = std::find(labels.begin(), labels.end(), "Load Game");
    auto last = std::find(first, labels.end(), "Open Directory");
    // With no "Load Game" the result is empty. With no "Open Directory", the items run to the end
    // of the labels.
    return first == labels.end() ? std::vector<std::string>() : std::vector<std::string>(first + 1, last);
}

class FileMenu : public UiHarness {};

class NewGameWindow : public UiHarness {
protected:
    // show_new_game is set before the first frame, so the window is open from the start.
    void SetUp() override
    {
        UiHarness::SetUp();
        show_new_game = true;
        // A window drawn for the first time shows its texts from the next frame.
        frame();
        frame();
    }
};

}  // namespace

TEST_F(FileMenu, WithoutAGameOffersNoGameItems)
{
    ASSERT_TRUE(open_menu("File"));

    EXPECT_EQ(file_menu_items(labels()),
              (std::vector<std::string>{"New Game", "Load Game", "Open Directory", "Minimize", "Exit"}));
}

// Setting the name directly marks G as loaded without going through Load Game, which is enough for
// the menu to add G's items.
TEST_F(FileMenu, WithAGameOffersItsDefaultAndDeleteItems)
{
    register_games({"G"});
    selection.game_name = "G";

    ASSERT_TRUE(open_menu("File"));

    EXPECT_EQ(file_menu_items(labels()), (std::vector<std::string>{"New Game", "Load Game", "Open Directory",
                                                                   "Open G On Startup", "Delete G", "Minimize",
                                                                   "Exit"}));
}

TEST_F(FileMenu, LoadGameListsTheGamesInOrderAndLoadsThePickedOne)
{
    // Capitals first; no two names differ in case only (one folder on Windows).
    register_games({"b", "C", "a"});
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(open_menu("Load Game"));

    EXPECT_EQ(load_game_items(labels()), (std::vector<std::string>{"C", "a", "b"}));

    ASSERT_TRUE(click("a"));
    EXPECT_EQ(selection.game_name, "a");
    // register_games makes no pack beside _global, so the load reports 0 packs.
    EXPECT_EQ(console_lines.back(), "[ INFO ] a (0 packs) loaded!");
}

// Folders made outside the program: "Skyrim##backup" showed as "Skyrim" and
// acted as that label, and "A###z" and "B###z" shared one identity, so B
// could never be loaded. Each shows whole and acts as itself now.
TEST_F(FileMenu, GamesWithHashesInTheirNamesShowWholeAndActAsThemselves)
{
    register_games({"Skyrim", "Skyrim##backup", "A###z", "B###z"});
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(open_menu("Load Game"));

    // Items for names holding "##" get labels that begin with "##", while "Skyrim" keeps its plain
    // label. The order is the byte order of the names: A###z, B###z, Skyrim, Skyrim##backup.
    EXPECT_EQ(load_game_items(labels()),
              (std::vector<std::string>{"##A###z", "##B###z", "Skyrim", "##Skyrim##backup"}));
    const UiItem* whole = find("##Skyrim##backup");
    const UiItem* plain = find("Skyrim");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(whole->rect.GetWidth(), plain->rect.GetWidth()) << "the whole name is shown";
    ASSERT_TRUE(click("##B###z"));
    EXPECT_EQ(selection.game_name, "B###z");

    ASSERT_TRUE(open_menu("File"));
    // The Delete item is labelled the same way, and it removes only B###z even though A###z ends
    // in the same "###z".
    ASSERT_TRUE(click("##Delete B###z"));
    EXPECT_FALSE(fs::exists(data_directory() + "mods" + sep + "B###z"));
    EXPECT_TRUE(fs::exists(data_directory() + "mods" + sep + "A###z"));

    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(open_menu("Load Game"));
    ASSERT_TRUE(click("##Skyrim##backup"));
    EXPECT_EQ(selection.game_name, "Skyrim##backup");
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(click("##Open Skyrim##backup On Startup"));
    // The default game is written with its whole name, hashes included.
    EXPECT_NE(read_text_file(settings_path).find("default_game = \"Skyrim##backup\""), std::string::npos);
}

TEST_F(FileMenu, LoadGameWithNoGamesIsEmpty)
{
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(open_menu("Load Game"));

    EXPECT_TRUE(load_game_items(labels()).empty());
}

// Deleting the loaded game clears the selection, removes the folder, leaves only H in game_list,
// and takes the Delete item away.
TEST_F(FileMenu, DeleteRemovesTheLoadedGame)
{
    register_games({"G", "H"});
    selection.game_name = "G";
    ASSERT_TRUE(open_menu("File"));

    ASSERT_TRUE(click("Delete G"));

    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_EQ(game_list, std::vector<std::string>{"H"});
    EXPECT_FALSE(fs::exists(data_directory() + "mods" + sep + "G"));
    EXPECT_EQ(find("Delete G"), nullptr);
}

TEST_F(FileMenu, OpenOnStartupWritesTheDefaultGame)
{
    register_games({"G"});
    selection.game_name = "G";
    ASSERT_TRUE(open_menu("File"));

    ASSERT_TRUE(click("Open G On Startup"));

    EXPECT_NE(read_text_file(settings_path).find("default_game = \"G\""), std::string::npos);
}

// Choosing New Game while the window is open keeps what was typed instead of clearing the fields.
TEST_F(FileMenu, NewGameOpensTheWizardAndKeepsItsFields)
{
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(click("New Game"));
    EXPECT_TRUE(window_exists("New Game"));

    std::strcpy(new_game_name, "Typed");
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(click("New Game"));

    EXPECT_TRUE(show_new_game);
    EXPECT_STREQ(new_game_name, "Typed");
}

TEST_F(FileMenu, ExitAsksTheLoopToEnd)
{
    ASSERT_TRUE(open_menu("File"));
    EXPECT_FALSE(quit_requested);

    ASSERT_TRUE(click("Exit"));

    EXPECT_TRUE(quit_requested);
}

// Centring leaves equal room on each side: 440 + 400 + 440 = 1280 wide and 210 + 300 + 210 = 720
// tall. The flag check masks out the other flags, so both NoResize and NoCollapse must be set.
TEST_F(NewGameWindow, ShowsItsFieldsAndButtonsAtTheCentre)
{
    EXPECT_EQ(texts("New Game"), (std::vector<std::string>{"New Game", "Game Name:", "Game Path:", "Browse",
                                                          "Installed Steam games", "Close", "Finish"}));
    ImGuiWindow* wizard = window("New Game");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->Pos.x, 440.0f);
    EXPECT_EQ(wizard->Pos.y, 210.0f);
    EXPECT_EQ(wizard->Size.x, 400.0f);
    EXPECT_EQ(wizard->Size.y, 300.0f);
    EXPECT_EQ(wizard->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse),
              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (const char* label : {"##game_name", "##game_path", "Browse##game", "Installed Steam games##steam",
                              "Close##game", "Finish##game"})
        EXPECT_NE(find(label), nullptr) << label;
}

#ifndef _WIN32
// The list reads the Steam folders of the home when it opens; a pick fills
// the name and shows the folder the mods will go over.
TEST_F(NewGameWindow, TheSteamListOffersTheHomesGamesAndAPickFillsTheName)
{
    // A fake home holds one Steam manifest whose installdir folder exists.
    const std::string home = root() + sep + "home";
    const std::string apps = home + sep + ".local" + sep + "share" + sep + "Steam" + sep + "steamapps";
    fs::create_directories(apps + sep + "common" + sep + "FNV");
    write_text_file(apps + sep + "appmanifest_22380.acf",
                    "\"AppState\"\n{\n\t\"appid\"\t\t\"22380\"\n\t\"name\"\t\t\"Fallout: New Vegas\"\n"
                    "\t\"installdir\"\t\t\"FNV\"\n}\n");
    // HOME is restored right after the click, before any assertion can end the test, so later
    // tests see the real home. A HOME that was unset comes back as an empty value.
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved != nullptr ? saved : "";
    set_environment("HOME", home);
    const bool opened = click("Installed Steam games##steam");
    set_environment("HOME", saved_home);
    ASSERT_TRUE(opened);

    ASSERT_TRUE(click("Fallout: New Vegas###steam_game_0"));
    frame();

    // The picked game's name fills the field with its colon dropped ("Fallout: New Vegas" becomes
    // "Fallout New Vegas"), and its app id is taken from the manifest.
    EXPECT_STREQ(new_game_name, "Fallout New Vegas");
    EXPECT_EQ(new_game_app_id, "22380");
    EXPECT_EQ(find("Fallout: New Vegas###steam_game_0"), nullptr);  // the list is hidden again
    const std::vector<std::string> shown = texts("New Game");
    // The folder shown is the manifest's installdir under steamapps/common.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Mods go over: " + apps + sep + "common" + sep + "FNV"),
              shown.end());
}
#endif

// Close also empties both fixed buffers, so the next opening starts blank.
TEST_F(NewGameWindow, CloseHidesItAndEmptiesTheFields)
{
    std::strcpy(new_game_name, "Name");
    std::strcpy(new_game_path, "Path");

    ASSERT_TRUE(click("Close##game"));
    frame();

    EXPECT_FALSE(window_exists("New Game"));
    EXPECT_EQ(new_game_name[0], '\0');
    EXPECT_EQ(new_game_path[0], '\0');
}

TEST_F(NewGameWindow, FinishWithEmptyFieldsKeepsItOpen)
{
    ASSERT_TRUE(click("Finish##game"));

    EXPECT_TRUE(window_exists("New Game"));
    // With every field empty, the game name is checked first, and its error is the one logged.
    EXPECT_EQ(console_lines.back(), "[ ERROR ] Game Name invalid. Did you insert a game name?");
}

TEST_F(NewGameWindow, FinishRegistersTheGameAndCloses)
{
    // The executable has to exist on disk for Finish to accept the path.
    const std::string executable = root() + sep + "x.exe";
    write_text_file(executable, "MZ");
    std::strcpy(new_game_name, "X");
    std::strcpy(new_game_path, executable.c_str());

    ASSERT_TRUE(click("Finish##game"));
    frame();

    EXPECT_FALSE(window_exists("New Game"));
    EXPECT_EQ(selection.game_name, "X");
    EXPECT_EQ(console_lines.back(), "[ INFO ] Finished setup for X!");
}

// label names the test instance; name is typed into the name field; folder is the last part of the
// default path the tooltip should show.
struct TooltipCase {
    const char* label;
    const char* name;
    const char* folder;
};

// Inherits NewGameWindow's setup, so the window is already open and drawn.
class BrowseTooltip : public NewGameWindow, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(BrowseTooltip, NamesTheDefaultModFolder)
{
    std::strcpy(new_game_name, GetParam().name);

    // The tooltip appears a frame after the hover. "##Tooltip_00" is the name ImGui gives its
    // first tooltip window.
    ASSERT_TRUE(hover("Browse##game"));
    frame();

    EXPECT_EQ(texts("##Tooltip_00"),
              (std::vector<std::string>{"Set a custom path for your mods to load from.",
                                        "By default, the mods will load from:",
                                        data_directory() + "mods" + sep + GetParam().folder + sep}));
}

// With no name typed, the tooltip shows the placeholder {GAME_NAME} in the path. The generator
// names each instance after its label.
INSTANTIATE_TEST_SUITE_P(Wizard, BrowseTooltip,
                         ::testing::Values(TooltipCase{"NoName", "", "{GAME_NAME}"},
                                           TooltipCase{"Named", "Foo", "Foo"}),
                         [](const auto& info) { return std::string(info.param.label); });
