#include "games/new_game.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "games/browse_start.h"
#include "games/game_loading.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "storage/typed_path.h"

bool show_new_game_steam_games = false;
const ProgramRecord show_new_game_steam_games_record{"selection", show_new_game_steam_games};
std::vector<SteamGame> new_game_steam_games;
const ProgramRecord new_game_steam_games_record{"selection", new_game_steam_games};

namespace {

const std::string separator(1, path_separator);

// True when game `name`'s folder holds a game file that loads: a regular file
// with both keys. A folder without one (left by a kill during New Game, say)
// can be neither loaded nor deleted, so New Game may write it anew.
bool game_file_usable(const std::string& name)
{
    const IniFileHandle store{read_ini_file(game_file_path(name))};
    return store != nullptr && store->value("game", "path") != nullptr && store->value("game", "cwd") != nullptr;
}

// The checks of Finish, in order; logs the first failure.
bool new_game_fields_valid(const std::string& name, const std::string& path, const std::string& folder)
{
    if (name.empty()) {
        log_error("Game Name invalid. Did you insert a game name?");
        return false;
    }
    if (!game_path_valid(path))
        return false;
    // The name becomes a folder under mods: it must not reach anywhere else.
    if (!is_plain_folder_name(name)) {
        log_error(format_text("Game Name \"%s\" invalid. It cannot be used as a folder name.", name.c_str()));
        return false;
    }
    // The interface would show such a name cut short at the "##".
    if (name.find("##") != std::string::npos) {
        log_error(format_text("Game Name \"%s\" invalid. It cannot hold \"##\".", name.c_str()));
        return false;
    }
    // Without a data directory the folder would be made in the working one.
    if (folder.empty()) {
        log_error(format_text("Unable to create game %s: %s.", name.c_str(), no_data_directory));
        return false;
    }
    if (path_exists(folder) && game_file_usable(name)) {
        std::string mods_folder = mods_directory();
        log_error(format_text("\"%s\" already exists at \"%s\"!", name.c_str(), path_for_line(mods_folder).c_str()));
        return false;
    }
    return true;
}

// The game file: the section "game" with Path, then CWD, then the Steam app
// id when there is one, each value kept byte for byte (written quoted, so
// trailing blanks survive).
IniFileHandle game_file_store(const std::string& path, const std::string& cwd, const std::string& app_id)
{
    IniFileHandle store{IniFile::from_text(nullptr, 0)};
    // A key is put first in its section: the last key goes in first.
    if (store == nullptr || (!app_id.empty() && !store->put("game", game_file_app_id_key, app_id.c_str())))
        return nullptr;
    if (store->put("game", "CWD", cwd.c_str()) && store->put("game", "Path", path.c_str()))
        return store;
    return nullptr;
}

// Creates the game folder with _global (or completes a folder left without a
// usable game file) and writes its game file. Raises filesystem_error when a
// folder cannot be made; false (logged) when the game file cannot be written.
bool create_game_folder(const std::string& name, const std::string& folder, const std::string& path,
                        const std::string& cwd, const std::string& app_id)
{
    make_directories(mod_set_folder(name, global_folder_name));
    log_info(format_text("\"%s\" created at \"%s\"", name.c_str(), path_for_line(folder).c_str()));
    const std::string file = game_file_path(name);
    const IniFileHandle store = game_file_store(path, cwd, app_id);
    std::string reason = "out of memory";
    const bool written = store != nullptr && write_ini_file(*store, file, reason);
    if (!written)
        log_error(format_text("Unable to write the game file \"%s\": %s", path_for_line(file).c_str(), reason.c_str()));
    return written;
}

}  // namespace

bool game_path_valid(const std::string& path)
{
    if (path.empty()) {
        log_error("Game Path invalid. Did you insert a game path?");
        return false;
    }
    if (!path_exists(path)) {
        log_error(format_text("File \"%s\" not found. Did you select a game path?", path_for_line(path).c_str()));
        return false;
    }
    return true;
}

std::string derive_working_directory(const std::string& path)
{
    std::vector<std::string> pieces = split_text(path, separator);
    std::string directory;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        directory += pieces[i] + separator;
    return directory;
}

std::string debian_game_data_folder(const std::string& path, const std::string& root)
{
    const std::string games = root + separator + "usr" + separator + "games" + separator;
    if (path.size() <= games.size() || path.compare(0, games.size(), games) != 0)
        return std::string();
    const std::string name = path.substr(games.size());
    if (name.find(path_separator) != std::string::npos || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return std::string();
    const std::string data = root + separator + "usr" + separator + "share" + separator + "games" + separator +
                             name + separator;
    // With its trailing separator only a folder counts as there.
    return path_exists(data) ? data : std::string();
}

std::string folder_for_executable(const std::string& path, const std::string& root)
{
    const std::string data = debian_game_data_folder(path, root);
    if (data.empty())
        return derive_working_directory(path);
    log_info(
        format_text("\"%s\" is a Debian game's executable: the mods go over its data folder \"%s\" "
                    "(Manage > \"Game...\" changes it).",
                    path_for_line(path).c_str(), path_for_line(data).c_str()));
    return data;
}

std::string default_mod_folder_hint()
{
    std::string name = new_game_name[0] != '\0' ? std::string(new_game_name) : "{GAME_NAME}";
    const std::string folder = game_folder_path(name);
    return folder.empty() ? folder : folder + separator;
}

bool finish_new_game()
{
    const std::string name = new_game_name;
    const std::string folder = game_folder_path(name);
    try {
        const std::string typed = expand_typed_path(new_game_path);
        if (!new_game_fields_valid(name, typed, folder))
            return false;
        // A relative path would only hold from this current directory; the
        // working directory is derived from the absolute one.
        const std::string path = absolute_path(typed);
        // A Steam game's mods go over its folder, wherever in it the
        // executable is.
        const std::string cwd = new_game_folder.empty() ? folder_for_executable(path, std::string())
                                                        : new_game_folder + separator;
        if (!create_game_folder(name, folder, path, cwd, new_game_app_id)) {
            list_registered_games();  // the folder is there, without a usable game file
            return false;
        }
        selection = Selection{name, path, cwd, std::string(), {}, new_game_app_id};
    } catch (const std::exception& error) {
        log_error(format_text("Unable to create game %s: %s", name.c_str(), error.what()));
        list_registered_games();  // a folder may have been made before the failure
        return false;
    }
    show_mod_windows = false;  // they showed the previous game's mods
    log_info(format_text("Finished setup for %s!", name.c_str()));
    // Only the list is read again: the new game stays the loaded one, even
    // when the settings name another default game.
    list_registered_games();
    clear_new_game_wizard();
    return true;
}

void clear_new_game_wizard()
{
    show_new_game = false;
    std::memset(new_game_name, 0, sizeof new_game_name);
    std::memset(new_game_path, 0, sizeof new_game_path);
    std::memset(custom_mod_path, 0, sizeof custom_mod_path);
    use_custom_mod_dir = false;
    new_game_app_id.clear();
    new_game_folder.clear();
    new_game_steam_games.clear();
    show_new_game_steam_games = false;
}

void browse_into_field(char* field, size_t size,
                       bool (*choose)(char*, size_t, const std::string&, std::string&), const std::string& start)
{
    std::string before;
    try {
        before = current_directory();
    } catch (const std::exception& error) {
        log_error(format_text("Unable to open the file dialog: %s", error.what()));
        return;
    }
    std::string error;
    // Never the current directory: it is the program's own, which holds
    // loader.exe.
    choose(field, size, start, error);
    // Some dialogs change the current directory; put it back.
    platform_set_current_directory(before);
    if (!error.empty())
        log_error(error);
}

void browse_for_game_executable()
{
    const std::string start = game_browse_start(new_game_folder);
    browse_into_field(new_game_path, sizeof new_game_path, platform_choose_executable,
                      start.empty() ? std::string() : start + separator);
}

void read_new_game_steam_games()
{
    new_game_steam_games = installed_steam_games();
}

std::string steam_name_as_game_name(const std::string& name)
{
    std::string plain;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || std::strchr("<>:\"/\\|?*", c) != nullptr)
            continue;
        // "##" would cut the name short in the interface.
        if (c == '#' && !plain.empty() && plain.back() == '#')
            continue;
        if (c == ' ' && (plain.empty() || plain.back() == ' '))
            continue;
        plain += c;
    }
    // Within the field, never in the middle of a character.
    size_t length = std::min(plain.size(), sizeof new_game_name - 1);
    while (length > 0 && length < plain.size() && (static_cast<unsigned char>(plain[length]) & 0xc0) == 0x80)
        --length;
    plain.resize(length);
    while (!plain.empty() && (plain.back() == ' ' || plain.back() == '.'))
        plain.pop_back();
    return plain;
}

void pick_new_game_steam_game(const SteamGame& game)
{
    const std::string name = steam_name_as_game_name(game.name);
    std::memset(new_game_name, 0, sizeof new_game_name);
    std::memcpy(new_game_name, name.data(), name.size());
    new_game_app_id = game.app_id;
    new_game_folder = game.folder;
}
