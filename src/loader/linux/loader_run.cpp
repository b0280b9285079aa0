/*
 * Carries one Linux Play from a checked request to the game's exit status. check_request vets the
 * game folder, and prepare_overwrite takes the game-and-pack lock and makes the overwrite, work
 * and stage folders. prepare_folders resolves the mods folder and each extra folder of the game
 * layout. plan_mods turns the global and pack sets into overlay layers per folder, respells them
 * when letter case is ignored, and stages file entries. run_checked_loader calls these in order,
 * stopping at the first status other than loader_go_on, then builds the NamespaceLaunch, sets
 * extra folders' writes aside, runs the namespace and puts those writes back.
 */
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
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "loader/linux/loader_folders.h"
#include "loader/linux/loader_respell.h"
#include "modset/game_layout.h"
#include "modset/letter_case.h"
#include "modset/mod_set.h"
#include "loader/linux/loader_linux.h"
#include "loader/loader_lock.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields empty text, which mount_points_of then receives.
std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An unset variable and an empty one both give empty text, so callers treat WINE="" like an unset
// WINE.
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

// Empties the staging folder, except the respelled trees, then hard-links or copies each staged
// file entry into it. The result is false only when the folder cannot be emptied or made.
bool stage_file_entries(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say)
{
    // Everything but the respelled trees, which are kept between Plays.
    std::error_code code;
    // A staging folder that is missing or unreadable ends the loop quietly; only a failed removal
    // refuses.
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
    // The folder is still emptied when nothing is staged, so nothing staged by an earlier Play
    // remains.
    if (plan.staging_folders.empty())
        return true;
    // platform_make_own_folder returns a problem text, which is empty when the folder is
    // acceptable.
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
        // canonical resolves links, so the hard link goes to the real file. A dangling link fails
        // here, and the entry is skipped with a line.
        const fs::path source = fs::canonical(file.source, resolve_code);
        if (resolve_code) {
            say("skipping the entry \"" + file.source + "\": " + resolve_code.message());
            continue;
        }
        std::error_code link_code;
        // link_code is kept so that, if the copy also fails, the message can name both causes.
        fs::create_hard_link(source, file.destination, link_code);
        if (!link_code)
            continue;
        std::error_code copy_code;
        fs::copy_file(source, file.destination, fs::copy_options::overwrite_existing, copy_code);
        // A skipped entry does not stop the Play; the function still returns true.
        if (copy_code)
            say("skipping the entry \"" + file.source + "\": it can be neither linked (" + link_code.message() +
                ") nor copied (" + copy_code.message() + ")");
    }
    return true;
}

// Stops at the first folder it cannot make as the user's own and returns that folder's path;
// returns empty when all passed.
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
    // The last layer is the game folder, the lowest layer, and its top-level folders are what a
    // mod must match. If it cannot be read, no warning is given.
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
        // A mod folder that cannot be read is not reported.
        if (!problem.empty() || !mod_matches_nothing(mod, game, fold_case))
            continue;
        // Sorting keeps the listed names in a stable order across runs.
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
    // exe and say are captured by value because the lambda runs later, inside the namespace, after
    // this function has returned.
    return [exe, say](const std::string& first_bytes, NamespaceLaunch& launch) {
        // A program that is not a Windows program runs directly as exe, with no Wine.
        if (!is_windows_program(first_bytes)) {
            launch.command = {exe};
            return 0;
        }
        // WINE names another Wine program; unset or empty means plain "wine".
        const std::string wine = environment("WINE").empty() ? "wine" : environment("WINE");
        std::string prefix = environment("WINEPREFIX");
        if (prefix.empty())
            prefix = environment("HOME") + "/.wine";
        WineServerProbe probe = platform_probe_wineserver(prefix);
        // As the refusal below says, a server outside the namespace would let the game see and
        // write the real game folder.
        if (probe.running) {
            // A server lingers a few seconds after any Wine program ends.
            say("a wineserver for the prefix \"" + prefix + "\" still runs outside the loader (" + probe.socket +
                "); waiting up to " + std::to_string(wineserver_wait_seconds) + " s for it to end");
            // The check polls every 100 ms until the deadline, so a wait of N seconds makes about
            // 10 × N probes.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(wineserver_wait_seconds);
            while (probe.running && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                probe = platform_probe_wineserver(prefix);
            }
            if (probe.running) {
                say("refused: a wineserver for the prefix \"" + prefix + "\" is still running outside the "
                    "loader (" + probe.socket + "); through it the game would see the real game folder and write "
                    "into it. End it (WINEPREFIX=\"" + prefix + "\" wineserver -k) and press Play again");
                // This status ends the Play before the game starts.
                return loader_exit_busy;
            }
            say("the outside wineserver has ended");
        }
        // launch.wine asks platform_run_in_namespace for a private server folder and for a wait on
        // the server with `wineserver`.
        launch.wine = true;
        launch.wineserver = environment("WINESERVER").empty() ? "wineserver" : environment("WINESERVER");
        launch.command = {wine, exe};
        say("a Windows program: running it with \"" + wine + "\" (prefix \"" + prefix + "\")");
        return 0;
    };
}

// Adds owner read, write and search permissions to work/work and to every folder below it, so that
// folders an earlier mount left there can be entered and removed.
void make_work_folder_usable(const std::string& work)
{
    const fs::path inner = fs::path(work) / "work";
    std::error_code code;
    // Without an inner work folder there is nothing to do; symlink_status keeps a link named work
    // from being followed.
    if (!fs::is_directory(fs::symlink_status(inner, code)))
        return;
    // The top folder is opened first so the iterator can enter it.
    fs::permissions(inner, fs::perms::owner_all, fs::perm_options::add, code);
    fs::recursive_directory_iterator it(inner, code);
    // Each folder's permissions are widened before increment descends into it, so a locked folder
    // never stops the walk.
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
    // The lock stays held as long as this object lives, which is the whole of run_checked_loader.
    FileLock held_lock;  // for the whole run
};

// The Linux loader's own check of the game folder, after the shared checks
// of the command line.
int check_request(const LoaderRequest& request, const LoaderSay& say)
{
    // The home and data folders are passed so that refused_game_folder can judge the target
    // against them.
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
    // For pack p, these are p, .p.lock, .p.work and .p.stage in the game's overwrite folder; the
    // dot names keep them apart from the writes folder p.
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
    // An empty name makes the game's overwrite folder itself.
    if (!make_folder(overwrite_path(game, std::string()), say))
        return loader_exit_system;
    // The lock file must be the user's own before it is opened and locked.
    const std::string lock_problem = platform_not_own(folders.lock, false);
    if (!lock_problem.empty()) {
        say("refused: the lock \"" + folders.lock + "\": " + lock_problem);
        return loader_exit_refused;
    }
    // The lock is taken before the shared folders are made or used, so a second loader for the
    // same game and pack stops here.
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
        // The check uses the real path of each folder, so a folder reached through the game folder
        // by another name is caught too.
        if (path_is_within(loader_real_path(folder), request.target)) {
            say("refused: the folder \"" + folder + "\" lies inside the game folder \"" + request.target + "\"");
            return loader_exit_refused;
        }
    }
    // An overlay needs its upper and work folders on one filesystem, so a split is refused before
    // mounting.
    if (!platform_same_filesystem(folders.upper, folders.work)) {
        say("refused: \"" + folders.upper + "\" and \"" + folders.work + "\" are on different filesystems");
        return loader_exit_refused;
    }
    make_work_folder_usable(folders.work);
    return loader_go_on;
}

// The folders of the game's layout, each resolved and checked as the game
// folder is, with their loader folders made and, for a folder kept per
// pack, the pack's copy: [0] the mods folder (CWD when the game file names
// none), then the extra folders in the file's order.
int prepare_folders(const LoaderRequest& request, const OverwriteFolders& overwrite, const LoaderSay& say,
                    std::vector<PlayFolder>& folders)
{
    const std::string& game = request.arguments.game;
    const std::string& pack = request.arguments.pack;
    const GameLayout& layout = request.layout;
    for (const std::string& problem : layout.problems)
        say("the game file: " + problem);
    const std::string place = extra_folders_place(game, pack);
    // The path checked runs through place to its aside folder, where extra folders' writes are
    // moved during a run.
    const std::string link = link_in_data_directory(place + "/aside");
    if (!link.empty()) {
        say("refused: " + link + ", on the way to \"" + place + "\"");
        return loader_exit_refused;
    }
    // Writes that a Play cut short left aside are moved back before anything else, so no writes
    // are lost or laid twice.
    if (!move_writes_set_aside_back(place, overwrite.upper, say)) {
        say("refused: the writes a Play cut short left aside are not all back (see above)");
        return loader_exit_refused;
    }
    int status = loader_go_on;

    KeptFolders kept;
    kept.home = loader_real_path(environment("HOME"));
    kept.data = loader_real_path(request.data);
    // max with 1 means the mods folder is handled even when the layout names no folders; it is
    // then the working folder.
    const size_t count = std::max<size_t>(1, layout.folders.size());
    for (size_t i = 0; i < count; ++i) {
        PlayFolder folder;
        const GameFolder* named = i < layout.folders.size() ? &layout.folders[i] : nullptr;
        folder.name = i == 0 || named == nullptr ? std::string() : named->name;
        folder.per_pack = named != nullptr && named->per_pack;
        // When the mods folder is not named, folder 0 is the working folder and takes the
        // request's already checked target.
        const std::string given = i == 0 && !request.mods_folder_named ? request.arguments.cwd : named->path;
        folder.target = i == 0 && !request.mods_folder_named ? request.target : loader_real_path(given);
        const std::string what = i == 0 ? std::string("the mods folder") : "the folder " + folder.name;
        std::error_code code;
        if (folder.target.empty() || !fs::is_directory(loader_native_path(folder.target), code)) {
            say("refused: " + what + " \"" + given + "\" does not exist");
            return loader_exit_refused;
        }
        const std::string problem = refused_game_folder(folder.target, kept, false);
        if (!problem.empty()) {
            say("refused: " + what + ": " + problem);
            return loader_exit_refused;
        }
        // Two entries resolving to the same real folder are refused, whatever the spelling of
        // their paths.
        for (const PlayFolder& other : folders) {
            if (other.target == folder.target) {
                say("refused: " + what + " \"" + given + "\" is " +
                    (other.name.empty() ? std::string("the mods folder") : "the folder " + other.name) +
                    " too; each folder may be named once");
                return loader_exit_refused;
            }
        }
        folder.own = folder.target;
        // The mods folder uses the game's overwrite folders. An extra folder gets its work and
        // stage folders under place, and plan_mods sets its upper folder.
        if (i == 0) {
            folder.upper = overwrite.upper;
            folder.work = overwrite.work;
            folder.stage = overwrite.stage;
        } else {
            folder.work = place + "/" + folder.name + ".work";
            folder.stage = place + "/" + folder.name + ".stage";
            if (!make_own_folders({place, folder.work, folder.stage}, say).empty())
                return loader_exit_refused;
            make_work_folder_usable(folder.work);
        }
        folders.push_back(std::move(folder));
    }
    // The kernel would take these inside a folder it mounts over; never let it.
    for (const PlayFolder& folder : folders) {
        for (const PlayFolder& other : folders) {
            for (const std::string& own : {other.work, other.stage, place}) {
                if (path_is_within(loader_real_path(own), folder.target)) {
                    say("refused: the folder \"" + own + "\" lies inside the folder \"" + folder.target + "\"");
                    return loader_exit_refused;
                }
            }
        }
    }
    // Copied only once every folder has passed.
    for (PlayFolder& folder : folders) {
        if (!folder.per_pack)
            continue;
        status = take_pack_copy(
            folder, per_pack_copy_path(game, pack, folder.name.empty() ? mods_folder_key : folder.name), say);
        if (status != loader_go_on)
            return status;
    }
    return loader_go_on;
}

// Whether the folder holds anything.
bool holds_something(const std::string& folder)
{
    std::error_code code;
    // A folder that is missing or unreadable counts as holding nothing.
    return fs::is_directory(folder, code) && !fs::is_empty(folder, code) && !code;
}

// Reads the two sets with their order files, leaves out the entries linked
// outside their set, plans each folder's layers, checks them and stages the
// file entries (which go to the mods folder only).
int plan_mods(const LoaderRequest& request, const OverwriteFolders& overwrite, const LoaderSay& say,
              std::vector<PlayFolder>& folders)
{
    const std::string& game = request.arguments.game;
    std::vector<std::string> lines;
    // plan_for_play merges the global and pack sets with their order files. Its lines are gathered
    // first and said after the call.
    const std::vector<PlanEntry> entries =
        plan_for_play(read_mod_set_at(loader_real_path(request.global_folder), order_file_path(game, global_folder_name)),
                      read_mod_set_at(loader_real_path(request.pack_folder), order_file_path(game, request.arguments.pack)),
                      overwrite.upper, lines);
    for (const std::string& line : lines)
        say(line);
    // Top-level names of extra folders matter only when the layout has extra folders.
    const std::vector<std::string> extra_tops =
        folders.size() > 1 ? extra_top_names(request.layout) : std::vector<std::string>();
    // The folder the game's program lies in (the deepest that holds it).
    const std::string exe_parent = loader_real_path(fs::path(request.arguments.exe).parent_path().string());
    size_t exe_folder = 0;
    bool exe_found = false;
    for (size_t i = 0; i < folders.size(); ++i) {
        PlayFolder& folder = folders[i];
        folder.plan = i == 0 ? entries : plan_for_folder(entries, request.layout, i);
        // The deepest folder holding the program wins. For example, with folders /g and /g/bin and
        // the program in /g/bin, /g/bin is chosen because its target is longer.
        if (!exe_parent.empty() && path_is_within(exe_parent, folder.target) &&
            (!exe_found || folder.target.size() > folders[exe_folder].target.size())) {
            exe_folder = i;
            exe_found = true;
        }
        if (i == 0)
            continue;
        const std::string top = extra_folder_top_name(folder.name);
        // An extra folder's writes go by default under the top name in the mods folder's upper
        // folder; an overwrite entry in its plan replaces that path.
        folder.writes = overwrite.upper + "/" + top;
        bool mods = false;
        for (const PlanEntry& entry : folder.plan) {
            if (entry.overwrite)
                folder.writes = entry.path;
            else
                mods = true;
        }
        // The upper folder is named after the writes folder under place/aside, where
        // set_writes_aside moves the writes for the run.
        folder.upper = extra_folders_place(game, request.arguments.pack) + "/aside/" +
                       fs::path(folder.writes).filename().string();
        // A folder kept per pack with nothing laid over it is the pack's copy
        // itself, written in place.
        folder.bound = folder.per_pack && !mods && !holds_something(folder.writes);
    }
    // The rule book's decision, once for every folder: letter case ignored
    // for a Windows game (as the game sees the folder of its program) or when
    // the game file says so.
    const bool fold_case = play_ignores_letter_case(game, request.arguments.exe, folders[exe_folder].target,
                                                    folders[exe_folder].plan);
    std::vector<std::string> mounted;
    std::set<std::string> respelled;
    for (size_t i = 0; i < folders.size(); ++i) {
        PlayFolder& folder = folders[i];
        if (folder.bound) {
            mounted.push_back(folder.own);
            continue;
        }
        folder.layers = plan_layers(folder.plan, folder.stage, folder.own);
        // The count includes the game folder itself, so the message lists one fewer as mods and
        // staging folders.
        if (folder.layers.layers.size() > max_overlay_layers) {
            say("refused: " + std::to_string(folder.layers.layers.size()) + " layers (" +
                std::to_string(folder.layers.layers.size() - 1) + " mods and staging folders, and the game folder), "
                "but the overlay takes at most " + std::to_string(max_overlay_layers));
            return loader_exit_usage;
        }
        const std::vector<std::string> left_out = i == 0 ? extra_tops : std::vector<std::string>();
        // Trees are laid when letter case is ignored, or when the mods folder must leave out extra
        // folders' "@NAME" tops.
        if ((fold_case || !left_out.empty()) &&
            !lay_entry_trees(folder.plan, folder.own, folder.stage, fold_case, left_out, folder.layers, respelled,
                             say))
            return loader_exit_system;
        if (i == 0)
            warn_mods_matching_nothing(folder.layers, folder.stage, fold_case, say);
        // Every folder that will be mounted is collected, so the mount-point check below covers
        // all of them.
        mounted.insert(mounted.end(), folder.layers.layers.begin(), folder.layers.layers.end());
        mounted.push_back(folder.upper);
        mounted.push_back(folder.work);
    }
    if (fold_case)
        say(respelled_line(respelled.size()));
    // A mount point found below any of these folders refuses the Play.
    const std::string mounted_below =
        mount_point_below(mount_points_of(read_whole_file("/proc/self/mountinfo")), mounted);
    if (!mounted_below.empty()) {
        say("refused: \"" + mounted_below + "\" is a mount point inside a layer; the overlay cannot be "
            "mounted over it");
        return loader_exit_refused;
    }
    // Only the mods folder stages file entries.
    if (!stage_file_entries(folders[0].layers, folders[0].stage, say))
        return loader_exit_system;
    return loader_go_on;
}

// What each folder's mount is, in the order they are mounted.
std::vector<FolderMount> folder_mounts(const std::vector<PlayFolder>& folders)
{
    std::vector<FolderMount> mounts;
    // mount_order supplies the order of the folder indices; the header requires a folder to come
    // before the folders inside it.
    for (size_t i : mount_order(folders)) {
        const PlayFolder& folder = folders[i];
        FolderMount mount;
        mount.target = folder.target;
        if (folder.bound) {
            mount.bind = folder.own;
        } else {
            mount.layers = folder.layers.layers;
            mount.upper = folder.upper;
            mount.work = folder.work;
        }
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

}  // namespace

int run_checked_loader(const LoaderRequest& request, const LoaderSay& say)
{
    int status = check_request(request, say);
    if (status != loader_go_on)
        return status;
    OverwriteFolders overwrite;
    status = prepare_overwrite(request, say, overwrite);
    if (status != loader_go_on)
        return status;
    std::vector<PlayFolder> folders;
    status = prepare_folders(request, overwrite, say, folders);
    if (status != loader_go_on)
        return status;
    status = plan_mods(request, overwrite, say, folders);
    if (status != loader_go_on)
        return status;

    NamespaceLaunch launch;
    launch.mounts = folder_mounts(folders);
    // TALLOWICK_LOADER_MOUNT=legacy skips the new mount API.
    launch.legacy_only = environment("TALLOWICK_LOADER_MOUNT") == "legacy";
    if (request.wrapper) {
        // The launcher's command, as given, in the launcher's working folder.
        std::error_code code;
        // In the wrapper form, the command runs in the loader's current working folder.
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
        // The executable's first bytes are read only inside the namespace, where a mod may provide
        // or replace it.
        launch.choose_command = game_command_chooser(request.arguments.exe, say);
    }

    for (const PlayFolder& folder : folders) {
        if (folder.bound) {
            say("the folder " + folder.name + " \"" + folder.target + "\" is the pack's own copy \"" + folder.own +
                "\"");
            continue;
        }
        say(folder.name.empty() ? std::string("layers, highest first:")
                                : "layers of the folder " + folder.name + " \"" + folder.target + "\", highest first:");
        for (size_t i = 0; i < folder.layers.layers.size(); ++i)
            say("  " + std::to_string(i + 1) + ". " + folder.layers.layers[i]);
        say("writes go to \"" + (folder.name.empty() ? folder.upper : folder.writes) + "\" (work folder \"" +
            folder.work + "\")");
    }

    // An extra folder's writes leave the mods folder's upper folder for the
    // run, so that the mods folder does not show them.
    std::vector<const PlayFolder*> aside;
    // A bound folder or the mods folder sets nothing aside. After a failure, the loop stops, but
    // the folders already set aside are still put back below.
    for (const PlayFolder& folder : folders) {
        if (folder.name.empty() || folder.bound)
            continue;
        if (!set_writes_aside(folder, say)) {
            status = loader_exit_system;
            break;
        }
        aside.push_back(&folder);
    }
    // The game starts only when every extra folder's writes were set aside.
    if (status == loader_go_on)
        status = platform_run_in_namespace(launch, say);
    // Writes are put back whether or not the game ran or succeeded.
    for (const PlayFolder* folder : aside)
        put_writes_back(*folder, say);
    say("result: exit status " + std::to_string(status) +
        (status > 128 && status < 128 + 65 ? " (signal " + std::to_string(status - 128) + ")" : ""));
    return status;
}
