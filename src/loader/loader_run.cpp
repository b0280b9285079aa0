#include "loader/loader_run.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/loader_linux.h"
#include "storage/data_directory.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// The resolved form of `path`, or "" when it does not exist.
std::string real_path(const std::string& path)
{
    std::error_code code;
    const fs::path resolved = fs::canonical(path, code);
    return code ? std::string() : resolved.string();
}

std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string first_bytes(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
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

void loader_say(const std::string& log_file, const std::string& line)
{
    std::fprintf(stderr, "loader: %s\n", line.c_str());
    std::fflush(stderr);
    if (log_file.empty())
        return;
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
    if (file == nullptr || open_name != log_file) {
        if (file != nullptr)
            std::fclose(file);
        file = std::fopen(log_file.c_str(), "ab");
        open_name = log_file;
        if (file == nullptr)
            return;
    }
    std::fprintf(file, "[%s] %s\n", stamp, line.c_str());
    std::fflush(file);
}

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
    fs::remove_all(stage_root, code);
    if (code) {
        say("cannot empty the staging folder \"" + stage_root + "\": " + code.message());
        return false;
    }
    if (plan.staging_folders.empty())
        return true;
    if (!make_folder(stage_root, say))
        return false;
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

int run_loader(const std::vector<std::string>& argv)
{
    std::string log_file;
    const LoaderSay say = [&log_file](const std::string& line) { loader_say(log_file, line); };

    const std::string data = data_directory();
    if (!data.empty()) {
        std::error_code code;
        fs::create_directories(logs_directory(), code);
        if (!code)
            log_file = logs_directory() + "loader.log";
    }

    LoaderArguments arguments;
    std::string error;
    if (!parse_loader_arguments(argv, arguments, error)) {
        say(error);
        say(loader_usage());
        return loader_exit_usage;
    }
    say("game \"" + arguments.game + "\", pack \"" + arguments.pack + "\": \"" + arguments.exe + "\" in \"" +
        arguments.cwd + "\"");
    if (data.empty()) {
        say("refused: there is no data directory");
        return loader_exit_refused;
    }

    const std::string names = check_names(arguments.game, arguments.pack);
    if (!names.empty()) {
        say("refused: " + names);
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
    const std::string target_problem = check_target(target, real_path(environment("HOME")), data_real);
    if (!target_problem.empty()) {
        say("refused: " + target_problem);
        return loader_exit_refused;
    }

    // The game's writes, its work folder, the staged files and the lock,
    // one set per game and pack, outside the game folder and outside mods.
    const std::string game_overwrite = overwrite_path(arguments.game, std::string());
    if (!make_folder(game_overwrite, say))
        return loader_exit_system;
    const std::string lock = overwrite_path(arguments.game, "." + arguments.pack + ".lock");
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
    if (!make_folder(upper, say) || !make_folder(work, say))
        return loader_exit_system;
    // The kernel would take these inside the game folder; never let it.
    for (const std::string& folder : {upper, work}) {
        if (path_is_within(real_path(folder), target)) {
            say("refused: the folder \"" + folder + "\" lies inside the game folder \"" + target + "\"");
            return loader_exit_refused;
        }
    }
    if (!platform_same_filesystem(upper, work)) {
        say("refused: \"" + upper + "\" and \"" + work + "\" are on different filesystems");
        return loader_exit_refused;
    }
    make_work_folder_usable(work);

    const LayerPlan plan = plan_layers(real_path(pack_folder), list_mod_entries(pack_folder),
                                       real_path(global_folder), list_mod_entries(global_folder), stage, target);
    if (plan.layers.size() > max_overlay_layers) {
        say("refused: " + std::to_string(plan.layers.size()) + " layers (" + std::to_string(plan.layers.size() - 1) +
            " mods and staging folders, and the game folder), but the overlay takes at most " +
            std::to_string(max_overlay_layers));
        return loader_exit_usage;
    }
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
    if (!stage_file_entries(plan, stage, say))
        return loader_exit_system;

    NamespaceLaunch launch;
    launch.layers = plan.layers;
    launch.upper = upper;
    launch.work = work;
    launch.target = target;
    launch.legacy_options = legacy_overlay_options(plan.layers, upper, work);
    launch.legacy_only = environment("TALLOWICK_LOADER_MOUNT") == "legacy";
    launch.cwd = arguments.cwd;
    if (is_windows_program(first_bytes(arguments.exe, 2))) {
        const std::string wine = environment("WINE").empty() ? "wine" : environment("WINE");
        std::string prefix = environment("WINEPREFIX");
        if (prefix.empty())
            prefix = environment("HOME") + "/.wine";
        const WineServerProbe probe = platform_probe_wineserver(prefix);
        if (probe.running) {
            say("refused: a wineserver for the prefix \"" + prefix + "\" is already running outside the "
                "loader (" + probe.socket + "); through it the game would see the real game folder and write "
                "into it. End it (WINEPREFIX=\"" + prefix + "\" wineserver -k) and press Play again");
            return loader_exit_busy;
        }
        launch.wine = true;
        launch.wineserver = environment("WINESERVER").empty() ? "wineserver" : environment("WINESERVER");
        launch.command = {wine, arguments.exe};
        say("a Windows program: running it with \"" + wine + "\" (prefix \"" + prefix + "\")");
    } else {
        launch.command = {arguments.exe};
    }

    say("layers, highest first:");
    for (size_t i = 0; i < plan.layers.size(); ++i)
        say("  " + std::to_string(i + 1) + ". " + plan.layers[i]);
    say("writes go to \"" + upper + "\" (work folder \"" + work + "\")");

    const int status = platform_run_in_namespace(launch, say);
    say("result: exit status " + std::to_string(status) +
        (status > 128 && status < 128 + 65 ? " (signal " + std::to_string(status - 128) + ")" : ""));
    return status;
}
