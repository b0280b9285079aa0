/*
 * Backs the Game window: open_game_window copies the loaded game's selection values and its game
 * file's folder layout into the global game_window fields. The Browse, Add and Remove functions
 * edit those fields in place. finish_game_window checks them, turns them into a GameLayout and
 * rewrites the game file; it writes nothing until every check passes, and updates the selection
 * only when the edited game is still the loaded one. The mods and extra folder fields are replaced
 * on opening only once every one of their paths fits its fixed-size field.
 */
#include "games/game_window.h"

#include <cstring>
#include <exception>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/browse_start.h"
#include "games/game_loading.h"
#include "games/launcher_lines.h"
#include "games/new_game.h"
#include "games/packs.h"
#include "games/selection.h"
#include "games/steam_library.h"
#include "log/log.h"
#include "modset/game_layout.h"
#include "modset/letter_case.h"
#include "modset/path_key.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "storage/paths.h"
#include "storage/typed_path.h"

GameWindow game_window;
const WindowSize game_window_size = {560.0f, 616.0f};
const char* const game_window_letter_cases[3] = {"as the system does", "ignored (Windows game)", "automatic"};

namespace {

// Ties game_window to the group name that close_game_window passes to reset_program_group, so
// closing empties every field of the window.
ProgramRecord game_window_record{"game_window", game_window};

// Copies `text` into the field `buffer`; false when it does not fit.
template <size_t N>
bool fill_field(char (&buffer)[N], const std::string& text)
{
    // The terminating null needs a byte too: with N 16, a 15-character text fits and a
    // 16-character one does not, and the buffer is then left as it was.
    if (text.size() >= N)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// `folder` as New Game writes a game's folder: absolute, ending with one
// separator.
std::string game_folder_form(const std::string& folder)
{
    std::string absolute = absolute_path(folder);
    // Either separator counts as the end, so "/games/x" becomes "/games/x/" while "C:/games/" gets
    // no second one.
    if (absolute.back() != path_separator && absolute.back() != '/')
        absolute += path_separator;
    return absolute;
}

// The folder check, in New Game's manner; logs the failure.
bool game_folder_valid(const std::string& folder)
{
    if (folder.empty()) {
        log_error("Game Folder invalid. Did you insert the folder the mods go over?");
        return false;
    }
    // With its trailing separator, only a folder counts as there.
    if (!path_exists(game_folder_form(folder))) {
        log_error(format_text("Folder \"%s\" not found. Did you select the folder the mods go over?",
                              path_for_line(folder).c_str()));
        return false;
    }
    return true;
}

// The check of the mods folder (`name` "") or extra folder `name`, given as
// `folder`; logs the failure.
bool layout_folder_valid(const std::string& name, const std::string& folder)
{
    // The label starts each message, as in "Folder saves has no path." for name "saves".
    const std::string which = name.empty() ? std::string("The mods folder") : "Folder " + name;
    if (folder.empty()) {
        log_error(format_text("%s has no path. Type or browse for the folder, or remove it.", which.c_str()));
        return false;
    }
    if (!path_exists(game_folder_form(folder))) {
        log_error(format_text("%s: \"%s\" not found. Did you select the folder it stands for?", which.c_str(),
                              path_for_line(folder).c_str()));
        return false;
    }
    return true;
}

// The folders as the game file will hold them, the game starting in `cwd`;
// false after a line when one of them cannot serve.
bool window_layout(const std::string& cwd, GameLayout& layout)
{
    const GameWindow& w = game_window;
    layout.cwd = cwd;
    // The mods folder always goes in first: open_game_window reads index 0 as the mods folder and
    // the rest as extra folders.
    GameFolder mods;
    const std::string typed_mods = expand_typed_path(w.mods_folder);
    if (typed_mods.empty()) {
        // An empty mods field stands for the starting folder itself, which open_game_window shows
        // as an empty field again.
        mods.path = cwd;
    } else {
        if (!layout_folder_valid("", typed_mods))
            return false;
        mods.path = game_folder_form(typed_mods);
    }
    mods.per_pack = w.mods_per_pack;
    layout.folders.push_back(std::move(mods));
    // Extras keep the window's order; the first unusable one stops the whole layout, and the
    // caller then discards what was filled.
    for (const GameWindowFolder& folder : w.extra_folders) {
        const std::string typed = expand_typed_path(folder.path);
        if (!layout_folder_valid(folder.name, typed))
            return false;
        GameFolder extra;
        extra.name = folder.name;
        extra.path = game_folder_form(typed);
        extra.per_pack = folder.per_pack;
        layout.folders.push_back(std::move(extra));
    }
    return true;
}

// The folder Browse starts in for extra folder `index`: its field's, else,
// for a Steam game under Proton, the prefix's profile folder, else the
// game's folder.
std::string extra_folder_start(size_t index)
{
    const GameWindow& w = game_window;
    // The field is used as typed, with a leading "~/" expanded, before any other start is tried.
    if (w.extra_folders[index].path[0] != '\0')
        return expand_typed_path(w.extra_folders[index].path);
    if (w.app_id[0] != '\0') {
        // The installed Steam games are read anew on each Browse.
        const std::string profile = proton_profile_folder(w.app_id, installed_steam_games());
        if (!profile.empty())
            return profile + path_separator;
    }
    return expand_typed_path(w.folder);
}

// The app id check: empty, or digits only, as Steam numbers its games.
bool app_id_valid(const std::string& app_id)
{
    // An empty id has no character to fail on and passes; "12a" fails at the 'a'.
    for (const char c : app_id) {
        if (c < '0' || c > '9') {
            log_error(format_text("Steam app id \"%s\" invalid. It is a number, as in the address of the game's "
                                  "store page; leave it empty for a game that is not Steam's.",
                                  app_id.c_str()));
            return false;
        }
    }
    return true;
}

// Puts Path, CWD, the letter case setting and the Steam app id (none when
// empty) into game `name`'s file, keeping everything else in it. False after
// a log line when the file cannot be read or written.
bool rewrite_game_file(const std::string& name, const std::string& path, const std::string& cwd,
                       LetterCase letter_case, const std::string& app_id, const GameLayout& layout)
{
    const std::string file = game_file_path(name);
    // The existing file is read first so that keys this window does not set survive the rewrite.
    const IniFileHandle store{read_ini_file(file)};
    if (store == nullptr) {
        log_error(
            format_text("Game %s not changed! Unable to read \"%s\".", name.c_str(), path_for_line(file).c_str()));
        return false;
    }
    // This reason is only logged when a put fails before write_ini_file has had the chance to set
    // its own.
    std::string reason = "out of memory";
    // The steps stop at the first failure, and nothing reaches the disk unless every put
    // succeeded.
    if (!store->put("game", "Path", path.c_str()) || !store->put("game", "CWD", cwd.c_str()) ||
        !store->put("game", letter_case_key, letter_case_text(letter_case)) ||
        !store->put("game", game_file_app_id_key, app_id.c_str()) || !put_game_layout(*store, layout) ||
        !write_ini_file(*store, file, reason)) {
        log_error(format_text("Game %s not changed! Unable to write \"%s\": %s", name.c_str(),
                              path_for_line(file).c_str(), reason.c_str()));
        return false;
    }
    return true;
}

}  // namespace

void open_game_window()
{
    if (selection.game_name.empty())
        return;
    // The app id field holds at most 15 characters, so a longer id stops the opening here.
    if (!fill_field(game_window.path, selection.game_path) || !fill_field(game_window.folder, selection.cwd) ||
        !fill_field(game_window.app_id, selection.steam_app_id)) {
        log_error(format_text("Game %s: its paths are too long to be changed here.", selection.game_name.c_str()));
        return;
    }
    const GameLayout layout = read_game_layout(selection.game_name);
    // Layout problems are logged, but the window still opens with what could be read.
    for (const std::string& problem : layout.problems)
        log_error(problem);
    const GameFolder& mods = layout.folders[0];
    // A mods folder that is the game's own shows as the empty field.
    GameWindow opened;
    // A mods folder equal to the starting folder stays empty in the window, matching how
    // window_layout reads an empty field back as the starting folder.
    if (mods.path != layout.cwd && !fill_field(opened.mods_folder, mods.path)) {
        log_error(format_text("Game %s: its paths are too long to be changed here.", selection.game_name.c_str()));
        return;
    }
    opened.mods_per_pack = mods.per_pack;
    // Index 0 is the mods folder, handled above; the extra folders start at 1.
    for (size_t i = 1; i < layout.folders.size(); ++i) {
        GameWindowFolder folder;
        folder.name = layout.folders[i].name;
        folder.per_pack = layout.folders[i].per_pack;
        if (!fill_field(folder.path, layout.folders[i].path)) {
            log_error(format_text("Game %s: its paths are too long to be changed here.", selection.game_name.c_str()));
            return;
        }
        opened.extra_folders.push_back(folder);
    }
    // The folder fields are only replaced here, after every path has fit, so an early return above
    // leaves the previous folder fields in place.
    std::memcpy(game_window.mods_folder, opened.mods_folder, sizeof opened.mods_folder);
    game_window.mods_per_pack = opened.mods_per_pack;
    game_window.extra_folders = std::move(opened.extra_folders);
    game_window.new_folder_name[0] = '\0';
    game_window.game = selection.game_name;
    // LetterCase values follow the order of game_window_letter_cases, so the enum value is the
    // combo index.
    game_window.letter_case = static_cast<int>(game_letter_case(selection.game_name));
    try {
        // When the loader path cannot be found, both lines end up empty, and the view then shows
        // only the app id field of the launcher section.
        const std::string loader = installed_loader_path();
        game_window.steam_line = steam_launch_option(loader, game_window.game);
        game_window.wrapper_line = launcher_wrapper_command(loader, game_window.game);
    } catch (const std::exception& error) {
        log_error(format_text("Unable to tell where the loader is: %s", failure_reason(error).c_str()));
        game_window.steam_line.clear();
        game_window.wrapper_line.clear();
    }
    // The window opens only once every field above has been set.
    game_window.open = true;
}

void copy_launcher_line(const std::string& line, bool (*copy)(const std::string&, std::string&))
{
    std::string reason;
    // On failure, `copy` fills `reason`, and that reason is what gets logged.
    if (copy(line, reason))
        log_info(format_text("Copied to the clipboard: %s", line.c_str()));
    else
        log_error(format_text("Could not copy to the clipboard: %s", reason.c_str()));
}

bool add_game_window_folder()
{
    GameWindow& w = game_window;
    const std::string name(w.new_folder_name);
    if (name.empty()) {
        log_error("Folder name invalid. Type the name mods use for it (their \"@NAME\" folder) first.");
        return false;
    }
    // The rules of a pack's name: it stands in a mod as a folder's name.
    if (!pack_name_acceptable(name))
        return false;
    // Names are compared by their path_key, so two names with the same key count as one.
    const auto same = [&name](const std::string& other) { return path_key(other, true) == path_key(name, true); };
    // The mods folder's own key is reserved, so no extra folder can take it.
    if (same(mods_folder_key)) {
        log_error(format_text("Folder name \"%s\" names the mods folder. Choose another name.", name.c_str()));
        return false;
    }
    for (const GameWindowFolder& folder : w.extra_folders)
        if (same(folder.name)) {
            log_error(format_text("Folder %s is there already, as %s.", name.c_str(), folder.name.c_str()));
            return false;
        }
    // The folder starts without a path, so Finish rejects it until a path is typed or browsed.
    GameWindowFolder added;
    added.name = name;
    w.extra_folders.push_back(added);
    w.new_folder_name[0] = '\0';
    return true;
}

void remove_game_window_folder(size_t index)
{
    std::vector<GameWindowFolder>& folders = game_window.extra_folders;
    // An out-of-range index does nothing; the view stops its row loop after a removal because the
    // later rows have moved up.
    if (index < folders.size())
        folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(index));
}

void close_game_window()
{
    reset_program_group("game_window");
}

void browse_for_game_window_path()
{
    // An emptied field starts where New Game's Browse does.
    const std::string folder = derive_working_directory(game_window.path);
    browse_into_field(game_window.path, sizeof game_window.path, platform_choose_executable,
                      folder.empty() ? game_browse_start(std::string()) : folder);
}

void browse_for_game_window_folder()
{
    // The folder field is the dialog's start as typed, without expanding "~/".
    browse_into_field(game_window.folder, sizeof game_window.folder, platform_choose_folder, game_window.folder);
}

void browse_for_game_window_mods_folder()
{
    GameWindow& w = game_window;
    browse_into_field(w.mods_folder, sizeof w.mods_folder, platform_choose_folder,
                      w.mods_folder[0] != '\0' ? std::string(w.mods_folder) : std::string(w.folder));
}

void browse_for_game_window_extra_folder(size_t index)
{
    GameWindow& w = game_window;
    // The index comes from the view's row loop; an out-of-range one is ignored.
    if (index >= w.extra_folders.size())
        return;
    const std::string start = extra_folder_start(index);
    browse_into_field(w.extra_folders[index].path, sizeof w.extra_folders[index].path, platform_choose_folder, start);
}

bool finish_game_window()
{
    // Copied before the try block so the catch handler can still name the game.
    const std::string name = game_window.game;
    try {
        const std::string app_id = game_window.app_id;
        const std::string typed_path = expand_typed_path(game_window.path);
        const std::string typed_folder = expand_typed_path(game_window.folder);
        // The checks run in order (executable, folder, app id), and only the first failure is
        // logged.
        if (!game_path_valid(typed_path) || !game_folder_valid(typed_folder) || !app_id_valid(app_id))
            return false;
        const std::string path = absolute_path(typed_path);
        const std::string cwd = game_folder_form(typed_folder);
        const int choice = game_window.letter_case;
        // A value outside 0 to 2, such as -1 or 3, falls back to automatic.
        const LetterCase letter_case = choice >= 0 && choice <= 2 ? static_cast<LetterCase>(choice)
                                                                  : LetterCase::automatic;
        GameLayout layout;
        // The folder checks come after the basic ones, and any failure leaves the game file
        // untouched.
        if (!window_layout(cwd, layout))
            return false;
        if (!rewrite_game_file(name, path, cwd, letter_case, app_id, layout))
            return false;
        log_info(format_text("Game %s now runs \"%s\" with the mods over \"%s\".", name.c_str(),
                             path_for_line(path).c_str(), path_for_line(cwd).c_str()));
        // Another game may have been loaded while the window was open; its selection is then left
        // alone.
        if (selection.game_name == name) {
            selection.game_path = path;
            selection.cwd = cwd;
            selection.steam_app_id = app_id;
        }
    } catch (const std::exception& error) {
        log_error(format_text("Game %s not changed! %s", name.c_str(), error.what()));
        return false;
    }
    // Reached only on success, so after any failure the window stays open with the typed values.
    close_game_window();
    return true;
}
