#include "loader/linux/loader_run.h"
#include "loader/run_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "loader/linux/loader_respell.h"
#include "modset/letter_case.h"
#include "modset/mod_set.h"
#include "loader/linux/loader_linux.h"
#include "loader/loader_lock.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Creates `folder` and its parents; false after a line when impossible.
bool make_folder(const std::string& folder, const LoaderSay& say)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        say("cannot create the folder \"" + folder + "\": " + code.message());
        return false;
    }
    return true;
}

}  // namespace

bool stage_file_entries(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say)
{
    // Everything but the respelled trees, which are kept between Plays.
    std::error_code code;
    for (fs::directory_iterator it(stage_root, code), end; !code && it != end; it.increment(code)) {
        if (it->path().filename() == respelled_folder_name)
            continue;
        std::error_code remove_code;
        fs::remove_all(it->path(), remove_code);
        if (remove_code) {
            say("cannot empty the staging folder \"" + stage_root + "\": " + remove_code.message());
            return false;
        }
    }
    if (plan.staging_folders.empty())
        return true;
    const std::string problem = platform_make_own_folder(stage_root);
    if (!problem.empty()) {
        say("refused: the staging folder \"" + stage_root + "\": " + problem);
        return false;
    }
    for (const std::string& folder : plan.staging_folders)
        if (!make_folder(folder, say))
            return false;
    for (const StagedFile& file : plan.staged_files) {
        // A link to a file stands for that file.
        std::error_code resolve_code;
        const fs::path source = fs::canonical(file.source, resolve_code);
        if (resolve_code) {
            say("skipping the entry \"" + file.source + "\": " + resolve_code.message());
            continue;
        }
        std::error_code link_code;
        fs::create_hard_link(source, file.destination, link_code);
        if (!link_code)
            continue;
        std::error_code copy_code;
        fs::copy_file(source, file.destination, fs::copy_options::overwrite_existing, copy_code);
        if (copy_code)
            say("skipping the entry \"" + file.source + "\": it can be neither linked (" + link_code.message() +
                ") nor copied (" + copy_code.message() + ")");
    }
    return true;
}

std::string make_own_folders(const std::vector<std::string>& folders, const LoaderSay& say)
{
    for (const std::string& folder : folders) {
        const std::string problem = platform_make_own_folder(folder);
        if (!problem.empty()) {
            say("refused: the folder \"" + folder + "\": " + problem);
            return folder;
        }
    }
    return std::string();
}

void warn_mods_matching_nothing(const LayerPlan& plan, const std::string& stage_root, bool fold_case,
                                const LoaderSay& say)
{
    if (plan.layers.empty())
        return;
    std::string problem;
    const std::vector<std::string> game = top_level_folders(plan.layers.back(), problem);
    if (!problem.empty())
        return;
    // Every layer but the game folder and the staging folders is a folder mod.
    for (size_t i = 0; i + 1 < plan.layers.size(); ++i) {
        const std::string& layer = plan.layers[i];
        // Staged file entries are no folder mods; respelled trees are.
        if (path_is_within(layer, stage_root) &&
            !path_is_within(layer, stage_root + "/" + respelled_folder_name))
            continue;
        std::vector<std::string> mod = top_level_folders(layer, problem);
        if (!problem.empty() || !mod_matches_nothing(mod, game, fold_case))
            continue;
        std::sort(mod.begin(), mod.end());
        std::string names;
        for (const std::string& name : mod)
            names += (names.empty() ? "" : ", ") + name;
        say("mod " + fs::path(layer).filename().string() +
            " changes nothing in the game folder: none of its top-level folders (" + names + ") exists there");
    }
}

std::function<int(const std::string&, NamespaceLaunch&)> game_command_chooser(const std::string& exe,
                                                                                 const LoaderSay& say)
{
    return [exe, say](const std::string& first_bytes, NamespaceLaunch& launch) {
        if (!is_windows_program(first_bytes)) {
            launch.command = {exe};
            return 0;
        }
        const std::string wine = environment("WINE").empty() ? "wine" : environment("WINE");
        std::string prefix = environment("WINEPREFIX");
        if (prefix.empty())
            prefix = environment("HOME") + "/.wine";
        WineServerProbe probe = platform_probe_wineserver(prefix);
        if (probe.running) {
            // A server lingers a few seconds after any Wine program ends.
            say("a wineserver for the prefix \"" + prefix + "\" still runs outside the loader (" + probe.socket +
                "); waiting up to " + std::to_string(wineserver_wait_seconds) + " s for it to end");
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(wineserver_wait_seconds);
            while (probe.running && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                probe = platform_probe_wineserver(prefix);
            }
            if (probe.running) {
                say("refused: a wineserver for the prefix \"" + prefix + "\" is still running outside the "
                    "loader (" + probe.socket + "); through it the game would see the real game folder and write "
                    "into it. End it (WINEPREFIX=\"" + prefix + "\" wineserver -k) and press Play again");
                return loader_exit_busy;
            }
            say("the outside wineserver has ended");
        }
        launch.wine = true;
        launch.wineserver = environment("WINESERVER").empty() ? "wineserver" : environment("WINESERVER");
        launch.command = {wine, exe};
        say("a Windows program: running it with \"" + wine + "\" (prefix \"" + prefix + "\")");
        return 0;
    };
}

void make_work_folder_usable(const std::string& work)
{
    const fs::path inner = fs::path(work) / "work";
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(inner, code)))
        return;
    fs::permissions(inner, fs::perms::owner_all, fs::perm_options::add, code);
    fs::recursive_directory_iterator it(inner, code);
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
        std::error_code status_code;
        if (fs::is_directory(it->symlink_status(status_code)))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, status_code);
    }
}

namespace {

// The loader's folders of one game and pack, outside the game folder and
// outside mods: the game's writes, the overlay's work folder, the staged
// files and the lock.
struct OverwriteFolders {
    std::string upper;
    std::string work;
    std::string stage;
    std::string lock;
    FileLock held_lock;  // for the whole run
};

// The Linux loader's own check of the game folder, after the shared checks
// of the command line.
int check_request(const LoaderRequest& request, const LoaderSay& say)
{
    KeptFolders kept;
    kept.home = loader_real_path(environment("HOME"));
    kept.data = loader_real_path(request.data);
    const std::string target_problem = refused_game_folder(request.target, kept, false);
    if (!target_problem.empty()) {
        say("refused: " + target_problem);
        return loader_exit_refused;
    }
    return loader_go_on;
}

// Makes the game's overwrite folders (the user's own, never reached through a
// link), takes the lock of the game and pack, and checks that the overlay may
// use the folders.
int prepare_overwrite(const LoaderRequest& request, const LoaderSay& say, OverwriteFolders& folders)
{
    const std::string& game = request.arguments.game;
    const std::string& pack = request.arguments.pack;
    folders.lock = overwrite_path(game, "." + pack + ".lock");
    folders.upper = overwrite_path(game, pack);
    folders.work = overwrite_path(game, "." + pack + ".work");
    folders.stage = overwrite_path(game, "." + pack + ".stage");
    // Every part below the data directory, not only the last: a link at
    // overwrite/GAME would put the lock, the writes and the emptied staging
    // folder elsewhere.
    for (const std::string& path : {folders.lock, folders.upper, folders.work, folders.stage}) {
        const std::string link = link_in_data_directory(path);
        if (!link.empty()) {
            say("refused: " + link + ", on the way to \"" + path + "\"");
            return loader_exit_refused;
        }
    }
    if (!make_folder(overwrite_path(game, std::string()), say))
        return loader_exit_system;
    const std::string lock_problem = platform_not_own(folders.lock, false);
    if (!lock_problem.empty()) {
        say("refused: the lock \"" + folders.lock + "\": " + lock_problem);
        return loader_exit_refused;
    }
    const int locked = take_loader_lock(folders.lock, folders.held_lock,
                                        "another loader is running game \"" + game + "\" with pack \"" + pack +
                                            "\" (" + folders.lock + ")",
                                        say);
    if (locked != loader_go_on)
        return locked;
    if (!make_own_folders({folders.upper, folders.work, folders.stage}, say).empty())
        return loader_exit_refused;
    // The kernel would take these inside the game folder; never let it.
    for (const std::string& folder : {folders.upper, folders.work}) {
        if (path_is_within(loader_real_path(folder), request.target)) {
            say("refused: the folder \"" + folder + "\" lies inside the game folder \"" + request.target + "\"");
            return loader_exit_refused;
        }
    }
    if (!platform_same_filesystem(folders.upper, folders.work)) {
        say("refused: \"" + folders.upper + "\" and \"" + folders.work + "\" are on different filesystems");
        return loader_exit_refused;
    }
    make_work_folder_usable(folders.work);
    return loader_go_on;
}

// Reads the two sets with their order files, leaves out the entries linked
// outside their set, plans the layers, checks them and stages the file
// entries.
int plan_mods(const LoaderRequest& request, const OverwriteFolders& folders, const LoaderSay& say,
              LayerPlan& plan)
{
    const std::string& game = request.arguments.game;
    std::vector<std::string> lines;
    const std::vector<PlanEntry> entries =
        plan_for_play(read_mod_set_at(loader_real_path(request.global_folder), order_file_path(game, global_folder_name)),
                      read_mod_set_at(loader_real_path(request.pack_folder), order_file_path(game, request.arguments.pack)),
                      folders.upper, lines);
    for (const std::string& line : lines)
        say(line);
    plan = plan_layers(entries, folders.stage, request.target);
    // The rule book's decision: letter case ignored for a Windows game (as
    // the game sees its folder) or when the game file says so.
    const bool fold_case = play_ignores_letter_case(game, request.arguments.exe, request.target, entries);
    if (plan.layers.size() > max_overlay_layers) {
        say("refused: " + std::to_string(plan.layers.size()) + " layers (" + std::to_string(plan.layers.size() - 1) +
            " mods and staging folders, and the game folder), but the overlay takes at most " +
            std::to_string(max_overlay_layers));
        return loader_exit_usage;
    }
    if (fold_case && !respell_layers(entries, request.target, folders.stage, plan, say))
        return loader_exit_system;
    warn_mods_matching_nothing(plan, folders.stage, fold_case, say);
    std::vector<std::string> layer_folders = plan.layers;
    layer_folders.push_back(folders.upper);
    layer_folders.push_back(folders.work);
    const std::string mounted_below =
        mount_point_below(mount_points_of(read_whole_file("/proc/self/mountinfo")), layer_folders);
    if (!mounted_below.empty()) {
        say("refused: \"" + mounted_below + "\" is a mount point inside a layer; the overlay cannot be "
            "mounted over it");
        return loader_exit_refused;
    }
    if (!stage_file_entries(plan, folders.stage, say))
        return loader_exit_system;
    return loader_go_on;
}

}  // namespace

int run_checked_loader(const LoaderRequest& request, const LoaderSay& say)
{
    int status = check_request(request, say);
    if (status != loader_go_on)
        return status;
    OverwriteFolders folders;
    status = prepare_overwrite(request, say, folders);
    if (status != loader_go_on)
        return status;
    LayerPlan plan;
    status = plan_mods(request, folders, say, plan);
    if (status != loader_go_on)
        return status;

    NamespaceLaunch launch;
    launch.layers = plan.layers;
    launch.upper = folders.upper;
    launch.work = folders.work;
    launch.target = request.target;
    launch.legacy_only = environment("TALLOWICK_LOADER_MOUNT") == "legacy";
    if (request.wrapper) {
        // The launcher's command, as given, in the launcher's working folder.
        std::error_code code;
        launch.cwd = fs::current_path(code).string();
        if (code) {
            say("refused: the working folder cannot be read: " + code.message());
            return loader_exit_system;
        }
        launch.wrapper = true;
        launch.command = request.command;
    } else {
        launch.cwd = request.arguments.cwd;
        // The executable is read inside the namespace, where a mod may provide it.
        launch.exe = request.arguments.exe;
        launch.choose_command = game_command_chooser(request.arguments.exe, say);
    }

    say("layers, highest first:");
    for (size_t i = 0; i < plan.layers.size(); ++i)
        say("  " + std::to_string(i + 1) + ". " + plan.layers[i]);
    say("writes go to \"" + folders.upper + "\" (work folder \"" + folders.work + "\")");

    status = platform_run_in_namespace(launch, say);
    say("result: exit status " + std::to_string(status) +
        (status > 128 && status < 128 + 65 ? " (signal " + std::to_string(status - 128) + ")" : ""));
    return status;
}
