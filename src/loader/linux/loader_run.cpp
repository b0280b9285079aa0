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

#include "modset/mod_set.h"
#include "loader/linux/loader_linux.h"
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
    std::error_code code;
    fs::remove_all(stage_root, code);
    if (code) {
        say("cannot empty the staging folder \"" + stage_root + "\": " + code.message());
        return false;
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

void keep_entries_inside_set(ModSet& set, const LoaderSay& say)
{
    const std::string& folder = set.folder;
    // Only the entries that play (play_plan's choice) become layers.
    auto plays = [](const SetEntry& entry) {
        return entry.present && entry.enabled && !entry.name.empty() && entry.name[0] != '.';
    };
    // The folder entries that are not links: a link onto one of them (or
    // into or around one) would make the overlay refuse overlapping layers.
    std::vector<std::string> plain_folders;
    for (const SetEntry& entry : set.entries) {
        std::error_code code;
        const std::string path = folder + "/" + entry.name;
        if (plays(entry) && entry.kind == SetEntryKind::folder && !fs::is_symlink(fs::symlink_status(path, code)))
            plain_folders.push_back(path);
    }
    auto left_out = [&](const SetEntry& entry) {
        const std::string path = folder + "/" + entry.name;
        std::error_code code;
        if (!plays(entry) || !fs::is_symlink(fs::symlink_status(path, code)))
            return false;
        const std::string resolved = loader_real_path(path);
        if (!resolved.empty() && !path_is_within(resolved, folder)) {
            say("refused: the entry \"" + path + "\" is a link to \"" + resolved +
                "\", outside its set's folder; it is left out");
            return true;
        }
        bool overlaps = false;
        for (const std::string& other : plain_folders)
            overlaps = overlaps || (entry.kind == SetEntryKind::folder && !resolved.empty() &&
                                    (path_is_within(resolved, other) || path_is_within(other, resolved)));
        if (overlaps) {
            say("refused: the entry \"" + path + "\" is a link to \"" + resolved +
                "\", which overlaps another entry of its set; it is left out");
            return true;
        }
        return false;
    };
    set.entries.erase(std::remove_if(set.entries.begin(), set.entries.end(), left_out), set.entries.end());
}

void warn_mods_matching_nothing(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say)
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
        if (path_is_within(layer, stage_root))
            continue;
        std::vector<std::string> mod = top_level_folders(layer, problem);
        if (!problem.empty() || !mod_matches_nothing(mod, game))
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
};

// The shared checks of the command line, then the Linux loader's own check
// of the game folder.
int check_request(const std::vector<std::string>& argv, const LoaderSay& say, LoaderRequest& request)
{
    const int status = check_loader_request(argv, say, request);
    if (status != loader_go_on)
        return status;
    const std::string target_problem =
        check_target(request.target, loader_real_path(environment("HOME")), loader_real_path(request.data));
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
    if (!make_folder(overwrite_path(game, std::string()), say))
        return loader_exit_system;
    folders.lock = overwrite_path(game, "." + pack + ".lock");
    const std::string lock_problem = platform_not_own(folders.lock, false);
    if (!lock_problem.empty()) {
        say("refused: the lock \"" + folders.lock + "\": " + lock_problem);
        return loader_exit_refused;
    }
    std::string error;
    const int locked = platform_lock_file(folders.lock, error);
    if (locked < 0) {
        say("cannot take the lock \"" + folders.lock + "\": " + error);
        return loader_exit_system;
    }
    if (locked == 0) {
        say("refused: another loader is running game \"" + game + "\" with pack \"" + pack + "\" (" +
            folders.lock + ")");
        return loader_exit_busy;
    }
    folders.upper = overwrite_path(game, pack);
    folders.work = overwrite_path(game, "." + pack + ".work");
    folders.stage = overwrite_path(game, "." + pack + ".stage");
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
    ModSet global_set = read_mod_set_at(loader_real_path(request.global_folder), order_file_path(game, global_folder_name));
    ModSet pack_set = read_mod_set_at(loader_real_path(request.pack_folder), order_file_path(game, request.arguments.pack));
    for (ModSet* set : {&global_set, &pack_set}) {
        for (const std::string& problem : set->problems)
            say(problem);
        keep_entries_inside_set(*set, say);
    }
    plan = plan_layers(play_plan(global_set, pack_set), folders.stage, request.target);
    if (plan.layers.size() > max_overlay_layers) {
        say("refused: " + std::to_string(plan.layers.size()) + " layers (" + std::to_string(plan.layers.size() - 1) +
            " mods and staging folders, and the game folder), but the overlay takes at most " +
            std::to_string(max_overlay_layers));
        return loader_exit_usage;
    }
    warn_mods_matching_nothing(plan, folders.stage, say);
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

int run_loader(const std::vector<std::string>& argv)
{
    LoaderRequest request;
    request.data = data_directory();
    std::string log_file;
    const LoaderSay say = [&log_file](const std::string& line) { loader_say(log_file, line); };
    if (!request.data.empty() && !open_loader_log(log_file, say))
        return loader_exit_refused;

    int status = check_request(argv, say, request);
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
    launch.cwd = request.arguments.cwd;
    // The executable is read inside the namespace, where a mod may provide it.
    launch.exe = request.arguments.exe;
    launch.choose_command = game_command_chooser(request.arguments.exe, say);

    say("layers, highest first:");
    for (size_t i = 0; i < plan.layers.size(); ++i)
        say("  " + std::to_string(i + 1) + ". " + plan.layers[i]);
    say("writes go to \"" + folders.upper + "\" (work folder \"" + folders.work + "\")");

    status = platform_run_in_namespace(launch, say);
    say("result: exit status " + std::to_string(status) +
        (status > 128 && status < 128 + 65 ? " (signal " + std::to_string(status - 128) + ")" : ""));
    return status;
}
