// The Game window's actions: the loaded game's executable and the folder the
// mods go over, checked as New Game checks them and written back into the
// game file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "games/game_window.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/letter_case.h"
#include "platform/platform.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace fs = std::filesystem;

namespace {

// One-character string holding the platform's path separator, so every built path has the same
// separators as the paths the window code writes, on either system.
const std::string sep(1, path_separator);

// "Demo" is registered and loaded with the pack "Night": its executable sits
// in a bin folder, its data in another folder (Debian's layout).
class GameWindow : public TempDataDir {
protected:
    // Builds root()/games holding the executable "demo" and root()/share/demo as the data folder.
    // It then writes the game file with Path and CWD pointing into the bin folder, plus a Version
    // key and a [notes] section. Tests use those two to check that keys the window never edits
    // survive a write. The selection mirrors that file, so opening the window shows these values.
    void SetUp() override
    {
        // The base SetUp runs first, because root() must exist before folders are created inside
        // it.
        TempDataDir::SetUp();
        bin_ = root() + sep + "games";
        data_ = root() + sep + "share" + sep + "demo";
        fs::create_directories(bin_);
        fs::create_directories(data_);
        // The content does not matter, only that a file exists at this path. The FolderIsAFile
        // case below also uses this file as a folder that is really a file.
        write_text_file(bin_ + sep + "demo", "#!");
        make_game_folder("Demo", {"_global", "Night"},
                         "[game]\nPath = \"" + bin_ + sep + "demo\"\nCWD = \"" + bin_ + sep + "\"\nVersion = \"2\"\n"
                         "\n[notes]\nfrom = \"user\"\n");
        // The fields in order are game name, executable, folder with a trailing separator, chosen
        // pack, pack list and an empty Steam app id. They match what the game file holds, so no
        // test starts with the two out of step.
        selection = Selection{"Demo", bin_ + sep + "demo", bin_ + sep, "Night", {"_global", "Night"}, ""};
    }

    // The game file's value of `key` in [game] ("<none>" when missing).
    static std::string game_file_value(const char* section, const char* key)
    {
        // read_ini_file gives null for a missing file; the handle releases the store when it goes
        // out of scope.
        const IniFileHandle store{read_ini_file(game_file_path("Demo"))};
        const char* value = store != nullptr ? store->value(section, key) : nullptr;
        return value != nullptr ? value : "<none>";
    }

    // bin_ holds the executable's folder and data_ the folder the mods go over; neither has a
    // trailing separator.
    std::string bin_, data_;
};

TEST_F(GameWindow, OpensWithTheLoadedGamesValues)
{
    open_game_window();

    // path and folder are char buffers that tests fill with strcpy, so they are wrapped in
    // std::string to compare contents rather than pointers.
    EXPECT_TRUE(game_window.open);
    EXPECT_EQ(game_window.game, "Demo");
    EXPECT_EQ(std::string(game_window.path), bin_ + sep + "demo");
    EXPECT_EQ(std::string(game_window.folder), bin_ + sep);
}

TEST_F(GameWindow, WithoutAGameStaysShut)
{
    // A default Selection names no game, so open_game_window has nothing to show and the window
    // stays closed.
    selection = Selection();
    open_game_window();
    EXPECT_FALSE(game_window.open);
}

TEST_F(GameWindow, FinishWritesTheFolderTheModsGoOverAndTheLoadedGameFollows)
{
    open_game_window();
    // Here data_ is "<root>/share/demo". Finish appends the separator, so cwd becomes
    // "<root>/share/demo/" in both the file and the selection.
    std::strcpy(game_window.folder, data_.c_str());  // typed without a separator at the end

    ASSERT_TRUE(finish_game_window());

    EXPECT_FALSE(game_window.open);
    // The keys are looked up in lower case though the file says Path and CWD, because the store's
    // lookup ignores ASCII letter case.
    EXPECT_EQ(game_file_value("game", "path"), bin_ + sep + "demo");
    EXPECT_EQ(game_file_value("game", "cwd"), data_ + sep);
    EXPECT_EQ(game_file_value("game", "version"), "2") << "other keys are kept";
    EXPECT_EQ(game_file_value("notes", "from"), "user");
    // The loaded game is still Demo, so the selection takes the new values while keeping its pack.
    EXPECT_EQ(selection.game_path, bin_ + sep + "demo");
    EXPECT_EQ(selection.cwd, data_ + sep);
    EXPECT_EQ(selection.pack_name, "Night") << "the pack stays chosen";
    // console_lines holds every logged line, and back() is the one finish wrote last.
    EXPECT_EQ(console_lines.back(), "[ INFO ] Game Demo now runs \"" + bin_ + sep + "demo\" with the mods over \"" +
                                         data_ + sep + "\".");
    const std::string written = read_text_file(game_file_path("Demo"));
    // Position 0 proves the rewritten file has no blank line or stray key before its first header.
    EXPECT_EQ(written.find("[game]\n"), 0u) << written;
    // Every entry in the game's mods folder is checked, so a leftover file with ".tmp" anywhere in
    // its name fails the test.
    for (const fs::directory_entry& entry : fs::directory_iterator(mods_folder() + "Demo"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left";
}

TEST_F(GameWindow, ATildeInEitherFieldStandsForTheHomeFolder)
{
    // From here to the end of the test, home is set to root(), so a typed "~" expands to root().
    const HomeFolderAt home(root());
    open_game_window();
    std::strcpy(game_window.path, "~/games/demo");
    std::strcpy(game_window.folder, "~/share/demo");

    ASSERT_TRUE(finish_game_window());

    // Only the "~" is replaced. The rest keeps the '/' as typed, and the folder still gets the
    // system separator appended.
    EXPECT_EQ(selection.game_path, root() + "/games/demo");
    EXPECT_EQ(selection.cwd, root() + "/share/demo" + sep);
}

// The letter case setting: automatic for a game file that names none, then
// kept in the game file beside its other keys, and read back.
TEST_F(GameWindow, TheLetterCaseSettingIsAutomaticUntilChosenAndKeptInTheGameFile)
{
    open_game_window();
    // letter_case is held as an int, which is why each comparison casts the enum value.
    EXPECT_EQ(game_window.letter_case, static_cast<int>(LetterCase::automatic));
    game_window.letter_case = static_cast<int>(LetterCase::ignored);

    ASSERT_TRUE(finish_game_window());

    // The setting is stored by name under the key LetterCase, in the same [game] section that Path
    // and CWD use.
    EXPECT_EQ(game_file_value("game", "LetterCase"), "ignored");
    EXPECT_EQ(game_file_value("game", "version"), "2") << "other keys are kept";
    EXPECT_EQ(game_file_value("notes", "from"), "user");
    EXPECT_EQ(game_letter_case("Demo"), LetterCase::ignored);
    // Reopening reads the setting back from the game file, which proves the choice persisted
    // rather than lingering in the window.
    open_game_window();
    EXPECT_EQ(game_window.letter_case, static_cast<int>(LetterCase::ignored));
    game_window.letter_case = static_cast<int>(LetterCase::system);
    ASSERT_TRUE(finish_game_window());
    EXPECT_EQ(game_letter_case("Demo"), LetterCase::system);
}

// The Steam app id: written as typed, removed when emptied, refused unless
// it is a number.
struct AppIdCase {
    // Used as the test name by the instantiation's lambda.
    const char* label;
    const char* before;  // the game file's SteamAppId, nullptr for none
    const char* typed;
    // For a refused case this equals before, since a refusal must leave the file as it was.
    const char* written; // nullptr: no key; for a refusal, as before
    bool accepted;
};

// Combines the game fixture with the case table, so each case gets a fresh data folder.
class GameWindowAppId : public GameWindow, public ::testing::WithParamInterface<AppIdCase> {};

TEST_P(GameWindowAppId, IsWrittenRemovedOrRefused)
{
    const AppIdCase& c = GetParam();
    // Selection and file are given the same id, so the window opens showing c.before.
    selection.steam_app_id = c.before != nullptr ? c.before : "";
    // When a starting id is wanted, the fixture's game file is replaced by one holding only Path,
    // CWD and SteamAppId.
    if (c.before != nullptr)
        write_text_file(game_file_path("Demo"), "[game]\nPath = \"" + bin_ + sep + "demo\"\nCWD = \"" + bin_ + sep +
                                                    "\"\nSteamAppId = \"" + c.before + "\"\n");
    open_game_window();
    EXPECT_STREQ(game_window.app_id, c.before != nullptr ? c.before : "");
    std::strcpy(game_window.app_id, c.typed);

    EXPECT_EQ(finish_game_window(), c.accepted);

    const auto store = IniFileHandle{read_ini_file(game_file_path("Demo"))};
    ASSERT_NE(store, nullptr);
    const char* written = store->value("game", "SteamAppId");
    EXPECT_EQ(written != nullptr ? std::string(written) : std::string("<none>"),
              c.written != nullptr ? std::string(c.written) : std::string("<none>"));
    // An accepted id also updates the loaded selection, while a refusal leaves the previous id (or
    // none) in place.
    EXPECT_EQ(selection.steam_app_id, c.accepted ? c.typed : (c.before != nullptr ? c.before : ""));
    if (!c.accepted) {
        EXPECT_EQ(console_lines.back(),
                  std::string("[ ERROR ] Steam app id \"") + c.typed +
                      "\" invalid. It is a number, as in the address of the game's store page; leave it empty for "
                      "a game that is not Steam's.");
    }
}

// "Removed" types an empty field and expects the key gone. "NotANumber" (-1) and "Arithmetic"
// (2*3) show that only plain digits are accepted; a sign or an expression is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, GameWindowAppId,
    ::testing::Values(AppIdCase{"Added", nullptr, "489830", "489830", true},
                      AppIdCase{"Changed", "70", "220", "220", true},
                      AppIdCase{"Removed", "70", "", nullptr, true},
                      AppIdCase{"NoneStaysNone", nullptr, "", nullptr, true},
                      AppIdCase{"NotANumber", "70", "-1", "70", false},
                      AppIdCase{"Arithmetic", nullptr, "2*3", nullptr, false}),
    [](const ::testing::TestParamInfo<AppIdCase>& info) { return info.param.label; });

// The window keeps the game it opened with. Finish writes Demo's file even after the selection has
// switched to another game, and leaves that other game's selection alone.
TEST_F(GameWindow, AnotherGameLoadedMeanwhileKeepsItsValues)
{
    open_game_window();
    make_game_folder("Other");
    selection = Selection{"Other", "x.exe", "cwd", "", {"_global"}, ""};
    std::strcpy(game_window.folder, data_.c_str());

    ASSERT_TRUE(finish_game_window());

    EXPECT_EQ(game_file_value("game", "cwd"), data_ + sep);
    // The Other selection keeps its own cwd, because the window wrote to Demo.
    EXPECT_EQ(selection.cwd, "cwd");
}

struct RefusedCase {
    const char* label;
    // Relative to root(); an empty string means the field is left blank.
    std::string path;    // relative to the test's folder unless empty
    std::string folder;  // likewise
    // ROOT is replaced with root() plus a separator, so "ROOTgames/gone" becomes
    // "<root>/games/gone".
    std::string message; // with ROOT for the test's folder
};

class GameWindowRefuses : public GameWindow, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GameWindowRefuses, LogsWhyAndChangesNothing)
{
    // A byte snapshot of the game file, compared at the end to prove a refusal writes nothing.
    const std::string before = read_text_file(game_file_path("Demo"));
    open_game_window();
    // An empty name stays empty so the "no path" and "no folder" cases really type nothing,
    // instead of typing the root folder.
    const auto in_root = [this](const std::string& name) { return name.empty() ? name : root() + sep + name; };
    std::strcpy(game_window.path, in_root(GetParam().path).c_str());
    std::strcpy(game_window.folder, in_root(GetParam().folder).c_str());

    EXPECT_FALSE(finish_game_window());

    std::string message = GetParam().message;
    const size_t at = message.find("ROOT");
    // Each message holds at most one ROOT, so replacing only the first occurrence is enough.
    if (at != std::string::npos)
        message.replace(at, 4, root() + sep);
    // The typed path shows the system's separators (no other '/' is there).
    EXPECT_EQ(console_lines.back(), path_for_line(message));
    // After a refusal the window stays open with the fields as typed, and the selection keeps the
    // fixture's bin folder.
    EXPECT_TRUE(game_window.open);
    EXPECT_EQ(std::string(game_window.folder), in_root(GetParam().folder)) << "the fields stay as typed";
    EXPECT_EQ(read_text_file(game_file_path("Demo")), before);
    EXPECT_EQ(selection.cwd, bin_ + sep);
}

// Each case has exactly one bad field, the other one valid ("share" exists because SetUp created
// share/demo), so the logged line shows which check refused. "FolderIsAFile" points the folder at
// the executable, which is refused as a folder that is not found.
INSTANTIATE_TEST_SUITE_P(
    Fields, GameWindowRefuses,
    ::testing::Values(
        RefusedCase{"NoPath", "", "share", "[ ERROR ] Game Path invalid. Did you insert a game path?"},
        RefusedCase{"MissingPath", "games/gone", "share",
                    "[ ERROR ] File \"ROOTgames/gone\" not found. Did you select a game path?"},
        RefusedCase{"NoFolder", "games/demo", "",
                    "[ ERROR ] Game Folder invalid. Did you insert the folder the mods go over?"},
        RefusedCase{"FolderIsAFile", "games/demo", "games/demo",
                    "[ ERROR ] Folder \"ROOTgames/demo\" not found. Did you select the folder the mods go over?"},
        RefusedCase{"MissingFolder", "games/demo", "share/gone",
                    "[ ERROR ] Folder \"ROOTshare/gone\" not found. Did you select the folder the mods go over?"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

TEST_F(GameWindow, AGameFileThatHasGoneIsLogged)
{
    open_game_window();
    // The file is removed after the window opened, so finish fails at reading the game file rather
    // than at opening the window.
    fs::remove(game_file_path("Demo"));

    EXPECT_FALSE(finish_game_window());

    EXPECT_EQ(console_lines.back(),
              "[ ERROR ] Game Demo not changed! Unable to read \"" + game_file_path("Demo") + "\".");
    // A failed finish must not recreate the missing file.
    EXPECT_FALSE(fs::exists(game_file_path("Demo")));
    EXPECT_TRUE(game_window.open);
}

#ifndef _WIN32
// The folder dialog (a stand-in zenity first on PATH) starts in the field's
// folder and its choice replaces the field.
TEST_F(GameWindow, BrowseForTheFolderStartsThereAndTakesTheChoice)
{
    // The script placed in root()/bin writes its fourth argument into start.txt and prints data_
    // as the chosen folder. Prepending its folder to PATH makes it the first dialog program found.
    const std::string stand_ins = root() + "/bin";
    fs::create_directories(stand_ins);
    write_text_file(stand_ins + "/zenity", "#!/bin/sh\necho \"$4\" >'" + root() + "/start.txt'\necho '" + data_ + "'\n");
    // Without owner execute permission the script could not be run from PATH.
    fs::permissions(stand_ins + "/zenity", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    set_environment("PATH", stand_ins + ":" + saved_path);
    open_game_window();

    browse_for_game_window_folder();

    // PATH is restored before the checks, so later tests find the system's dialog program.
    set_environment("PATH", saved_path);
    EXPECT_EQ(std::string(game_window.folder), data_);
    // The fourth argument is the --filename option. It names the field's folder with a '/'
    // appended, which makes the dialog open inside it.
    EXPECT_EQ(read_text_file(root() + "/start.txt"), "--filename=" + bin_ + "/\n");
}

// Browse for an extra folder of a Steam game under Proton starts in its
// prefix's profile folder; with a path in the field, there.
TEST_F(GameWindow, BrowseForAnExtraFolderOfAProtonGameStartsInItsPrefix)
{
    // HOME is pointed below root(), so the Steam library, its app manifest and the compatibility
    // prefix are all found inside the test's folder. The prefix is filed under the same id that is
    // typed into the app id field.
    const std::string home = root() + "/home";
    const std::string steam = home + "/.local/share/Steam/steamapps";
    fs::create_directories(steam + "/common/Demo");
    write_text_file(steam + "/appmanifest_489830.acf",
                    "\"AppState\"\n{\n\t\"appid\"\t\"489830\"\n\t\"name\"\t\"Demo\"\n\t\"installdir\"\t\"Demo\"\n}\n");
    const std::string profile = steam + "/compatdata/489830/pfx/drive_c/users/steamuser";
    fs::create_directories(profile);
    const std::string stand_ins = root() + "/bin";
    fs::create_directories(stand_ins);
    // Appending with ">>" leaves one line per call in start.txt, recording the three starting
    // folders in order.
    write_text_file(stand_ins + "/zenity", "#!/bin/sh\necho \"$4\" >>'" + root() + "/start.txt'\necho '" + data_ + "'\n");
    fs::permissions(stand_ins + "/zenity", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    const char* saved_home = std::getenv("HOME");
    // An unset HOME is saved as an empty string, and that is what gets restored.
    const std::string home_before = saved_home != nullptr ? saved_home : "";
    set_environment("PATH", stand_ins + ":" + saved_path);
    set_environment("HOME", home);
    open_game_window();
    std::strcpy(game_window.app_id, "489830");
    std::strcpy(game_window.new_folder_name, "Settings");
    // An extra folder must exist so that index 0 can be browsed.
    ASSERT_TRUE(add_game_window_folder());

    // Field empty with the app id set: the dialog starts in the prefix's user profile folder.
    browse_for_game_window_extra_folder(0);
    const std::string chosen = game_window.extra_folders[0].path;
    // The first choice (data_) is now in the field, so the second browse starts there.
    browse_for_game_window_extra_folder(0);
    std::strcpy(game_window.app_id, "");
    game_window.extra_folders[0].path[0] = '\0';
    // With both the app id and the field cleared, the third browse falls back to the game's own
    // folder, bin_.
    browse_for_game_window_extra_folder(0);

    set_environment("PATH", saved_path);
    set_environment("HOME", home_before);
    EXPECT_EQ(chosen, data_);
    EXPECT_EQ(read_text_file(root() + "/start.txt"),
              "--filename=" + profile + "/\n--filename=" + data_ + "/\n--filename=" + bin_ + "/\n")
        << "the prefix, then the field's folder, then without an app id the game's folder";
}
#endif

TEST_F(GameWindow, CloseEmptiesTheFields)
{
    open_game_window();
    // Closing empties the buffers and the game name, so a later open cannot show a previous game's
    // values.
    close_game_window();
    EXPECT_FALSE(game_window.open);
    EXPECT_EQ(game_window.path[0], '\0');
    EXPECT_EQ(game_window.folder[0], '\0');
    EXPECT_EQ(game_window.game, "");
}

// The name of an extra folder stands in every mod as its "@NAME" folder:
// New Pack's rules, and never the mods folder's name or one already there.
struct FolderNameCase {
    // Used as the test name.
    const char* fault;
    std::string name;
    std::string line;  // "" when added
};

class FolderNameTable : public GameWindow, public ::testing::WithParamInterface<FolderNameCase> {};

TEST_P(FolderNameTable, AddsOnlyANameModsCanUse)
{
    open_game_window();
    // "Root" is added first so that the ThereAlready case has a name to clash with.
    std::strcpy(game_window.new_folder_name, "Root");
    ASSERT_TRUE(add_game_window_folder());
    // Clearing the log leaves only the lines from the call under test.
    console_lines.clear();
    std::strcpy(game_window.new_folder_name, GetParam().name.c_str());

    const bool added = add_game_window_folder();

    EXPECT_EQ(added, GetParam().line.empty());
    EXPECT_EQ(game_window.extra_folders.size(), added ? 2u : 1u);
    if (added) {
        EXPECT_EQ(game_window.extra_folders[1].name, GetParam().name);
        EXPECT_TRUE(console_lines.empty());
    } else {
        // A refusal logs exactly one line, and only that line.
        EXPECT_EQ(console_lines, (std::vector<std::string>{GetParam().line}));
        EXPECT_EQ(std::string(game_window.new_folder_name), GetParam().name) << "kept for the user to mend";
    }
}

// "ROOT" is refused against "Root", so the duplicate check ignores letter case. Separators and
// "##" are refused under the pack-name rule, whose message still says "Pack name".
INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTable,
    ::testing::Values(
        FolderNameCase{"Plain", "Settings", ""},
        FolderNameCase{"WithSpaces", "My Games", ""},
        FolderNameCase{"Empty", "",
                       "[ ERROR ] Folder name invalid. Type the name mods use for it (their \"@NAME\" folder) first."},
        FolderNameCase{"TheModsFolder", "mods",
                       "[ ERROR ] Folder name \"mods\" names the mods folder. Choose another name."},
        FolderNameCase{"ThereAlready", "ROOT", "[ ERROR ] Folder ROOT is there already, as Root."},
        FolderNameCase{"ASeparator", "a/b",
                       "[ ERROR ] Pack name \"a/b\" is not a valid folder name. Leave out / \\ < > : \" | ? *, a "
                       "trailing dot or space, and names such as . .. CON NUL."},
        FolderNameCase{"TwoHashes", "a##b",
                       "[ ERROR ] Pack name \"a##b\" is not a valid folder name. It cannot hold \"##\"."}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(GameWindow, RemovingAFolderOutOfRangeChangesNothing)
{
    open_game_window();
    std::strcpy(game_window.new_folder_name, "Root");
    ASSERT_TRUE(add_game_window_folder());

    // With one folder, index 1 is out of range and the list is left unchanged; index 0 then
    // removes the only folder.
    remove_game_window_folder(1);
    EXPECT_EQ(game_window.extra_folders.size(), 1u);
    remove_game_window_folder(0);
    EXPECT_TRUE(game_window.extra_folders.empty());
}

// A game without extra folders keeps a game file without the sections.
TEST_F(GameWindow, FinishWithoutFoldersWritesNoFolderSections)
{
    // SetUp adds no extra folders and this test adds none, so finish must leave both folder
    // sections out.
    open_game_window();
    ASSERT_TRUE(finish_game_window());
    const std::string text = read_text_file(game_file_path("Demo"));
    EXPECT_EQ(text.find("[folders]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[per_pack]"), std::string::npos) << text;
}

}  // namespace
