/*
 * Tests loading a picked game and the default game from a temporary data directory. Success fills
 * the global selection and logs the pack count. Each failure logs one error line and leaves the
 * previously loaded game and its pack in place. Unsafe default names are also reset in the
 * settings file, while a default whose game file only lacks a key stays written. Names carrying
 * line breaks or terminal escapes must still print one line each, with nothing forged on standard
 * output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/game_loading.h"
#include "games/selection.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "games/packs.h"
#include "support/printed_lines.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace {

class GameLoading : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        // The mods folder exists but is empty before load_settings, so each test adds only the
        // game folders it needs.
        std::filesystem::create_directories(mods_folder());
        load_settings();
    }

    // A loaded game with a chosen pack, to see that failures leave it alone.
    void load_previous_game()
    {
        // Previous has one pack P beside _global; clearing the console leaves only the line from
        // the step under test.
        make_game_folder("Previous", {"_global", "P"});
        ASSERT_TRUE(load_picked_game("Previous"));
        selection.pack_name = "P";
        console_lines.clear();
    }

    void expect_previous_game_still_loaded()
    {
        // Both the game name and the pack still in place show that a failed load changed no part
        // of the selection.
        EXPECT_EQ(selection.game_name, "Previous");
        EXPECT_EQ(selection.pack_name, "P");
    }
};

}  // namespace

struct PackCountCase {
    const char* label;
    std::vector<std::string> folders;
    // The folder count less one, whether or not _global is among them: A and B give 1, and no
    // folders give -1.
    int expected;
};

class PackCount : public GameLoading, public ::testing::WithParamInterface<PackCountCase> {};

TEST_P(PackCount, IsTheFolderCountLessOne)
{
    make_game_folder("G", GetParam().folders, game_file_text("C:/G/g.exe", "C:/G/"));

    ASSERT_TRUE(load_picked_game("G"));

    EXPECT_EQ(pack_count(), GetParam().expected);
    EXPECT_EQ(console_lines,
              std::vector<std::string>{"[ INFO ] G (" + std::to_string(GetParam().expected) + " packs) loaded!"});
    EXPECT_EQ(selection.game_path, "C:/G/g.exe");
    EXPECT_EQ(selection.cwd, "C:/G/");
    // selection.packs lists every folder, _global included, so it holds one more than the count.
    EXPECT_EQ(selection.packs.size(), GetParam().folders.size());
}

INSTANTIATE_TEST_SUITE_P(Games, PackCount,
                         ::testing::Values(PackCountCase{"NewGame", {"_global"}, 0},
                                           PackCountCase{"ThreePacks", {"_global", "A", "B", "C"}, 3},
                                           PackCountCase{"NoGlobalFolder", {"A", "B"}, 1},
                                           PackCountCase{"NoFolders", {}, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(GameLoading, ReloadDropsThePackAndListsTheFolderAgain)
{
    load_previous_game();
    // Added after the first load, it shows on reload: _global, P and Added give 3 packs. Meanwhile
    // the chosen pack is cleared and the mod windows close.
    std::filesystem::create_directories(mods_folder() + "Previous" + path_separator + "Added");
    show_mod_windows = true;

    ASSERT_TRUE(load_picked_game("Previous"));

    EXPECT_TRUE(selection.pack_name.empty());
    EXPECT_EQ(selection.packs.size(), 3u);
    EXPECT_FALSE(show_mod_windows);
}

// A picked game that cannot be loaded: an error line, the selection as before.
struct UnusableGameCase {
    const char* label;
    const char* name;
    // An empty text makes the folder with no game file.
    const char* game_file;  // null: the folder is not made at all
};

class UnusableGame : public GameLoading, public ::testing::WithParamInterface<UnusableGameCase> {};

TEST_P(UnusableGame, IsReportedAndLeavesTheSelection)
{
    load_previous_game();
    if (GetParam().game_file != nullptr)
        make_game_folder(GetParam().name, {"_global"}, GetParam().game_file);
    show_mod_windows = true;

    EXPECT_FALSE(load_picked_game(GetParam().name));

    expect_previous_game_still_loaded();
    // The mod windows stay open too, so a failure does not reach the window state.
    EXPECT_TRUE(show_mod_windows);
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
}

// Path and CWD must both be under [game]. Names that are . or .., empty, or that hold a separator
// are refused as game names.
INSTANTIATE_TEST_SUITE_P(
    Games, UnusableGame,
    ::testing::Values(UnusableGameCase{"FolderGone", "Gone", nullptr},
                      UnusableGameCase{"NoGameFile", "Bare", ""},
                      UnusableGameCase{"NoPath", "NoPath", "[game]\nCWD = \"C:/\"\n"},
                      UnusableGameCase{"NoCwd", "NoCwd", "[game]\nPath = \"C:/g.exe\"\n"},
                      UnusableGameCase{"KeysInOtherSection", "Other", "[other]\nPath = \"a\"\nCWD = \"b\"\n"},
                      // The settings file lies one folder up: never read as a game.
                      UnusableGameCase{"ParentFolder", "..", nullptr},
                      UnusableGameCase{"ThisFolder", ".", nullptr},
                      UnusableGameCase{"EmptyName", "", nullptr},
                      UnusableGameCase{"NestedPath", "Previous/P", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(GameLoading, GameFileKeysAreFoundInAnyCase)
{
    // Section and key names match whatever their letter case, while the values are kept as
    // written.
    make_game_folder("G", {"_global"}, "[GAME]\npath = \"p\"\ncwd = \"c\"\n");

    ASSERT_TRUE(load_picked_game("G"));

    EXPECT_EQ(selection.game_path, "p");
    EXPECT_EQ(selection.cwd, "c");
}

TEST_F(GameLoading, DefaultGameWithAMissingKeyIsReportedButKept)
{
    load_previous_game();
    make_game_folder("Broken", {"_global"}, "[game]\nPath = \"C:/g.exe\"\n");
    // The missing CWD makes the load fail, but the settings keep Broken as the default, unlike the
    // unsafe names below.
    ASSERT_TRUE(write_default_game("Broken"));

    load_default_game("Broken");

    expect_previous_game_still_loaded();
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
    EXPECT_EQ(read_text_file(settings_path), settings_text_with_default("Broken"));
}

// A default game name that must not be used: an error line and the reset.
class UnsafeDefaultGame : public GameLoading, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeDefaultGame, IsRefusedAndReset)
{
    load_previous_game();
    ASSERT_TRUE(write_default_game(GetParam()));

    load_default_game(GetParam());

    expect_previous_game_still_loaded();
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] Default game " + std::string(GetParam()) + " not loaded!", 0), 0u);
    // The settings go back to the first-start text, with default_game blank again.
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
}

// A name of two spaces is refused along with the ones that reach out of the mods folder.
INSTANTIATE_TEST_SUITE_P(Games, UnsafeDefaultGame, ::testing::Values("..", ".", "Previous/P", "../..", "  "));

TEST_F(GameLoading, DefaultGameLoadsAndLogsItsPackCount)
{
    // A and B beside _global give 2 packs.
    make_game_folder("Demo", {"_global", "A", "B"});

    load_default_game("Demo");

    EXPECT_EQ(selection.game_name, "Demo");
    EXPECT_EQ(console_lines, std::vector<std::string>{"[ INFO ] Default game Demo (2 packs) loaded!"});
}

namespace {

// Game and pack names with line breaks and terminal escapes, from the data
// directory's folders and from the settings file, print one line each.
struct ForgedNameCase {
    const char* label;
    void (*load)(const std::string& name);
    // Without the folder, the load fails and logs that failure instead.
    bool folder;  // the game's folder exists (names Windows cannot hold aside)
};

class ForgedGameName : public GameLoading, public ::testing::WithParamInterface<ForgedNameCase> {};

TEST_P(ForgedGameName, PrintsOneLineEach)
{
    const std::string name = forging_name();
#ifdef _WIN32
    if (GetParam().folder)
        GTEST_SKIP() << "Windows allows no control characters in a folder's name";
#endif
    // Only then do a folder and a pack of that name exist.
    if (GetParam().folder)
        make_game_folder(name, {"_global", name});
    console_lines.clear();
    // Standard output is captured so it can be checked as well as console_lines.
    testing::internal::CaptureStdout();
    GetParam().load(name);
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(console_lines.empty());
    expect_one_line_each(console_lines);
    expect_no_forged_output(written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ForgedGameName,
    ::testing::Values(
        ForgedNameCase{"PickedGame", [](const std::string& name) { load_picked_game(name); }, true},
        ForgedNameCase{"PickedGameWithoutFolder", [](const std::string& name) { load_picked_game(name); }, false},
        ForgedNameCase{"DefaultGame", [](const std::string& name) { load_default_game(name); },
                       false},
        ForgedNameCase{"PickedPack",
                       [](const std::string& name) {
                           load_picked_game(name);
                           // The pack is picked by the same name, so the pack's line is checked
                           // along with the game's.
                           pick_pack(name);
                       },
                       true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
