/*
 * Builds a throwaway home in which Steam has left libraries in several states, then checks what
 * find_steam_games makes of the Steam folders the platform names there. The SteamHome fixture
 * writes every manifest and library list in SetUp through game and write. On POSIX, steam_folders
 * points HOME at that home only for the platform_steam_folders call. Each test hands those folders
 * to find_steam_games, which fills a list of games and a list of problem lines. The Proton test
 * passes those games on to proton_profile_folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/steam_library.h"
#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace {

// The platform's separator as a string, so the built paths match the ones the code under test
// returns.
const std::string sep(1, path_separator);

// Minimal appmanifest text with appid, Universe, name and installdir, each key and value quoted
// and tab-separated.
std::string manifest(const std::string& app_id, const std::string& name, const std::string& install)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + app_id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + name +
           "\"\n\t\"installdir\"\t\t\"" + install + "\"\n}\n";
}

// Backslashes as Steam writes them in its files.
std::string vdf_escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        // Each backslash is written twice and every other character once, so "C:\Steam" becomes
        // "C:\\Steam", while a POSIX path passes unchanged.
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A home as Steam leaves it: the native Steam with a second library on
// another disk and one on a drive that is unplugged, ~/.steam/steam a link
// to the native Steam, the Flatpak's Steam with a damaged library list.
class SteamHome : public TempDataDir {
protected:
    void SetUp() override
    {
        // The base fixture runs first, because root() names its folder.
        TempDataDir::SetUp();
        home = root() + sep + "home";
        native = home + sep + ".local" + sep + "share" + sep + "Steam";
        flatpak = home + sep + ".var" + sep + "app" + sep + "com.valvesoftware.Steam" + sep + ".local" + sep +
                  "share" + sep + "Steam";
        second = root() + sep + "disk two" + sep + "SteamLibrary";
        // Named in the native library list but never created, so reading it finds nothing; the
        // tests expect it to add no game and no problem line.
        const std::string unplugged = root() + sep + "unplugged" + sep + "SteamLibrary";

        game(native, "70", "Half-Life", "Half-Life", true);
        game(native, "400", "Portal", "Portal", false);  // uninstalled: its folder is gone
        write(native + sep + "steamapps" + sep + "appmanifest_999.acf", "\"AppState\"\n{\n\t\"appid\" \"999");
        // Lists three libraries: native itself, second, and the unplugged one.
        write(native + sep + "steamapps" + sep + "libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_escaped(native) +
                  "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_escaped(second) + "\"\n\t}\n\t\"2\"\n\t{\n"
                  "\t\t\"path\"\t\t\"" + vdf_escaped(unplugged) + "\"\n\t}\n}\n");
        game(second, "489830", "The Elder Scrolls V: Skyrim Special Edition", "Skyrim Special Edition", true);
        game(second, "70", "Half-Life", "Half-Life", true);  // a second copy: listed once
        // Has no "name" key, which gives the "it has no name" problem.
        write(second + sep + "steamapps" + sep + "appmanifest_1.acf",
              "\"AppState\" { \"appid\" \"1\" \"installdir\" \"Nameless\" }");
        // An installdir of ".." would leave the library; it becomes the "not a folder name"
        // problem.
        write(second + sep + "steamapps" + sep + "appmanifest_2.acf", manifest("2", "Escape", ".."));
        // A file that is not named appmanifest_*.acf gives no problem line.
        write(second + sep + "steamapps" + sep + "notes.txt", "not a manifest");
        game(flatpak, "220", "Half-Life 2", "Half-Life 2", true);
        write(flatpak + sep + "steamapps" + sep + "libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n");
    }

    // The manifest is always written, but the common/<install> folder only when installed, so an
    // uninstalled game has a manifest and no folder.
    void game(const std::string& library, const std::string& app_id, const std::string& name,
              const std::string& install, bool installed)
    {
        const std::string apps = library + sep + "steamapps";
        write(apps + sep + "appmanifest_" + app_id + ".acf", manifest(app_id, name, install));
        if (installed)
            std::filesystem::create_directories(apps + sep + "common" + sep + install);
    }

    void write(const std::string& path, const std::string& text)
    {
        // Makes every missing parent folder, so a nested path such as steamapps/appmanifest_70.acf
        // can be written into a fresh library.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_text_file(path, text);
    }

    // The home's Steam folders as the platform names them.
    std::vector<std::string> steam_folders()
    {
#ifdef _WIN32
        // On Windows the three folders are passed as they are; the .steam/steam path is never made
        // here.
        return {native, home + sep + ".steam" + sep + "steam", flatpak};
#else
        std::filesystem::create_directories(home + sep + ".steam");
        // The link makes ~/.steam/steam reach the native Steam a second time, and the tests still
        // expect each of its games once.
        std::filesystem::create_directory_symlink(native, home + sep + ".steam" + sep + "steam");
        // platform_steam_folders looks under HOME, so HOME names the fake home only for this call,
        // then takes back the value saved when the fixture was built.
        set_environment("HOME", home);
        std::vector<std::string> folders = platform_steam_folders();
        set_environment("HOME", saved_home);
        return folders;
#endif
    }

    // Read when the fixture is constructed, before SetUp or steam_folders changes HOME.
    const char* home_variable = std::getenv("HOME");
    const std::string saved_home = home_variable != nullptr ? home_variable : "";
    std::string home, native, flatpak, second;
};

// Browse for a folder of a game under Proton starts in its prefix: the
// compatdata of the library that holds the game.
TEST_F(SteamHome, TheProtonProfileIsInTheLibraryOfTheGame)
{
    // The prefix lives in compatdata/<app id>/pfx of the library that holds the game, here second
    // for 489830.
    const std::string profile = second + sep + "steamapps" + sep + "compatdata" + sep + "489830" + sep + "pfx" + sep +
                                "drive_c" + sep + "users" + sep + "steamuser";
    std::filesystem::create_directories(profile);
    // Half-Life's prefix in the other library is not its own.
    std::filesystem::create_directories(second + sep + "steamapps" + sep + "compatdata" + sep + "70" + sep + "pfx");
    std::vector<std::string> problems;
    const std::vector<SteamGame> games = find_steam_games(steam_folders(), problems);

    // Only 489830 has its own pfx under its own library, so only it yields a profile.
    EXPECT_EQ(proton_profile_folder("489830", games), profile);
    EXPECT_EQ(proton_profile_folder("70", games), "") << "a game without a prefix of its own";
    EXPECT_EQ(proton_profile_folder("220", games), "") << "a native game";
    EXPECT_EQ(proton_profile_folder("12345", games), "") << "a game not installed";
    EXPECT_EQ(proton_profile_folder("", games), "");
}

}  // namespace

// Half-Life is installed twice, Portal is uninstalled, and four manifests are damaged, so three
// games and four problem lines are expected.
TEST_F(SteamHome, FindsTheGamesOfEveryLibraryOnceAndSaysWhatIsDamaged)
{
    std::vector<std::string> problems;
    const std::vector<SteamGame> games = find_steam_games(steam_folders(), problems);

    const std::string common = sep + "steamapps" + sep + "common" + sep;
    // The expected order runs by app id as a number (70, 220, 489830); as strings, "70" would sort
    // last.
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].app_id, "70");
    EXPECT_EQ(games[0].name, "Half-Life");
    // Half-Life is reported from the native library, not from its second copy.
    EXPECT_EQ(games[0].folder, native + common + "Half-Life");
    EXPECT_EQ(games[1].app_id, "220");
    EXPECT_EQ(games[1].folder, flatpak + common + "Half-Life 2");
    EXPECT_EQ(games[2].app_id, "489830");
    EXPECT_EQ(games[2].name, "The Elder Scrolls V: Skyrim Special Edition");
    EXPECT_EQ(games[2].folder, second + common + "Skyrim Special Edition");

    const std::string apps = sep + "steamapps" + sep;
    // Portal's missing folder, notes.txt and the unplugged library give no line here; each damaged
    // file gives one, naming its full path.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "The Steam file \"" + flatpak + apps + "libraryfolders.vdf\" was not read: line 4: the key "
                  "\"0\" has no value.",
                  "The Steam file \"" + native + apps + "appmanifest_999.acf\" was not read: line 3: a quoted "
                  "text is not closed.",
                  "The Steam file \"" + second + apps + "appmanifest_1.acf\" was not read: it has no name.",
                  "The Steam file \"" + second + apps + "appmanifest_2.acf\" was not read: its installdir is "
                  "not a folder name."}));
}

TEST_F(SteamHome, NoSteamFolderGivesNoGamesAndNoLine)
{
    std::vector<std::string> problems;
    // Neither a folder that does not exist nor an empty name gives a game or a problem.
    EXPECT_TRUE(find_steam_games({root() + sep + "nowhere", ""}, problems).empty());
    EXPECT_TRUE(problems.empty());
}
