/*
 * Tests where the Browse dialogs for a new game's executable and for a mod archive open. The table
 * tests pass choose_game_browse_start and choose_archive_browse_start a set of candidate places
 * together with a FolderTest built by folders_at, so the disk is imagined, and each case expects
 * the first candidate that is present. The POSIX fixture then runs archive_browse_start and
 * game_browse_start against a temporary home folder, with XDG_CONFIG_HOME pointing inside it. The
 * last test runs browse_for_game_executable with a script named zenity placed first on PATH and
 * checks the arguments the script records.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "games/browse_start.h"
#include "games/new_game.h"
#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Which folders are on the imagined disk.
FolderTest folders_at(const std::vector<std::string>& there)
{
    // The set is captured by value, so the returned predicate owns its copy after folders_at
    // returns. Lookup is an exact string match, so "/h/" and "/h" are different folders.
    const std::set<std::string> present(there.begin(), there.end());
    return [present](const std::string& path) { return present.count(path) > 0; };
}

// start is the expected folder, or "" when no candidate is present.
struct GameStartCase {
    const char* label;
    GameBrowsePlaces places;
    std::vector<std::string> there;
    const char* start;
};

class GameBrowseStart : public ::testing::TestWithParam<GameStartCase> {};

const std::vector<std::string> two_libraries = {"/s/steamapps/common", "/d/steamapps/common"};

// The cases fix this order: the picked game's folder, then each Steam library in its listed order,
// then the programs folder, then home. For example, with "/s/steamapps/common" absent,
// "/d/steamapps/common" is chosen. When none of them is present, "" leaves the choice to the
// dialog.
const GameStartCase game_start_cases[] = {
    {"PickedSteamGameFirst", {"/s/steamapps/common/Game", two_libraries, "", "/h"},
     {"/s/steamapps/common/Game", "/s/steamapps/common", "/h"}, "/s/steamapps/common/Game"},
    {"FirstLibraryWithGames", {"", two_libraries, "C:\\Program Files", "/h"},
     {"/s/steamapps/common", "/d/steamapps/common", "C:\\Program Files", "/h"}, "/s/steamapps/common"},
    {"LibraryOnAnUnpluggedDriveIsPassed", {"", two_libraries, "", "/h"}, {"/d/steamapps/common", "/h"},
     "/d/steamapps/common"},
    {"PickedGameGoneFallsToLibraries", {"/s/steamapps/common/Gone", two_libraries, "", "/h"},
     {"/s/steamapps/common", "/h"}, "/s/steamapps/common"},
    {"NoSteamThenProgramsFolder", {"", {}, "C:\\Program Files", "C:\\Users\\u"},
     {"C:\\Program Files", "C:\\Users\\u"}, "C:\\Program Files"},
    {"NoSteamNoProgramsThenHome", {"", {}, "", "/h"}, {"/h"}, "/h"},
    {"SteamLibraryWithoutGamesThenHome", {"", two_libraries, "", "/h"}, {"/h"}, "/h"},
    {"NothingThereLeavesItToTheDialog", {"", two_libraries, "", "/h"}, {}, ""},
};

struct ArchiveStartCase {
    const char* label;
    ArchiveBrowsePlaces places;
    std::vector<std::string> there;
    const char* start;
};

class ArchiveBrowseStart : public ::testing::TestWithParam<ArchiveStartCase> {};

// The order here is: the typed folder, the system's downloads folder, Downloads in home, then
// home. When the system's downloads folder is home itself ("/h" or "/h/"), it is passed over in
// favour of "/h/Downloads". With an empty home, "/Downloads" is never formed even though it is
// present.
const ArchiveStartCase archive_start_cases[] = {
    {"TypedFolderFirst", {"/h/mods", "/h/Telechargements", "/h"}, {"/h/mods", "/h/Telechargements", "/h"},
     "/h/mods"},
    {"TypedFolderGoneThenDownloads", {"/h/gone", "/h/Telechargements", "/h"}, {"/h/Telechargements", "/h"},
     "/h/Telechargements"},
    {"SystemDownloadsFolder", {"", "/h/Telechargements", "/h"}, {"/h/Telechargements", "/h/Downloads", "/h"},
     "/h/Telechargements"},
    {"SystemNamesNoneThenDownloadsInHome", {"", "/h", "/h"}, {"/h/Downloads", "/h"}, "/h/Downloads"},
    {"SystemNamesHomeWithSeparator", {"", "/h/", "/h"}, {"/h/Downloads", "/h"}, "/h/Downloads"},
    {"SystemFolderGoneThenDownloadsInHome", {"", "/h/Telechargements", "/h"}, {"/h/Downloads", "/h"},
     "/h/Downloads"},
    {"NoDownloadsThenHome", {"", "", "/h"}, {"/h"}, "/h"},
    {"NoHomeNothing", {"", "", ""}, {"/Downloads"}, ""},
};

}  // namespace

TEST_P(GameBrowseStart, IsTheFirstPlaceThere)
{
    EXPECT_EQ(choose_game_browse_start(GetParam().places, folders_at(GetParam().there)), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Places, GameBrowseStart, ::testing::ValuesIn(game_start_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(ArchiveBrowseStart, IsTheFirstPlaceThere)
{
    // The home folder's Downloads is joined with the system's separator.
    const std::string home_downloads = std::string("/h") + path_separator + "Downloads";
    // The table writes "/h/Downloads" with '/'. The expected folder and the present folders are
    // both rewritten with path_separator, so the same rows also hold where the separator is '\\'.
    std::string expected = GetParam().start;
    if (expected == "/h/Downloads")
        expected = home_downloads;
    std::vector<std::string> there = GetParam().there;
    for (std::string& folder : there)
        if (folder == "/h/Downloads")
            folder = home_downloads;
    EXPECT_EQ(choose_archive_browse_start(GetParam().places, folders_at(there)), expected);
}

INSTANTIATE_TEST_SUITE_P(Places, ArchiveBrowseStart, ::testing::ValuesIn(archive_start_cases),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
namespace {

// A home folder of its own, with the user's folders (xdg-user-dir's
// user-dirs.dirs) read from inside it.
class DownloadsOfAHome : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME is saved before it is pointed into the temporary home. The .config folder is
    // created so tests can write user-dirs.dirs there.
    void SetUp() override
    {
        home_ = make_temp_folder();
        if (const char* value = std::getenv("XDG_CONFIG_HOME"))
            saved_config_ = value, had_config_ = true;
        set_environment("XDG_CONFIG_HOME", home_ + "/.config");
        fs::create_directories(home_ + "/.config");
    }
    // The variable is restored, or unset if it was absent, before the temporary home is removed.
    void TearDown() override
    {
        if (had_config_)
            set_environment("XDG_CONFIG_HOME", saved_config_);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home_);
    }

    std::string home_;
    std::string saved_config_;
    bool had_config_ = false;
};

}  // namespace

TEST_F(DownloadsOfAHome, TheUsersFoldersNameTheDownloadsFolder)
{
    HomeFolderAt at(home_);
    fs::create_directories(home_ + "/Telechargements");
    fs::create_directories(home_ + "/Downloads");
    // The file names Telechargements through $HOME, and it is expected to win over Downloads even
    // though both folders exist.
    write_text_file(home_ + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    EXPECT_EQ(archive_browse_start(""), home_ + "/Telechargements");
    // A typed path's folder comes first.
    EXPECT_EQ(archive_browse_start(home_ + "/Downloads/mod.zip"), home_ + "/Downloads");
    // The "~" is expected to stand for the temporary home.
    EXPECT_EQ(archive_browse_start("~/Downloads/mod.zip"), home_ + "/Downloads");
}

TEST_F(DownloadsOfAHome, WithoutTheUsersFoldersDownloadsInHomeThenHome)
{
    HomeFolderAt at(home_);
    fs::create_directories(home_ + "/Downloads");
    EXPECT_EQ(archive_browse_start(""), home_ + "/Downloads");
    // With Downloads gone and no user-dirs.dirs, the start falls back to home itself.
    fs::remove(home_ + "/Downloads");
    EXPECT_EQ(archive_browse_start(""), home_);
}

TEST_F(DownloadsOfAHome, NewGameStartsInTheSteamLibrarysGames)
{
    HomeFolderAt at(home_);
    // There is no Steam folder yet, so the start is home.
    EXPECT_EQ(game_browse_start(""), home_);
    fs::create_directories(home_ + "/.local/share/Steam/steamapps/common");
    EXPECT_EQ(game_browse_start(""), home_ + "/.local/share/Steam/steamapps/common");
    fs::create_directories(home_ + "/.local/share/Steam/steamapps/common/Game");
    // A picked game folder that exists comes before the library.
    EXPECT_EQ(game_browse_start(home_ + "/.local/share/Steam/steamapps/common/Game"),
              home_ + "/.local/share/Steam/steamapps/common/Game");
}

// New Game's Browse hands the dialog (a stand-in zenity first on PATH) the
// Steam library's games folder, not the program's own folder.
TEST_F(DownloadsOfAHome, NewGamesBrowseOpensTheSteamLibrarysGames)
{
    HomeFolderAt at(home_);
    fs::create_directories(home_ + "/.local/share/Steam/steamapps/common");
    fs::create_directories(home_ + "/bin");
    // The script appends each argument on its own line to args.txt, so a whole argument can be
    // matched by its trailing "\n".
    write_text_file(home_ + "/bin/zenity",
                    "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + home_ + "/args.txt'; done\n");
    // owner_all includes execute, so the script can be run from PATH.
    fs::permissions(home_ + "/bin/zenity", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    set_environment("PATH", home_ + "/bin:" + saved_path);
    // The wizard is cleared so no game picked by an earlier test sets the start.
    clear_new_game_wizard();
    browse_for_game_executable();
    // PATH is restored before the checks, whatever they find.
    set_environment("PATH", saved_path);
    const std::string given = read_text_file(home_ + "/args.txt");
    // The expected argument is the library folder ending with '/', followed by the newline the
    // script wrote.
    EXPECT_NE(given.find("--filename=" + home_ + "/.local/share/Steam/steamapps/common/\n"), std::string::npos)
        << given;
}
#endif
