// loader.exe for Windows: with no overlay there, the pack is laid into the
// game folder for the run and the folder is always put back (deploy.h
// does the file work, journaled, so that a kill at any point is undone by
// the next start).
#include "loader/run_loader.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "loader/windows/deploy.h"
#include "loader/loader_lock.h"
#include "loader/loader_log.h"
#include "loader/loader_request.h"
#include "modset/mod_set.h"
#include "loader/loader_exit_codes.h"
#include "loader/windows/loader_windows.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// The test-only switches, from the environment: copy rather than link
// (TALLOWICK_LOADER_FORCE_COPY=1), and stop as if killed once journal step N
// is taken (TALLOWICK_LOADER_STOP_AFTER_STEP=N).
DeployOptions deploy_options_from_environment()
{
    DeployOptions options;
    const char* copy = std::getenv("TALLOWICK_LOADER_FORCE_COPY");
    options.force_copy = copy != nullptr && std::string(copy) == "1";
    const char* stop = std::getenv("TALLOWICK_LOADER_STOP_AFTER_STEP");
    if (stop != nullptr && *stop != '\0') {
        char* end = nullptr;
        const long step = std::strtol(stop, &end, 10);
        if (*end == '\0' && step >= 0)
            options.stop_after_step = step;
    }
    return options;
}

// The status a run stopped by the test switch ends with: that of a loader
// that did not finish its work, as a kill would leave it.
int stopped_by_switch(const DeployOptions& options, const LoaderSay& say)
{
    say("stopped after journal step " + std::to_string(options.stop_after_step) +
        " (TALLOWICK_LOADER_STOP_AFTER_STEP); the next start undoes the rest");
    return loader_exit_system;
}

// Takes the game's lock for the whole run: another Play of the same game
// holds it while it runs. loader_go_on, or a status after a line.
int take_game_lock(const std::string& game, FileLock& lock, const LoaderSay& say)
{
    const std::string path = deploy_lock_path(game);
    if (path.empty()) {
        say("refused: the folder \"" + path_for_line(deploy_path(game, "")) + "\" is no plain folder (a link or a file is "
            "there); remove it and start again");
        return loader_exit_refused;
    }
    std::error_code code;
    fs::create_directories(loader_native_path(path).parent_path(), code);
    if (code) {
        say("cannot create the folder of the lock \"" + path_for_line(path) + "\": " + code.message());
        return loader_exit_system;
    }
    return take_loader_lock(path, lock,
                            "another Play of game \"" + game + "\" is running (" + path_for_line(path) + ")", say);
}

// Starts the game in its job and waits for all of it: in the wrapper form
// the launcher's command line after "--" as it came; from Play the
// executable, a Steam game with the variables Steam gives the games it
// starts, so that the Steam API does not restart it through Steam.
int run_game(const LoaderRequest& request, const LoaderSay& say)
{
    if (request.wrapper) {
        const std::string command_line =
            command_line_tail(platform_loader_command_line(), request.command_index);
        if (command_line.empty()) {
            say("cannot start the command: the loader's command line cannot be read");
            return loader_exit_not_started;
        }
        say("the command line: " + command_line);
        return platform_run_command_line_in_job(command_line, say);
    }
    if (!request.steam_app_id.empty()) {
        for (const char* name : {"SteamAppId", "SteamGameId"})
            if (!platform_set_environment(name, request.steam_app_id))
                say(std::string("cannot set ") + name + " for the game");
        say("a Steam game: SteamAppId and SteamGameId are " + request.steam_app_id);
    }
    return platform_run_game_in_job(request.arguments.exe, request.arguments.cwd, say);
}

}  // namespace

int run_checked_loader(const LoaderRequest& request, const LoaderSay& say)
{
    const std::string& game = request.arguments.game;
    FileLock lock;
    int status = take_game_lock(game, lock, say);
    if (status != loader_go_on)
        return status;

    // The lay-in checks the target and undoes what a killed run left, once,
    // before anything else changes.
    const std::vector<PlanEntry> plan = read_deploy_plan(game, request.arguments.pack, say);
    DeployTarget target;
    target.game = game;
    target.pack = request.arguments.pack;
    target.game_folder = request.target;

    const DeployOptions options = deploy_options_from_environment();
    status = deploy_lay_in(target, plan, options, say);
    if (status == deploy_stopped)
        return stopped_by_switch(options, say);
    if (status != 0)
        return status;
    say("the pack is laid into \"" + path_for_line(target.game_folder) +
        "\"; the game's new and changed files go to \"" + path_for_line(overwrite_path(game, target.pack)) + "\"");

    const int game_status = run_game(request, say);
    say("the game has ended (exit status " + std::to_string(game_status) + "); putting the game folder back");
    status = deploy_put_back(target, options, say);
    if (status == deploy_stopped)
        return stopped_by_switch(options, say);
    if (status != 0)
        say("the game folder could not be wholly put back (status " + std::to_string(status) +
            "); the next start tries again");
    say("result: exit status " + std::to_string(game_status));
    return game_status;
}
