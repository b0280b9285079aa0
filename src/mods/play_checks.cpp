/*
 * Checks a game's executable and the folders Play lays mods over before any loader starts. Each
 * refusal becomes one error line that names the problem and ends with where it is set.
 * game_ready_to_play walks the executable and the folder the mods go over in a fixed order and
 * stops at the first problem. game_folders_ready_to_play resolves links in the start folder and in
 * each folder of the game's layout, then asks refused_game_folder whether the loaders would turn
 * that folder down. Both turn any exception into a refusal line, so callers only see true or
 * false.
 */
#include "mods/play_checks.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/format_text.h"
#include "log/log.h"
#include "modset/game_folders.h"
#include "modset/game_layout.h"
#include "modset/letter_case.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace {

// Ends most refusal lines. The not-runnable executable line ends with its own advice instead.
const char* const set_in_game_window = "Manage > \"Game...\" sets it.";

// A Windows program (its first bytes "MZ"), which the loader runs through
// Wine: it needs no execute permission of its own.
bool windows_program(const std::string& exe)
{
    // A file that cannot be opened or holds fewer than two bytes fails the read, so it counts as
    // no Windows program.
    std::ifstream file(exe, std::ios::binary);
    char first[2] = {};
    return file.read(first, 2) && first[0] == 'M' && first[1] == 'Z';
}

// Returns false so that a caller can refuse in one statement: `return refuse(...)`.
bool refuse(const std::string& game, const std::string& what)
{
    log_error(format_text("Play for %s: %s", game.c_str(), what.c_str()));
    return false;
}

std::string without_trailing_separators(std::string path)
{
    // At least one character stays, so "/" is kept whole while "/games/x//" becomes "/games/x".
    while (path.size() > 1 && (path.back() == '/' || path.back() == path_separator))
        path.pop_back();
    return path;
}

// `path` with its links resolved, as the loaders compare folders; as given
// when it cannot be resolved.
std::string resolved(const std::string& path)
{
    std::error_code code;
    // canonical fails on a path that does not exist, among other cases; the error-code form keeps
    // that failure from raising.
    const std::filesystem::path real = std::filesystem::canonical(native_path(path), code);
    return code ? without_trailing_separators(path) : narrow_path(real);
}

// The loaders' refusal of a folder no mod is laid over, for folder `what`
// ("the game folder" as the loaders say it, "the mods folder", "folder NAME").
bool folder_refused(const std::string& game, const std::string& folder, const std::string& what)
{
    // The home folder and the data directory are resolved like the folder itself, so a link that
    // leads to one of them is caught as that folder.
    KeptFolders kept;
    kept.home = resolved(platform_home_folder());
    kept.data = resolved(data_directory());
    std::string refused = refused_game_folder(resolved(folder), kept, system_ignores_letter_case());
    if (refused.empty())
        return false;
    const std::string loaders_name = "the game folder";
    // Every line refused_game_folder gives starts with "the game folder", and that part is swapped
    // for `what`. For example, with "the mods folder" a line reads: the mods folder "/x" is a root
    // folder; ...
    if (refused.compare(0, loaders_name.size(), loaders_name) == 0)
        refused.replace(0, loaders_name.size(), what);
    refuse(game, format_text("%s. %s", refused.c_str(), set_in_game_window));
    return true;
}

}  // namespace

// The start folder is checked first, then each layout folder in order. The first refusal ends the
// call, so at most one line is logged.
bool game_folders_ready_to_play(const std::string& game, const std::string& cwd)
{
    try {
        if (folder_refused(game, cwd, "the game folder"))
            return false;
        // read_game_layout may raise; the catch below turns that into a refusal line.
        const GameLayout layout = read_game_layout(game);
        for (size_t i = 0; i < layout.folders.size(); ++i) {
            const GameFolder& folder = layout.folders[i];
            // Without a [folders] key of its own the mods folder is the game's.
            if (i == 0 && (folder.path.empty() || folder.path == layout.cwd))
                continue;
            // Index 0 is the mods folder; later indexes are extra folders, named in the line by
            // their layout name.
            const std::string what = i == 0 ? std::string("the mods folder") : "folder " + folder.name;
            const std::string path = without_trailing_separators(folder.path);
            // A path with a separator appended exists only as a folder, so a file of that name is
            // refused too, as the line says.
            if (!path_exists(path + path_separator))
                return refuse(game, format_text("%s, \"%s\", is missing or not a folder. %s", what.c_str(),
                                                path_for_line(folder.path).c_str(), set_in_game_window));
            // The trimmed path is resolved inside folder_refused, so an extra folder that is a
            // link to a kept folder is refused as well.
            if (folder_refused(game, path, what))
                return false;
        }
    } catch (const std::exception& error) {
        // failure_reason supplies the exception's text for the line.
        return refuse(game, format_text("the game's folders cannot be read (%s). %s", failure_reason(error).c_str(),
                                        set_in_game_window));
    }
    return true;
}

// The order is: set, exists, a regular file, may run, then the folder is set and exists. The first
// failure gives the only line.
bool game_ready_to_play(const std::string& game, const std::string& exe, const std::string& folder)
{
    try {
        if (exe.empty())
            return refuse(game, format_text("the game's executable is not set. %s", set_in_game_window));
        if (!path_exists(exe))
            return refuse(game, format_text("the game's executable \"%s\" is missing. %s", path_for_line(exe).c_str(),
                                            set_in_game_window));
        if (!is_regular_file(exe))
            return refuse(game, format_text("the game's executable \"%s\" is not a file. %s",
                                            path_for_line(exe).c_str(), set_in_game_window));
        // A file without execute permission still passes when it starts with "MZ", since Wine runs
        // it. Only otherwise does the line ask for chmod +x.
        if (!platform_may_execute(exe) && !windows_program(exe))
            return refuse(game, format_text("the game's executable \"%s\" cannot run: it is not marked as a "
                                            "program (chmod +x). %s",
                                            path_for_line(exe).c_str(),
                                            "Mark it so, or choose another in Manage > \"Game...\"."));
        if (folder.empty())
            return refuse(game, format_text("the folder the mods go over is not set. %s", set_in_game_window));
        // A folder already ending in a separator is tested as given. Otherwise one is appended:
        // "/games/x" is tested as "/games/x/".
        const bool ends_with_separator = folder.back() == path_separator || folder.back() == '/';
        if (!path_exists(ends_with_separator ? folder : folder + path_separator))
            return refuse(game, format_text("the folder the mods go over, \"%s\", is missing or not a folder. %s",
                                            path_for_line(folder).c_str(), set_in_game_window));
    } catch (const std::exception& error) {
        // Exceptions raised by path_exists or is_regular_file land here as one refusal line.
        return refuse(game, format_text("the game's executable or folder cannot be read (%s). %s",
                                        failure_reason(error).c_str(), set_in_game_window));
    }
    return true;
}
