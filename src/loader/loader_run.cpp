/*
 * Runs the program's form of the loader on Linux, from the command line to the game's exit. It
 * opens the log, checks the request, takes a lock per game and pack, and prepares the upper, work
 * and staging folders. It then plans the overlay's layers from both sets' filtered entries, stages
 * the file entries and hands a NamespaceLaunch to platform_run_in_namespace. Every step speaks
 * through one LoaderSay, which writes to standard error and also to the log once open_loader_log
 * has set log_file. The helpers return false or a problem after saying a line, and run_loader maps
 * these results to loader_exit_ statuses.
 */
#include "loader/loader_run.h"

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
#include "platform/loader_linux.h"
#include "storage/data_directory.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// The resolved form of `path`, or "" when it does not exist.
std::string real_path(const std::string& path)
{
    std::error_code code;
    // fs::canonical follows every link and fails on a missing component, which is why an empty
    // result means the path does not exist.
    const fs::path resolved = fs::canonical(path, code);
    return code ? std::string() : resolved.string();
}

std::string read_whole_file(const std::string& path)
{
    // A file that cannot be opened yields an empty string, which then gives an empty list of mount
    // points.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string environment(const char* name)
{
    // An unset variable and an empty one both give "", and every caller treats the two alike.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Creates `folder` and its parents; false after a line when impossible.
bool make_folder(const std::string& folder, const LoaderSay& say)
{
    std::error_code code;
    // create_directories does not fail when the folder already exists, so this can run on every
    // start.
    fs::create_directories(folder, code);
    if (code) {
        say("cannot create the folder \"" + folder + "\": " + code.message());
        return false;
    }
    return true;
}

}  // namespace

void loader_say(const std::string& log_file, const std::string& line)
{
    // Control characters are escaped once, so a name holding a newline cannot split one line into
    // two, either on the pipe or in the log.
    const std::string escaped = escape_control_characters(line);
    std::fprintf(stderr, "loader: %s\n", escaped.c_str());
    std::fflush(stderr);
    if (log_file.empty())
        return;
    // The stamp stays "" when localtime fails, so the line is still logged, just with empty
    // brackets.
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    // One thread: std::localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
    // Kept open for the whole run, flushed at every line: nothing is left in
    // the buffer when the namespace's first process is forked (it says
    // things too).
    static std::string open_name;
    static std::FILE* file = nullptr;
    // Reopens only when the log's name changes; otherwise the static stream stays open across
    // calls.
    if (file == nullptr || open_name != log_file) {
        if (file != nullptr)
            std::fclose(file);
        // Never through a link, never into a file of someone else's.
        std::string error;
        const int fd = platform_open_own_file_for_append(log_file, error);
        // A failed open leaves file null, so the next line with the same name tries to open it
        // again.
        file = fd < 0 ? nullptr : fdopen(fd, "ab");
        open_name = log_file;
        if (file == nullptr)
            return;
    }
    std::fprintf(file, "[%s] %s\n", stamp, escaped.c_str());
    std::fflush(file);
}

// Lists every entry with its name and whether it is a folder. is_directory follows links, so a
// link to a folder counts as a folder. An unreadable folder, or an error while iterating, ends the
// list with what was gathered so far.
std::vector<ModSetEntry> list_mod_entries(const std::string& folder)
{
    std::vector<ModSetEntry> entries;
    std::error_code code;
    fs::directory_iterator it(folder, code);
    for (const fs::directory_iterator end; !code && it != end; it.increment(code)) {
        std::error_code status_code;
        entries.push_back({it->path().filename().string(), fs::is_directory(it->path(), status_code)});
    }
    return entries;
}

bool stage_file_entries(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say)
{
    std::error_code code;
    // Always empties the staging root first, so nothing staged by an earlier run survives. When
    // the plan has no staging folders, the root is left absent.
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
        // A broken link or a vanished file is skipped with a line, and the run goes on.
        const fs::path source = fs::canonical(file.source, resolve_code);
        if (resolve_code) {
            say("skipping the entry \"" + file.source + "\": " + resolve_code.message());
            continue;
        }
        std::error_code link_code;
        // A hard link is tried first, so no data is copied. Copying is the fallback, for example
        // when the source lies on another filesystem.
        fs::create_hard_link(source, file.destination, link_code);
        if (!link_code)
            continue;
        std::error_code copy_code;
        fs::copy_file(source, file.destination, fs::copy_options::overwrite_existing, copy_code);
        if (copy_code)
            say("skipping the entry \"" + file.source + "\": it can be neither linked (" + link_code.message() +
                ") nor copied (" + copy_code.message() + ")");
    }
    // True even when entries were skipped; only failing to create a folder fails the staging.
    return true;
}

bool open_loader_log(std::string& log_file, const LoaderSay& say)
{
    std::error_code code;
    fs::create_directories(logs_directory(), code);
    if (code)
        return true;  // no log, as with no data directory; stderr still says everything
    const std::string path = logs_directory() + "loader.log";
    // Refuses a log file that platform_not_own finds wrong before anything is written to it.
    const std::string problem = platform_not_own(path, false);
    if (!problem.empty()) {
        say("refused: the log file \"" + path + "\": " + problem);
        return false;
    }
    // A missing log sets the error code and is left alone. A log at or above loader_log_limit is
    // renamed to loader.log.1, replacing any earlier one. A failed rename is ignored and the same
    // path is used.
    const uintmax_t size = fs::file_size(path, code);
    if (!code && size >= loader_log_limit)
        fs::rename(path, path + ".1", code);
    log_file = path;
    return true;
}

std::string make_own_folders(const std::vector<std::string>& folders, const LoaderSay& say)
{
    // Stops at the first folder that cannot be made and returns its path, so the later folders are
    // never made. An empty result means every folder was made.
    for (const std::string& folder : folders) {
        const std::string problem = platform_make_own_folder(folder);
        if (!problem.empty()) {
            say("refused: the folder \"" + folder + "\": " + problem);
            return folder;
        }
    }
    return std::string();
}

// Works in two passes. The first pass collects the set's plain folders: not links, and not names
// starting with a dot. The second pass drops a link whose target leaves the set's folder, or a
// folder link whose target overlaps a plain folder. Example: with plain folder /m/A, a link /m/B
// to /m/A/sub is dropped. Entries that are not links and names starting with a dot are always
// kept.
std::vector<ModSetEntry> entries_inside_set(const std::string& folder, std::vector<ModSetEntry> entries,
                                            const LoaderSay& say)
{
    // The folder entries that are not links: a link onto one of them (or
    // into or around one) would make the overlay refuse overlapping layers.
    std::vector<std::string> plain_folders;
    for (const ModSetEntry& entry : entries) {
        std::error_code code;
        const std::string path = folder + "/" + entry.name;
        if (entry.folder && !entry.name.empty() && entry.name[0] != '.' &&
            !fs::is_symlink(fs::symlink_status(path, code)))
            plain_folders.push_back(path);
    }
    std::vector<ModSetEntry> kept;
    for (ModSetEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        std::error_code code;
        // A broken link resolves to "", passes both checks and is kept.
        if (!entry.name.empty() && entry.name[0] != '.' && fs::is_symlink(fs::symlink_status(path, code))) {
            const std::string resolved = real_path(path);
            if (!resolved.empty() && !path_is_within(resolved, folder)) {
                say("refused: the entry \"" + path + "\" is a link to \"" + resolved +
                    "\", outside its set's folder; it is left out");
                continue;
            }
            bool overlaps = false;
            // Checks overlap in both directions, target inside a plain folder or a plain folder
            // inside the target, and only for links that are folders.
            for (const std::string& other : plain_folders)
                overlaps = overlaps || (entry.folder && !resolved.empty() &&
                                        (path_is_within(resolved, other) || path_is_within(other, resolved)));
            if (overlaps) {
                say("refused: the entry \"" + path + "\" is a link to \"" + resolved +
                    "\", which overlaps another entry of its set; it is left out");
                continue;
            }
        }
        kept.push_back(std::move(entry));
    }
    return kept;
}

void warn_mods_matching_nothing(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say)
{
    // The last layer is the game folder. If its top-level folders cannot be listed, no warning is
    // given for any mod. This step only warns and never changes the run's status.
    if (plan.layers.empty())
        return;
    std::string problem;
    const std::vector<std::string> game = top_level_folders(plan.layers.back(), problem);
    if (!problem.empty())
        return;
    // Every layer but the game folder and the staging folders is a folder mod.
    for (size_t i = 0; i + 1 < plan.layers.size(); ++i) {
        const std::string& layer = plan.layers[i];
        // Staging folders hold file entries, not folder mods, so they are not compared.
        if (path_is_within(layer, stage_root))
            continue;
        std::vector<std::string> mod = top_level_folders(layer, problem);
        if (!problem.empty() || !mod_matches_nothing(mod, game))
            continue;
        // Sorted so that the line names the same folders in the same order from one run to the
        // next.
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
    // The returned callback is given the start of the executable. For a non-Windows program it
    // runs exe directly and returns 0. For a Windows program it sets up Wine, and returns
    // loader_exit_busy if an outside wineserver of the prefix outlasts the wait. exe and say are
    // captured by value.
    return [exe, say](const std::string& first_bytes, NamespaceLaunch& launch) {
        if (!is_windows_program(first_bytes)) {
            launch.command = {exe};
            return 0;
        }
        // WINE and WINEPREFIX override the defaults: the plain name wine, and HOME plus "/.wine".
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
            // Re-probes every 100 ms until the server is gone or the deadline passes. With
            // wineserver_wait_seconds at 10, that is at most about 100 probes.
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
        // launch.wine and launch.wineserver are set only on this Windows path; the non-Windows
        // path leaves them untouched.
        launch.wine = true;
        launch.wineserver = environment("WINESERVER").empty() ? "wineserver" : environment("WINESERVER");
        launch.command = {wine, exe};
        say("a Windows program: running it with \"" + wine + "\" (prefix \"" + prefix + "\")");
        return 0;
    };
}

void make_work_folder_usable(const std::string& work)
{
    // Acts only when work/work exists as a real folder rather than a link. It then adds owner
    // read, write and search permissions to work/work and to every folder below it, without
    // following links. Errors are ignored, and an iteration error ends the walk.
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

int run_loader(const std::vector<std::string>& argv)
{
    std::string log_file;
    // say captures log_file by reference. Lines said before open_loader_log reach only standard
    // error; lines said after it also reach the log.
    const LoaderSay say = [&log_file](const std::string& line) { loader_say(log_file, line); };

    const std::string data = data_directory();
    // Without a data directory there is no log. That case is refused only after the argument line,
    // so the refusal still follows the line naming the run on standard error.
    if (!data.empty() && !open_loader_log(log_file, say))
        return loader_exit_refused;

    LoaderArguments arguments;
    std::string error;
    if (!parse_loader_arguments(argv, arguments, error)) {
        say(error);
        say(loader_usage());
        return loader_exit_usage;
    }
    // The names are checked before they appear in the log line below.
    const std::string names = check_names(arguments.game, arguments.pack);
    if (!names.empty()) {
        say("refused: " + names);
        return loader_exit_refused;
    }
    say("game \"" + arguments.game + "\", pack \"" + arguments.pack + "\": \"" + arguments.exe + "\" in \"" +
        arguments.cwd + "\"");
    if (data.empty()) {
        say("refused: there is no data directory");
        return loader_exit_refused;
    }
    const std::string global_folder = mod_set_folder_slashed(arguments.game, global_folder_name);
    const std::string pack_folder = mod_set_folder_slashed(arguments.game, arguments.pack);
    for (const std::string& folder : {global_folder, pack_folder}) {
        std::error_code code;
        if (!fs::is_directory(folder, code)) {
            say("refused: the mod folder \"" + folder + "\" does not exist");
            return loader_exit_refused;
        }
    }
    const std::string target = real_path(arguments.cwd);
    std::error_code target_code;
    if (target.empty() || !fs::is_directory(target, target_code)) {
        say("refused: the game folder \"" + arguments.cwd + "\" does not exist");
        return loader_exit_refused;
    }
    const std::string data_real = real_path(data);
    // check_target receives the resolved home and data folders, so links cannot hide the game
    // folder's relation to them.
    const std::string target_problem = check_target(target, real_path(environment("HOME")), data_real);
    if (!target_problem.empty()) {
        say("refused: " + target_problem);
        return loader_exit_refused;
    }

    // The game's writes, its work folder, the staged files and the lock,
    // one set per game and pack, outside the game folder and outside mods.
    const std::string game_overwrite = overwrite_path(arguments.game, std::string());
    // The game's overwrite folder is made first because the lock file lives inside it.
    if (!make_folder(game_overwrite, say))
        return loader_exit_system;
    // The lock is named per pack. For pack Main it is ".Main.lock", next to the upper folder Main,
    // the work folder ".Main.work" and the staging folder ".Main.stage".
    const std::string lock = overwrite_path(arguments.game, "." + arguments.pack + ".lock");
    const std::string lock_problem = platform_not_own(lock, false);
    if (!lock_problem.empty()) {
        say("refused: the lock \"" + lock + "\": " + lock_problem);
        return loader_exit_refused;
    }
    // A negative result is an error, 0 means another process holds the lock, and a positive result
    // means the lock was taken.
    const int locked = platform_lock_file(lock, error);
    if (locked < 0) {
        say("cannot take the lock \"" + lock + "\": " + error);
        return loader_exit_system;
    }
    if (locked == 0) {
        say("refused: another loader is running game \"" + arguments.game + "\" with pack \"" +
            arguments.pack + "\" (" + lock + ")");
        return loader_exit_busy;
    }
    const std::string upper = overwrite_path(arguments.game, arguments.pack);
    const std::string work = overwrite_path(arguments.game, "." + arguments.pack + ".work");
    const std::string stage = overwrite_path(arguments.game, "." + arguments.pack + ".stage");
    if (!make_own_folders({upper, work, stage}, say).empty())
        return loader_exit_refused;
    // The kernel would take these inside the game folder; never let it.
    for (const std::string& folder : {upper, work}) {
        // Checks the resolved forms of the folders just made, so a link in the overwrite path that
        // leads into the game folder is caught too.
        if (path_is_within(real_path(folder), target)) {
            say("refused: the folder \"" + folder + "\" lies inside the game folder \"" + target + "\"");
            return loader_exit_refused;
        }
    }
    // The overlay needs the upper and work folders on one filesystem.
    if (!platform_same_filesystem(upper, work)) {
        say("refused: \"" + upper + "\" and \"" + work + "\" are on different filesystems");
        return loader_exit_refused;
    }
    make_work_folder_usable(work);

    // Each set's entries are filtered through entries_inside_set against its resolved folder
    // before planning.
    const LayerPlan plan = plan_layers(
        real_path(pack_folder), entries_inside_set(real_path(pack_folder), list_mod_entries(pack_folder), say),
        real_path(global_folder), entries_inside_set(real_path(global_folder), list_mod_entries(global_folder), say),
        stage, target);
    // The count includes the game folder. For example, 5 layers are reported as 4 mods and staging
    // folders plus the game folder.
    if (plan.layers.size() > max_overlay_layers) {
        say("refused: " + std::to_string(plan.layers.size()) + " layers (" + std::to_string(plan.layers.size() - 1) +
            " mods and staging folders, and the game folder), but the overlay takes at most " +
            std::to_string(max_overlay_layers));
        return loader_exit_usage;
    }
    warn_mods_matching_nothing(plan, stage, say);
    // The mount check covers the upper and work folders as well as every layer.
    std::vector<std::string> folders = plan.layers;
    folders.push_back(upper);
    folders.push_back(work);
    const std::string mounted_below =
        mount_point_below(mount_points_of(read_whole_file("/proc/self/mountinfo")), folders);
    if (!mounted_below.empty()) {
        say("refused: \"" + mounted_below + "\" is a mount point inside a layer; the overlay cannot be "
            "mounted over it");
        return loader_exit_refused;
    }
    // Staging comes after every check that can refuse, just before the launch.
    if (!stage_file_entries(plan, stage, say))
        return loader_exit_system;

    NamespaceLaunch launch;
    launch.layers = plan.layers;
    launch.upper = upper;
    launch.work = work;
    launch.target = target;
    // legacy_only is true only when that environment variable is exactly "legacy".
    launch.legacy_only = environment("TALLOWICK_LOADER_MOUNT") == "legacy";
    launch.cwd = arguments.cwd;
    launch.exe = arguments.exe;
    launch.choose_command = game_command_chooser(arguments.exe, say);

    // The layers are said numbered from 1, highest first, before the launch.
    say("layers, highest first:");
    for (size_t i = 0; i < plan.layers.size(); ++i)
        say("  " + std::to_string(i + 1) + ". " + plan.layers[i]);
    say("writes go to \"" + upper + "\" (work folder \"" + work + "\")");

    const int status = platform_run_in_namespace(launch, say);
    say("result: exit status " + std::to_string(status) +
        (status > 128 && status < 128 + 65 ? " (signal " + std::to_string(status - 128) + ")" : ""));
    return status;
}
