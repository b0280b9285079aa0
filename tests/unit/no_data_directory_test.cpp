// Without a data directory every path of its layout is empty, never relative:
// a relative one named the working directory's own "mods", where the actions
// then loaded, created and deleted. Each action refuses with one line instead.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/game_actions.h"
#include "games/game_loading.h"
#include "games/new_game.h"
#include "games/packs.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "storage/data_directory.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// SDL cannot create its folder below a file: no data directory. The working
// directory holds a tree shaped like one, for relative paths to hit.
class WithoutDataDirectory : public TempDataDir {
protected:
    // The order matters: XDG_DATA_HOME is pointed at a regular file before refresh_settings_path
    // runs, so the layout is worked out again while the data location cannot be made. The working
    // directory is changed last, after every file has been written through an absolute path below
    // root().
    void SetUp() override
    {
        TempDataDir::SetUp();
        write_text_file(root() + "/blocker", "x");
        set_environment("XDG_DATA_HOME", root() + "/blocker");
        refresh_settings_path();
        work_ = root() + "/work";
        // The tree mirrors a data directory with the game Demo, its _global folder and the pack
        // Extra holding mod.ini. A relative path such as "mods/Demo/Extra/mod.ini" would resolve
        // to a real file here, so any action that fell back to relative paths would load, create
        // or delete something the snapshot can see.
        fs::create_directories(work_ + "/mods/Demo/_global");
        fs::create_directories(work_ + "/mods/Demo/Extra");
        write_text_file(work_ + "/mods/Demo/config.ini", "[game]\nPath = \"/g/x\"\nCWD = \"/g/\"\n");
        write_text_file(work_ + "/mods/Demo/Extra/mod.ini", "x");
        // The new-game action types the relative name "game.exe", which exists only because of
        // this file in the working directory.
        write_text_file(work_ + "/game.exe", "MZ");
        fs::current_path(work_);
    }

    // Every path below the working directory.
    std::vector<std::string> tree() const
    {
        // Every entry is listed, folders included, so a created folder or a removed file changes
        // the result.
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(work_))
            paths.push_back(entry.path().string());
        // The iteration order is not fixed by the file system, so the list is sorted and two
        // snapshots of the same tree compare equal.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string work_;
};

TEST_F(WithoutDataDirectory, EveryPathOfTheLayoutIsEmpty)
{
    // This is an ASSERT because a real data directory found here would make every later check
    // meaningless and let the actions touch it.
    ASSERT_EQ(data_directory(), "");
    const std::vector<std::string> paths = {
        settings_file_path(),
        mods_directory(),
        game_folder_path("Demo"),
        game_file_path("Demo"),
        mod_set_folder("Demo", global_folder_name),
        game_folder_slashed("Demo"),
        mod_set_folder_slashed("Demo", "Extra"),
        mod_set_entry_path("Demo", "Extra", "mod.ini"),
        fonts_directory(),
        font_file_path("NotoSans-Regular.ttf"),
        overwrite_directory(),
        overwrite_path("Demo", ""),
        overwrite_path("Demo", "Extra"),
        logs_directory(),
    };
    // Each path is compared with the empty string, so a relative fallback such as "mods/Demo"
    // fails here as well.
    for (const std::string& path : paths)
        EXPECT_EQ(path, "");
}

// The label names the action in failure messages; act runs it against the shared globals.
struct RefusedAction {
    const char* label;
    std::function<void()> act;
};

TEST_F(WithoutDataDirectory, ActionsRefuseAndLeaveTheWorkingDirectoryAlone)
{
    // The selection's game_name is "Demo" and its pack_name is "Extra", the same names as the tree
    // in the working directory; the loop checks these two fields after every action.
    const Selection loaded{"Demo", "/g/x", "/g/", "Extra", {"_global", "Extra"}, ""};
    const std::vector<RefusedAction> actions = {
        {"load a game", [] { load_picked_game("Demo"); }},
        {"load the default game", [] { load_default_game("Demo"); }},
        {"new game",
         [] {
             // The name buffers are filled with strcpy, so the literals must be shorter than those
             // buffers.
             std::strcpy(new_game_name, "Fresh");
             std::strcpy(new_game_path, "game.exe");
             finish_new_game();
         }},
        {"new pack",
         [] {
             std::strcpy(new_pack_name, "Night");
             finish_new_pack();
         }},
        {"delete the pack", [] { delete_chosen_pack(); }},
        {"delete a mod",
         [] {
             // A single file entry at index 0 names mod.ini, which exists below the working
             // directory's "mods/Demo/Extra".
             pack_mods = {{ModEntryKind::file, "mod.ini"}};
             delete_mod_entry(ModScope::pack, 0);
         }},
        {"list the mods", [] { rebuild_mod_lists(); }},
        {"delete the game", [] { delete_loaded_game(); }},
    };
    // The snapshot is taken once, and every action is compared against it, so the failure's label
    // names the action that created or deleted something.
    const std::vector<std::string> before = tree();
    for (const RefusedAction& action : actions) {
        // The selection is restored before each action, so an action that cleared it cannot make
        // the next one look refused.
        selection = loaded;
        // The log is emptied here so that console_lines.back() is a line written by this action.
        reset_log();
        action.act();
        EXPECT_EQ(tree(), before) << action.label;
        EXPECT_EQ(selection.game_name, "Demo") << action.label;
        EXPECT_EQ(selection.pack_name, "Extra") << action.label;
        // An ASSERT ends the whole test, because calling back() on an empty vector is undefined;
        // the actions after this one are then not run.
        ASSERT_FALSE(console_lines.empty()) << action.label;
        EXPECT_NE(console_lines.back().find("there is no data directory"), std::string::npos)
            << action.label << ": " << console_lines.back();
    }
}

}  // namespace
#endif
