/*
 * Starts a Play of the loaded game. play_loaded_game refuses while a Play of the same game still
 * runs or a readiness check fails, then hands over to launch_game, which trims selection.cwd in
 * place and starts the loader with the selection's executable, folder, game and pack.
 */
#include "mods/launch.h"

#include <exception>
#include <vector>

#include "common/format_text.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/loader_report.h"
#include "mods/play_checks.h"
#include "mods/running_plays.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

std::vector<std::string> loader_arguments(const std::string& exe, const std::string& cwd,
                                          const std::string& game, const std::string& pack)
{
    // The values keep the order of the parameters, and an empty value still takes its place, so
    // the list always has eight items.
    return {"--exe", exe, "--cwd", cwd, "--game", game, "--modpack", pack};
}

void play_loaded_game()
{
    // One Play of a game at a time: the second would find the first's lock.
    if (const RunningPlay* running = running_play_of(selection.game_name)) {
        log_error(format_text("Play refused: %s with %s is running (for %s). Press Play again once it has ended.",
                              running->game.c_str(), running->pack.c_str(), running_time_text(*running).c_str()));
        return;
    }
    // Runs only when no Play of this game is running; with || the folder check is skipped once the
    // game check fails.
    if (!game_ready_to_play(selection.game_name, selection.game_path, selection.cwd) ||
        !game_folders_ready_to_play(selection.game_name, selection.cwd))
        return;
    launch_game();
}

void launch_game()
{
    // The game file stores the working directory with a trailing separator;
    // the loader gets it without. Only one is dropped per press.
    std::string& cwd = selection.cwd;
    if (!cwd.empty() && cwd.back() == path_separator)
        cwd.pop_back();

    std::string directory;
    try {
        directory = current_directory();
    } catch (const std::exception& error) {
        // Only a filesystem_error gets the words about the current directory; any other exception
        // is logged with its reason alone.
        const bool unreadable = dynamic_cast<const filesystem_error*>(&error) != nullptr;
        log_error(format_text("Could not start the loader: %s%s",
                              unreadable ? "the current directory cannot be read: " : "",
                              failure_reason(error).c_str()));
        return;
    }

    // Joined without a separator, so the path is right only when current_directory() ends with
    // one.
    const std::string loader = directory + "loader.exe";
    const std::vector<std::string> arguments =
        loader_arguments(selection.game_path, cwd, selection.game_name, selection.pack_name);
    std::string reason;
    WatchedProcess started;
    if (!platform_start_watched_process(loader, arguments, directory, started, reason)) {
        log_error(format_text("Could not start the loader %s: %s", path_for_line(loader).c_str(), reason.c_str()));
        return;
    }
    // Reached only after a successful start; each failure above returns before anything is
    // recorded or followed.
    play_started(selection.game_name, selection.pack_name);
    follow_loader_in_background(started, selection.game_name, selection.pack_name);
}
