/*
 * Tests the two actions on the loaded game, deleting it and making it the default, against a
 * temporary data directory with real game folders and a real settings file. Each test builds
 * folders on disk, loads settings and a game through the loading code, then calls an action. It
 * then checks the disk, the settings text, the global selection, the game list, the mod-window
 * flag and the console lines together. Deletion must clear every selection field and remove only
 * the deleted game's folders. With no game loaded, neither action may change anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/game_actions.h"
#include "games/game_loading.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace {

// Two registered games, G loaded with its pack P chosen and the mod windows up.
class LoadedGame : public TempDataDir {
protected:
    void SetUp() override
    {
        // The temporary data directory must exist before any game folder is made under it.
        TempDataDir::SetUp();
        // G gets a pack P that holds a folder of its own, so the trash check can see nested
        // content kept whole; H exists to show that deletion spares other games.
        make_game_folder("G", {"_global", "P", "P" + std::string(1, path_separator) + "mod"});
        make_game_folder("H");
        // Loaded after the folders exist and before a game is picked; it leaves a settings file at
        // settings_path, which the default-game tests read back or remove.
        load_settings();
        ASSERT_TRUE(load_picked_game("G"));
        selection.pack_name = "P";
        show_mod_windows = true;
        // Loading logs its own info line; clearing it here leaves only what the action under test
        // prints.
        console_lines.clear();
    }
};

}  // namespace

TEST_F(LoadedGame, DeleteRemovesTheFolderAndEmptiesTheSelection)
{
    // Both games get an order file for pack P, so the test can tell that only G's order folder is
    // removed.
    for (const char* game : {"G", "H"}) {
        std::filesystem::create_directories(order_folder(game));
        write_text_file(order_file_path(game, "P"), "+mod\n");
    }

    delete_loaded_game();

    EXPECT_FALSE(std::filesystem::exists(mods_folder() + "G"));
    EXPECT_FALSE(std::filesystem::exists(order_folder("G"))) << "its order files go with it";
    EXPECT_TRUE(std::filesystem::exists(order_file_path("H", "P")));
#ifndef _WIN32
    // In the trash, whole, where a slip of the mouse can be undone.
    EXPECT_TRUE(std::filesystem::exists(trashed("G/config.ini")));
    // A directory check, not only existence: the nested pack folder must arrive in the trash as a
    // folder.
    EXPECT_TRUE(std::filesystem::is_directory(trashed("G/P/mod")));
#endif
    EXPECT_TRUE(std::filesystem::exists(mods_folder() + "H"));
    EXPECT_EQ(game_list, std::vector<std::string>{"H"});
    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_TRUE(selection.game_path.empty());
    EXPECT_TRUE(selection.cwd.empty());
    EXPECT_TRUE(selection.pack_name.empty());
    EXPECT_TRUE(selection.packs.empty());
    // With no game left to show, the mod windows are closed.
    EXPECT_FALSE(show_mod_windows);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Deleted game G: it went to " +
                                                       std::string(platform_trash_name) + "."}))
        << "one line saying where it went";
}

TEST_F(LoadedGame, DeleteOfAFolderAlreadyGoneStillUnloadsTheGame)
{
    // The folder is gone before deletion, so nothing is moved and no line is logged, yet the game
    // is still unloaded and dropped from the list.
    std::filesystem::remove_all(mods_folder() + "G");

    delete_loaded_game();

    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_EQ(game_list, std::vector<std::string>{"H"});
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(LoadedGame, DeleteLeavesTheDefaultGameSetting)
{
    // The default is written first, and deletion leaves default_game naming G rather than clearing
    // it.
    make_loaded_game_default();

    delete_loaded_game();

    // The next start reports the missing game and resets the setting.
    EXPECT_EQ(read_text_file(settings_path), settings_text_with_default("G"));
}

TEST_F(LoadedGame, MadeDefaultItLoadsAtTheNextStart)
{
    make_loaded_game_default();
    EXPECT_EQ(read_text_file(settings_path), settings_text_with_default("G"));
    EXPECT_TRUE(console_lines.empty());

    // Clearing the selection and loading settings again acts as a fresh start: the default G loads
    // with 1 pack, the top folders _global and P less one.
    reset_selection_state();
    load_settings();

    EXPECT_EQ(selection.game_name, "G");
    EXPECT_EQ(console_lines, std::vector<std::string>{"[ INFO ] Default game G (1 packs) loaded!"});
}

TEST_F(LoadedGame, TheLastGameMadeDefaultWins)
{
    make_loaded_game_default();
    ASSERT_TRUE(load_picked_game("H"));
    // Each call rewrites the same key, so after G and then H only H remains.
    make_loaded_game_default();

    EXPECT_EQ(read_text_file(settings_path), settings_text_with_default("H"));
}

TEST_F(LoadedGame, MakingDefaultWithoutASettingsFileWritesNone)
{
    std::filesystem::remove(settings_path);

    // Without a settings file the action logs one error line and creates no file.
    make_loaded_game_default();

    EXPECT_FALSE(std::filesystem::exists(settings_path));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
}

using NoGameLoaded = TempDataDir;

// A game folder exists but none is loaded, so both actions must leave settings, folders, list and
// console as they were.
TEST_F(NoGameLoaded, GameActionsChangeNothing)
{
    make_game_folder("G");
    load_settings();
    const std::string settings = read_text_file(settings_path);

    make_loaded_game_default();
    delete_loaded_game();

    EXPECT_EQ(read_text_file(settings_path), settings);
    EXPECT_TRUE(std::filesystem::exists(mods_folder() + "G"));
    EXPECT_EQ(game_list, std::vector<std::string>{"G"});
    EXPECT_TRUE(console_lines.empty());
}
