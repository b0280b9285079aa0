/*
 * Loads a game's record from its file in the data directory into the shared selection. Both entry
 * points, load_picked_game from the menu and load_default_game at startup, go through
 * install_game. install_game checks the name, reads into a scratch Selection, and swaps it in only
 * when every read succeeded, so a failed load leaves the previous game loaded. load_default_game
 * also rewrites the default_game setting when the named game is invalid or gone, and it loads the
 * current pack after a successful install.
 */
#include "games/game_loading.h"

#include <exception>
#include <utility>

#include "common/format_text.h"
#include "games/packs.h"
#include "modset/windows_names.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "storage/settings.h"

namespace {

// Reads game `name`'s file and folder into `record`. Returns false after
// logging when the file cannot be read or lacks a key; a folder that cannot
// be listed raises filesystem_error.
bool read_game_record(const std::string& name, Selection& record)
{
    std::string file = game_file_path(name);
    if (file.empty()) {
        log_error(format_text("Game %s not loaded! Unable to find its folder: %s.", name.c_str(),
                              no_data_directory));
        return false;
    }
    const IniFileHandle store{read_ini_file(file)};
    if (store == nullptr) {
        log_error(format_text("Game %s not loaded! Unable to read \"%s\".", name.c_str(), path_for_line(file).c_str()));
        return false;
    }
    const char* path = store->value("game", "path");
    const char* cwd = store->value("game", "cwd");
    // Path and CWD are both required. When both are missing, the log names Path, because it is
    // tested first.
    if (path == nullptr || cwd == nullptr) {
        log_error(format_text("Game %s not loaded! \"%s\" has no %s.", name.c_str(), path_for_line(file).c_str(),
                              path == nullptr ? "Path" : "CWD"));
        return false;
    }
    record.game_path = path;
    record.cwd = cwd;
    const char* app_id = store->value("game", game_file_app_id_key);
    // A missing app id is not an error; it is stored as an empty string.
    record.steam_app_id = app_id != nullptr ? app_id : "";
    // This call can raise. install_game catches it, and because record is a scratch copy, the
    // half-filled fields never reach selection.
    record.packs = list_directories(game_folder_path(name), "");
    record.game_name = name;
    return true;
}

// Replaces `selection` with game `name`'s record; on any failure logs it and
// leaves `selection` as it was.
bool install_game(const std::string& name)
{
    if (!is_plain_folder_name(name)) {
        log_error(format_text("Game \"%s\" not loaded! Its name is not a plain folder name.", name.c_str()));
        return false;
    }
    Selection record;
    try {
        if (!read_game_record(name, record))
            return false;
    } catch (const std::exception& error) {
        log_error(format_text("Game %s not loaded! %s", name.c_str(), error.what()));
        return false;
    }
    // Swapped in only after every check and read has passed.
    selection = std::move(record);
    show_mod_windows = false;  // they showed the previous game's mods
    return true;
}

}  // namespace

int pack_count()
{
    // The folder count minus one: with 4 listed folders it reports 3, and with none it reports -1.
    return static_cast<int>(selection.packs.size()) - 1;
}

void list_loaded_game_packs()
{
    // With no loaded game or no data directory, packs is left unchanged. A listing failure also
    // keeps the old list.
    if (selection.game_name.empty())
        return;
    const std::string folder = game_folder_path(selection.game_name);
    if (folder.empty())
        return;
    try {
        selection.packs = list_directories(folder, "");
    } catch (const std::exception& error) {
        log_error(format_text("Unable to list the packs of %s: %s", selection.game_name.c_str(), error.what()));
    }
}

bool load_picked_game(const std::string& name)
{
    if (!install_game(name))
        return false;
    log_info(format_text("%s (%i packs) loaded!", selection.game_name.c_str(), pack_count()));
    return true;
}

void load_default_game(const std::string& name)
{
    // A name that is no plain folder name could point outside the mods folder.
    if (!is_plain_folder_name(name)) {
        log_error(format_text("Default game %s not loaded! Its name is not a plain folder name. "
                              "Resetting default game.",
                              name.c_str()));
        // Resetting here stops the same bad name from being tried again on every start.
        write_default_game(" ");
        return;
    }
    // Without a data directory nothing says the game is gone: keep the setting.
    if (game_file_path(name).empty()) {
        log_error(format_text("Default game %s not loaded! Unable to find its folder: %s.", name.c_str(),
                              no_data_directory));
        return;
    }
    bool found = false;
    // A failure to check existence is logged and leaves the setting alone, because it does not
    // show the game is gone. Only a clean "not found" resets the setting.
    try {
        found = path_exists(game_file_path(name));
    } catch (const std::exception& error) {
        log_error(format_text("Default game %s not loaded! %s", name.c_str(), error.what()));
        return;
    }
    if (!found) {
        log_error(format_text("Default game %s not loaded! Unable to find path. Resetting default game.",
                              name.c_str()));
        write_default_game(" ");
        return;
    }
    // load_current_pack runs only after a successful install, so it works on the new selection.
    // load_picked_game does not call it.
    if (install_game(name)) {
        log_info(format_text("Default game %s (%i packs) loaded!", selection.game_name.c_str(), pack_count()));
        load_current_pack();
    }
}
