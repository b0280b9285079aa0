// loader.exe for Windows: with no overlay there, the pack is laid into the
// game folder for the run and the folder is always put back (deploy/deploy.h
// does the file work, journaled, so that a kill at any point is undone by
// the next start).
#include "loader/run_loader.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "loader/windows/deploy.h"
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
        say("refused: the folder \"" + deploy_path(game, "") + "\" is no plain folder (a link or a file is "
            "there); remove it and start again");
        return loader_exit_refused;
    }
    std::error_code code;
    fs::create_directories(loader_native_path(path).parent_path(), code);
    if (code) {
        say("cannot create the folder of the lock \"" + path + "\": " + code.message());
        return loader_exit_system;
    }
    std::string error;
    const int locked = platform_try_lock_file(path, lock, error);
    if (locked < 0) {
        say("cannot take the lock \"" + path + "\": " + error);
        return loader_exit_system;
    }
    if (locked == 0) {
        say("refused: another Play of game \"" + game + "\" is running (" + path + ")");
        return loader_exit_busy;
    }
    return loader_go_on;
}

}  // namespace

int run_loader(const std::vector<std::string>& argv)
{
    LoaderRequest request;
    request.data = data_directory();
    std::string log_file;
    const LoaderSay say = [&log_file](const std::string& line) { loader_say(log_file, line); };
    if (!request.data.empty() && !open_loader_log(log_file, say))
        return loader_exit_refused;

    int status = check_loader_request(argv, say, request);
    if (status != loader_go_on)
        return status;
    const std::string& game = request.arguments.game;
    FileLock lock;
    status = take_game_lock(game, lock, say);
    if (status != loader_go_on)
        return status;

    // What a killed run left is undone before anything else.
    std::string unfinished_pack;
    if (recover_unfinished_deploy(game, unfinished_pack, say)) {
        say("an unfinished Play of " + game + " with " + unfinished_pack + " was undone");
    } else {
        // Not undone (its lines said why): no Play lays in over it.
        std::error_code code;
        const std::string journal = deploy_path(game, "journal");
        if (fs::symlink_status(loader_native_path(journal), code).type() != fs::file_type::not_found && !code) {
            say("refused: the unfinished Play in \"" + journal + "\" could not be undone");
            return loader_exit_refused;
        }
    }

    const std::vector<PlanEntry> plan = read_deploy_plan(game, request.arguments.pack, say);
    DeployTarget target;
    target.game = game;
    target.pack = request.arguments.pack;
    target.game_folder = request.target;
    const std::string problem = check_deploy_target(target, plan);
    if (!problem.empty()) {
        say("refused: " + problem);
        return loader_exit_refused;
    }

    const DeployOptions options = deploy_options_from_environment();
    status = deploy_lay_in(target, plan, options, say);
    if (status == deploy_stopped)
        return stopped_by_switch(options, say);
    if (status != 0)
        return status;
    say("the pack is laid into \"" + target.game_folder + "\"; the game's new and changed files go to \"" +
        overwrite_path(game, target.pack) + "\"");

    const int game_status = platform_run_game_in_job(request.arguments.exe, request.arguments.cwd, say);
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
