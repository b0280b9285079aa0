/*
 * Tests the new-game wizard and the path and name helpers it relies on. Each NewGameWizard test
 * writes the global fields new_game_name and new_game_path, calls finish_new_game or
 * clear_new_game_wizard, and then checks the shared state: console_lines, selection, game_list,
 * the show flags and the config.ini files on disk. The fixture builds a temporary data directory
 * holding the game "Old" and a real executable, and it clears console_lines last, so each test
 * sees only its own log lines. The other suites call derive_working_directory,
 * debian_game_data_folder, folder_for_executable and steam_name_as_game_name directly on prepared
 * paths or names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "games/game_loading.h"
#include "games/new_game.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace {

// A one-character string of the platform separator, so that expected paths are built the same way
// the code builds them on each platform.
const std::string sep(1, path_separator);

// Backslashes as the INI store writes them.
std::string escaped(const std::string& text)
{
    // Each backslash is written twice, so "C:\G\x.exe" becomes "C:\\G\\x.exe"; text without
    // backslashes comes back unchanged.
    std::string result;
    for (char c : text) {
        if (c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

// The wizard open on a started program, with an executable on disk at
// <root>/Games/X/x.exe and an existing game "Old".
class NewGameWizard : public TempDataDir {
protected:
    // The base SetUp must run first so that root() and mods_folder() exist. "Old" is made before
    // load_settings, so game_list already holds it, which the {"Old", "X"} checks rely on. The
    // executable gets content so it exists as a file. show_new_game stands for the open wizard.
    void SetUp() override
    {
        TempDataDir::SetUp();
        std::filesystem::create_directories(mods_folder());
        make_game_folder("Old", {"_global"}, game_file_text("old.exe", "old"));
        load_settings();
        executable_folder = root() + sep + "Games" + sep + "X" + sep;
        executable = executable_folder + "x.exe";
        std::filesystem::create_directories(executable_folder);
        write_text_file(executable, "MZ");
        show_new_game = true;
        console_lines.clear();
    }

    // At most size-1 bytes are copied, so a longer text is cut and the last byte is left
    // untouched; strncpy pads a shorter text with zeros up to that limit, which wipes earlier
    // contents.
    void type(const std::string& name, const std::string& path)
    {
        std::strncpy(new_game_name, name.c_str(), sizeof new_game_name - 1);
        std::strncpy(new_game_path, path.c_str(), sizeof new_game_path - 1);
    }

    // Ends in a separator: <root>/Games/X/.
    std::string executable_folder;
    std::string executable;
};

// Fields that Finish must refuse, and the one line it must log.
struct RefusedCase {
    // Becomes the test name through the instantiation's lambda.
    const char* label;
    const char* name;
    const char* path;  // "{exe}" stands for the executable on disk
    const char* message;  // "{path}" and "{mods}" are filled in
};

// Replaces every occurrence and resumes the search after the inserted value, so a value that
// contains the token cannot loop; fill_in("{exe}.missing", "{exe}", "/r/x.exe") gives
// "/r/x.exe.missing".
std::string fill_in(std::string text, const std::string& token, const std::string& value)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

class RefusedFinish : public NewGameWizard, public ::testing::WithParamInterface<RefusedCase> {};

}  // namespace

TEST_P(RefusedFinish, LogsOneLineAndKeepsTheFields)
{
    const std::string path = fill_in(GetParam().path, "{exe}", executable);
    type(GetParam().name, path);
    // Snapshots of Old's game file and of game_list, taken before Finish, prove that a refusal
    // writes and lists nothing.
    const std::string old_game_file = read_text_file(mods_folder() + "Old" + sep + "config.ini");
    const std::vector<std::string> games_before = game_list;

    EXPECT_FALSE(finish_new_game());

    const std::string message =
        fill_in(fill_in(GetParam().message, "{path}", path), "{mods}", mods_folder());
    // Exactly one line, with the "[ ERROR ] " prefix and no info line before it.
    EXPECT_EQ(console_lines, std::vector<std::string>{"[ ERROR ] " + message});
    // The fields keep what was typed and the wizard stays open, so the user can correct the input.
    EXPECT_STREQ(new_game_name, GetParam().name);
    EXPECT_EQ(std::string(new_game_path), path);
    EXPECT_TRUE(show_new_game);
    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_EQ(game_list, games_before);
    EXPECT_EQ(read_text_file(mods_folder() + "Old" + sep + "config.ini"), old_game_file);
    // Nothing was created: the mods folder holds only the old game.
    size_t entries = 0;
    // Counts entries directly in the mods folder; only "Old" may be there.
    for (auto it = std::filesystem::directory_iterator(mods_folder()); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// The order of checks shows in the cases: an empty name is reported before an empty path
// ("BothEmpty"), and a missing file is reported before a bad folder name. "Old" already has a game
// file, so it is refused as existing.
INSTANTIATE_TEST_SUITE_P(
    Wizard, RefusedFinish,
    ::testing::Values(
        RefusedCase{"BothEmpty", "", "", "Game Name invalid. Did you insert a game name?"},
        RefusedCase{"NameEmpty", "", "{exe}", "Game Name invalid. Did you insert a game name?"},
        RefusedCase{"PathEmpty", "X", "", "Game Path invalid. Did you insert a game path?"},
        RefusedCase{"PathMissing", "X", "{exe}.missing", "File \"{path}\" not found. Did you select a game path?"},
        // The name is tested after the path, before the folder.
        RefusedCase{"BadNameMissingPath", "..", "nowhere.exe", "File \"{path}\" not found. Did you select a game path?"},
        RefusedCase{"ParentFolder", "..", "{exe}", "Game Name \"..\" invalid. It cannot be used as a folder name."},
        RefusedCase{"NestedPath", "Old/sub", "{exe}", "Game Name \"Old/sub\" invalid. It cannot be used as a folder name."},
        RefusedCase{"TrailingSpace", "X ", "{exe}", "Game Name \"X \" invalid. It cannot be used as a folder name."},
        RefusedCase{"ExistingGame", "Old", "{exe}", "\"Old\" already exists at \"{mods}\"!"},
        // The interface would show the name cut short at the "##".
        RefusedCase{"DoubleHash", "Skyrim##backup", "{exe}",
                    "Game Name \"Skyrim##backup\" invalid. It cannot hold \"##\"."},
        RefusedCase{"TripleHash", "A###z", "{exe}", "Game Name \"A###z\" invalid. It cannot hold \"##\"."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NewGameWizard, FinishCreatesSelectsAndListsTheGame)
{
    type("X", executable);
    // Set first so the test can show that Finish hides the mod windows.
    show_mod_windows = true;

    // On success the game folder gets _global and a quoted, backslash-escaped Path and CWD. Two
    // info lines are logged, the new game is selected with no pack, it is appended to game_list,
    // and the wizard is closed with both fields cleared.
    ASSERT_TRUE(finish_new_game());

    const std::string folder = mods_folder() + "X";
    EXPECT_TRUE(std::filesystem::is_directory(folder + sep + "_global"));
    EXPECT_EQ(read_text_file(folder + sep + "config.ini"),
              "[game]\nPath = \"" + escaped(executable) + "\"\nCWD = \"" + escaped(executable_folder) + "\"\n");
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] \"X\" created at \"" + folder + "\"",
                                                       "[ INFO ] Finished setup for X!"}));
    EXPECT_EQ(selection.game_name, "X");
    EXPECT_EQ(selection.game_path, executable);
    EXPECT_EQ(selection.cwd, executable_folder);
    EXPECT_TRUE(selection.pack_name.empty());
    EXPECT_TRUE(selection.packs.empty());
    EXPECT_EQ(game_list, (std::vector<std::string>{"Old", "X"}));
    EXPECT_FALSE(show_mod_windows);
    EXPECT_FALSE(show_new_game);
    EXPECT_EQ(new_game_name[0], '\0');
    EXPECT_EQ(new_game_path[0], '\0');
}

TEST_F(NewGameWizard, AFolderIsAcceptedAsThePath)
{
    // A folder path ending in a separator is accepted as it stands.
    type("X", executable_folder);

    ASSERT_TRUE(finish_new_game());

    // Ending in a separator, the path is its own working directory.
    EXPECT_EQ(selection.cwd, executable_folder);
}

// The default game used to be loaded again after Finish, so the next New
// Pack or Delete acted on it instead of the game just made.
TEST_F(NewGameWizard, FinishWithADefaultGameKeepsTheNewGameLoaded)
{
    // With "Old" as the default game, Finish must still leave "X" selected.
    ASSERT_TRUE(write_default_game("Old"));
    type("X", executable);

    ASSERT_TRUE(finish_new_game());

    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] \"X\" created at \"" + mods_folder() + "X\"",
                                                       "[ INFO ] Finished setup for X!"}));
    EXPECT_EQ(selection.game_name, "X");
    EXPECT_EQ(game_list, (std::vector<std::string>{"Old", "X"}));
}

TEST_F(NewGameWizard, FailureToCreateTheFolderIsLoggedAndTheWizardStaysOpen)
{
    // A file where the mods folder should be: the game folder cannot be made.
    std::filesystem::remove_all(mods_folder());
    // A regular file named "mods" in the data directory stops the game folder from being made.
    write_text_file(data_directory() + "mods", "not a folder");
    type("X", executable);

    EXPECT_FALSE(finish_new_game());

    // Errors only: nothing claims a creation that did not happen.
    ASSERT_FALSE(console_lines.empty());
    for (const std::string& line : console_lines)
        EXPECT_EQ(line.rfind("[ ERROR ]", 0), 0u) << line;
    EXPECT_TRUE(show_new_game);
    EXPECT_STREQ(new_game_name, "X");
    EXPECT_TRUE(selection.game_name.empty());
}

// A relative path gave a game file without CWD, a game that could then be
// neither loaded nor deleted: the path is made absolute first.
TEST_F(NewGameWizard, ARelativePathIsMadeAbsoluteAgainstTheCurrentDirectory)
{
    // Changing the current directory to the executable's folder makes "x.exe" resolve to the
    // executable; the game file must hold the absolute path.
    std::filesystem::current_path(executable_folder);
    type("X", "x.exe");

    ASSERT_TRUE(finish_new_game());

    EXPECT_EQ(read_text_file(mods_folder() + "X" + sep + "config.ini"),
              "[game]\nPath = \"" + escaped(executable) + "\"\nCWD = \"" + escaped(executable_folder) + "\"\n");
    // Loading back from the written file proves that the game file is usable.
    ASSERT_TRUE(load_picked_game("X"));
    EXPECT_EQ(selection.game_path, executable);
    EXPECT_EQ(selection.cwd, executable_folder);
}

#ifndef _WIN32
// A file name ending with a space lost the space in the game file; the
// loader must get exactly what was picked.
TEST_F(NewGameWizard, ThePathIsKeptByteForByte)
{
    // A file name with a trailing space; the loaded path must still end in that space.
    const std::string spaced = executable_folder + "game.exe ";
    write_text_file(spaced, "MZ");
    type("X", spaced);

    ASSERT_TRUE(finish_new_game());

    ASSERT_TRUE(load_picked_game("X"));
    EXPECT_EQ(selection.game_path, spaced);
    EXPECT_EQ(selection.cwd, executable_folder);
}
#endif

// A game folder without a usable game file (a kill during New Game, a New
// Pack after the game folder vanished) blocked its name for good: New Game
// with that name now completes it, and the game loads.
struct BrokenGameFolder {
    const char* name;
    // Becomes the test name in the instantiation.
    const char* game_file;  // null: no game file at all
};

class RepairedByNewGame : public NewGameWizard, public ::testing::WithParamInterface<BrokenGameFolder> {};

TEST_P(RepairedByNewGame, FinishWritesTheGameFile)
{
    // The half-made game folder already holds a pack folder, which Finish must keep.
    std::filesystem::create_directories(mods_folder() + "Half" + sep + "Pack");
    if (GetParam().game_file != nullptr)
        write_text_file(mods_folder() + "Half" + sep + "config.ini", GetParam().game_file);
    type("Half", executable);

    // On failure the log is printed to show which check refused.
    ASSERT_TRUE(finish_new_game()) << ::testing::PrintToString(console_lines);

    EXPECT_EQ(selection.game_name, "Half");
    EXPECT_TRUE(std::filesystem::is_directory(mods_folder() + "Half" + sep + "_global"));
    EXPECT_TRUE(std::filesystem::is_directory(mods_folder() + "Half" + sep + "Pack"));
    ASSERT_TRUE(load_picked_game("Half"));
    EXPECT_EQ(selection.game_path, executable);
}

// Three broken states: no game file, an empty one, and one with Path but no CWD.
INSTANTIATE_TEST_SUITE_P(Wizard, RepairedByNewGame,
                         ::testing::Values(BrokenGameFolder{"NoGameFile", nullptr},
                                           BrokenGameFolder{"EmptyGameFile", ""},
                                           BrokenGameFolder{"NoWorkingDirectory", "[game]\nPath = \"x.exe\"\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewGameWizard, CloseClearsEveryField)
{
    type("X", executable);
    // The custom mod directory fields are set too, so the test shows that Close resets them as
    // well.
    std::strcpy(custom_mod_path, "somewhere");
    use_custom_mod_dir = true;

    clear_new_game_wizard();

    EXPECT_FALSE(show_new_game);
    EXPECT_FALSE(use_custom_mod_dir);
    // Every byte is checked, not just the first, so stale text after a terminator would fail the
    // test.
    for (char c : new_game_name)
        EXPECT_EQ(c, '\0');
    for (char c : new_game_path)
        EXPECT_EQ(c, '\0');
    for (char c : custom_mod_path)
        EXPECT_EQ(c, '\0');
}

TEST_F(NewGameWizard, TheTooltipNamesTheGameFolderToBe)
{
    // With no name typed, the hint shows the placeholder; once a name is typed it is put in its
    // place, and the path field plays no part.
    EXPECT_EQ(default_mod_folder_hint(), mods_folder() + "{GAME_NAME}" + sep);
    type("Foo", "");
    EXPECT_EQ(default_mod_folder_hint(), mods_folder() + "Foo" + sep);
}

TEST_F(NewGameWizard, ATildeStandsForTheHomeFolder)
{
    // With the home folder given as root(), the tilde is replaced by root() and the rest of the
    // typed path is kept as written.
    const HomeFolderAt home(root());
    type("X", "~/Games/X/x.exe");

    ASSERT_TRUE(finish_new_game());
    EXPECT_EQ(selection.game_path, root() + "/Games/X/x.exe");
}

// A Debian game: the executable in ROOT/usr/games, its data in
// ROOT/usr/share/games/NAME, under a fixture's own root.
struct DebianGameCase {
    const char* label;
    std::string executable;       // below the root
    std::string data_folder;      // made below the root ("" none)
    bool data_is_a_file;
    std::string expected;         // below the root, "" for none
};

// No NewGameWizard state is needed, only the temporary root.
class DebianGameFolder : public TempDataDir, public ::testing::WithParamInterface<DebianGameCase> {};

TEST_P(DebianGameFolder, IsTheDataFolderWhereItExists)
{
    const DebianGameCase& c = GetParam();
    if (!c.data_folder.empty()) {
        // A data path that is a file must not count; its parent is created first so the write can
        // succeed.
        if (c.data_is_a_file) {
            std::filesystem::create_directories(std::filesystem::path(root() + c.data_folder).parent_path());
            write_text_file(root() + c.data_folder, "not a folder");
        } else {
            std::filesystem::create_directories(root() + c.data_folder);
        }
    }
    // An empty expected value means no data folder is found, and the result is compared as an
    // empty string.
    const std::string expected = c.expected.empty() ? std::string() : root() + c.expected;

    EXPECT_EQ(debian_game_data_folder(root() + c.executable, root()), expected);
}

// Both strings start and end with a separator, so a name can be appended directly.
const std::string games = sep + "usr" + sep + "games" + sep;
const std::string share = sep + "usr" + sep + "share" + sep + "games" + sep;

// Only an executable directly inside ROOT/usr/games counts, and only when a folder of the same
// name exists under ROOT/usr/share/games. The result ends in a separator. usr/local/games,
// sub-folders, the folder itself and look-alike prefixes such as "gamesx" give nothing.
INSTANTIATE_TEST_SUITE_P(
    Wizard, DebianGameFolder,
    ::testing::Values(
        DebianGameCase{"DataFolderThere", games + "openttd", share + "openttd", false, share + "openttd" + sep},
        DebianGameCase{"NoDataFolder", games + "openttd", "", false, ""},
        DebianGameCase{"DataOfAnotherGame", games + "openttd", share + "wesnoth", false, ""},
        DebianGameCase{"DataIsAFile", games + "openttd", share + "openttd", true, ""},
        DebianGameCase{"BelowUsrGames", games + "bin" + sep + "openttd", share + "openttd", false, ""},
        DebianGameCase{"UsrLocalGames", sep + "usr" + sep + "local" + sep + "games" + sep + "openttd",
                       share + "openttd", false, ""},
        DebianGameCase{"UsrGamesItself", games, share, false, ""},
        DebianGameCase{"ANameThatStartsTheSame", sep + "usr" + sep + "gamesx" + sep + "openttd",
                       share + "openttd", false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TempDataDir, ADebianGamesModsGoOverItsDataFolderWithALine)
{
    const std::string data = root() + share + "openttd" + sep;
    std::filesystem::create_directories(data);
    console_lines.clear();

    // When the data folder exists it wins over the executable's folder, with one info line that
    // names both the executable and the data folder.
    EXPECT_EQ(folder_for_executable(root() + games + "openttd", root()), data);
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find("[ INFO ] \"" + root() + games + "openttd\" is a Debian game"),
              std::string::npos)
        << console_lines[0];
    EXPECT_NE(console_lines[0].find("\"" + data + "\""), std::string::npos) << console_lines[0];
}

TEST_F(TempDataDir, AnyOtherGamesModsGoOverItsExecutablesFolderWithoutALine)
{
    console_lines.clear();

    // Without a data folder the result is the executable's folder with its trailing separator, and
    // nothing is logged.
    EXPECT_EQ(folder_for_executable(root() + games + "openttd", root()), root() + games);
    EXPECT_TRUE(console_lines.empty());
}

struct WorkingDirectoryCase {
    const char* label;
    std::string path;
    std::string expected;
};

class WorkingDirectory : public ::testing::TestWithParam<WorkingDirectoryCase> {};

// The result keeps everything up to and including the last platform separator, or is empty if
// there is none.
TEST_P(WorkingDirectory, IsThePathUpToItsLastSeparator)
{
    EXPECT_EQ(derive_working_directory(GetParam().path), GetParam().expected);
}

// Doubled separators are kept as they are. Only the platform's own separator counts, so forward
// slashes on Windows and backslashes elsewhere give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Wizard, WorkingDirectory,
    ::testing::Values(WorkingDirectoryCase{"Executable", sep + "Games" + sep + "X" + sep + "x.exe",
                                           sep + "Games" + sep + "X" + sep},
                      WorkingDirectoryCase{"NoSeparator", "x.exe", ""},
                      WorkingDirectoryCase{"Empty", "", ""},
                      WorkingDirectoryCase{"TrailingSeparator", "G" + sep + "X" + sep, "G" + sep + "X" + sep},
                      WorkingDirectoryCase{"DoubledSeparators", sep + sep + "a" + sep + sep + "b",
                                           sep + sep + "a" + sep + sep},
#ifdef _WIN32
                      WorkingDirectoryCase{"ForwardSlashesOnly", "D:/Games/X/x.exe", ""}
#else
                      WorkingDirectoryCase{"BackslashesOnly", "D:\\Games\\X\\x.exe", ""}
#endif
                      ),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NewGameWizard, APickedSteamGameGivesItsAppIdAndItsFolderToTheGameFile)
{
    // The executable lies in a sub-folder of the Steam game's folder.
    const std::string steam_folder = root() + sep + "Games";
    // steam_folder is <root>/Games, the parent of the executable's folder, so the CWD written is
    // the Steam folder rather than the executable's folder.
    pick_new_game_steam_game(SteamGame{"489830", "The Elder Scrolls V: Skyrim Anniversary Edition", steam_folder});
    // The store name is made into a game name: the colon is dropped and the text is cut to 31
    // bytes.
    EXPECT_STREQ(new_game_name, "The Elder Scrolls V Skyrim Anni");
    // The path is copied by itself, because type() would overwrite the picked name.
    std::strncpy(new_game_path, executable.c_str(), sizeof new_game_path - 1);

    ASSERT_TRUE(finish_new_game());

    EXPECT_EQ(read_text_file(mods_folder() + "The Elder Scrolls V Skyrim Anni" + sep + "config.ini"),
              "[game]\nPath = \"" + escaped(executable) + "\"\nCWD = \"" + escaped(steam_folder + sep) +
                  "\"\nSteamAppId = \"489830\"\n");
    EXPECT_EQ(selection.cwd, steam_folder + sep);
    EXPECT_EQ(selection.steam_app_id, "489830");
    // The wizard forgets the pick with its fields.
    EXPECT_TRUE(new_game_app_id.empty());
    EXPECT_TRUE(new_game_folder.empty());

    // Loaded again from its file, the game keeps its app id.
    selection = Selection{};
    ASSERT_TRUE(load_picked_game("The Elder Scrolls V Skyrim Anni"));
    EXPECT_EQ(selection.steam_app_id, "489830");
}

TEST_F(NewGameWizard, CloseForgetsThePickedSteamGame)
{
    pick_new_game_steam_game(SteamGame{"70", "Half-Life", root()});
    // After Close, the game file has no SteamAppId and the CWD comes from the executable's path.
    clear_new_game_wizard();
    type("X", executable);
    ASSERT_TRUE(finish_new_game());
    EXPECT_EQ(read_text_file(mods_folder() + "X" + sep + "config.ini"),
              "[game]\nPath = \"" + escaped(executable) + "\"\nCWD = \"" + escaped(executable_folder) + "\"\n");
}

struct SteamNameCase {
    const char* label;
    std::string store_name;
    std::string game_name;
};

class SteamName : public ::testing::TestWithParam<SteamNameCase> {};

TEST_P(SteamName, BecomesAPlainGameNameThatFitsTheField)
{
    const std::string name = steam_name_as_game_name(GetParam().store_name);
    EXPECT_EQ(name, GetParam().game_name);
    // The name must be shorter than the field, leaving room for the terminator.
    EXPECT_LT(name.size(), sizeof new_game_name);
}

// Characters not allowed in folder names are dropped, "##" becomes "#", and a trailing dot and
// space are trimmed. A long name is cut to fit the field, and a cut that would split a multi-byte
// character stops before it.
INSTANTIATE_TEST_SUITE_P(
    Wizard, SteamName,
    ::testing::Values(SteamNameCase{"Plain", "Half-Life 2", "Half-Life 2"},
                      SteamNameCase{"Colon", "Fallout: New Vegas", "Fallout New Vegas"},
                      SteamNameCase{"ForbiddenCharacters", "A<b>|c?*\"d/e\\f", "Abcdef"},
                      SteamNameCase{"DoubleHash", "Game ## Two", "Game # Two"},
                      SteamNameCase{"TrailingDotAndSpace", "Quake III Arena. ", "Quake III Arena"},
                      SteamNameCase{"LongCutToFit", "The Elder Scrolls V: Skyrim Anniversary Edition",
                                    "The Elder Scrolls V Skyrim Anni"},
                      // Cut before a character that no longer fits whole.
                      SteamNameCase{"CutAtACharactersEdge", "\xe3\x83\x9d\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xab "
                                                            "\xe3\x83\x9d\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xab "
                                                            "\xe3\x83\x9d\xe3\x83\xbc",
                                    "\xe3\x83\x9d\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xab "
                                    "\xe3\x83\x9d\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xab \xe3\x83\x9d"}),
    [](const auto& info) { return std::string(info.param.label); });
