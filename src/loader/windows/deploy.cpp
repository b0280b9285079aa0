/*
 * Portable checks and reads around a Play that lays a pack into a game folder. check_deploy_target
 * answers with "" or a line saying why the target folder or the plan is refused: a relative or
 * missing folder, a link on the way to the Play's data folders, a refused folder, a folder that
 * cannot be written, or a name Windows cannot hold. read_deploy_plan builds the plan from the
 * global set and the pack, handing each problem line to `say`. The other functions answer about
 * one game from the data directory: whether a journal is left, where its lock is, and which folder
 * its game file names.
 */
#include "loader/windows/deploy.h"

#include <filesystem>

#include "modset/windows_names.h"
#include "loader/windows/deploy_names.h"
#include "loader/windows/deploy_run.h"
#include "loader/windows/deploy_files.h"
#include "modset/game_folders.h"
#include "platform/platform.h"
#include "storage/ini_file.h"
#include "storage/paths.h"

namespace fs = std::filesystem;
using namespace deploy_detail;

std::string check_deploy_target(const DeployTarget& target, const std::vector<PlanEntry>& plan)
{
    const std::string data = data_directory();
    if (data.empty())
        return no_data_directory;
    const std::string& folder = target.game_folder;
    // An empty or relative path is refused before it is resolved.
    if (folder.empty() || !fs::u8path(folder).is_absolute())
        return "the game folder \"" + folder + "\" is not an absolute path";
    bool is_folder = false;
    std::string error;
    // The resolved form, without trailing separators, is what the refused-folder checks and the
    // write test see.
    const std::string resolved = without_trailing_separators(platform_real_path(folder, is_folder, error));
    if (resolved.empty() || !is_folder)
        return "the game folder \"" + folder + "\" does not exist";
    // Falls back to the given path when it cannot be resolved, so the home and data folders are
    // still compared in some form.
    const auto resolved_or_given = [](const std::string& path) {
        bool ignored_folder = false;
        std::string ignored;
        const std::string real = platform_real_path(path, ignored_folder, ignored);
        return real.empty() ? path : real;
    };
    // The folders below the data directory a Play writes into, reached
    // through no link part by part: a link planted at overwrite/GAME would
    // take the game's writes elsewhere.
    for (const std::string& path : {overwrite_path(target.game, target.pack), deploy_path(target.game, "")}) {
        const std::string link = link_in_data_directory(path);
        if (!link.empty())
            return path_for_line(link) + ", on the way to \"" + path_for_line(path) +
                   "\"; remove the link and start again";
    }
    KeptFolders kept;
    const std::string home = deploy_home_folder();
    if (!home.empty())
        kept.home = resolved_or_given(home);
    kept.data = resolved_or_given(data);
    kept.windows = deploy_windows_folder();
    const std::string refused = refused_game_folder(resolved, kept, true);
    if (!refused.empty())
        return refused;
    if (!deploy_folder_writable(resolved))
        return "the game folder \"" + folder + "\" cannot be written by this user (a folder such as Program Files "
               "needs administrator rights); move the game to a folder of your own";
    // The first name Windows cannot hold ends the check, in plan order.
    for (const PlanEntry& entry : plan) {
        const std::string problem = windows_name_problem(entry.name);
        if (!problem.empty())
            return "the mod \"" + entry.path + "\" has a name Windows cannot hold (" + problem + ")";
    }
    return "";
}

std::vector<PlanEntry> read_deploy_plan(const std::string& game, const std::string& pack, const DeploySay& say)
{
    std::vector<std::string> lines;
    // The global set comes first, as the lower layer. Order-file problems are collected into
    // `lines` and said only after the plan is built.
    const std::vector<PlanEntry> plan =
        plan_for_play(read_mod_set(game, global_folder_name), read_mod_set(game, pack), overwrite_path(game, pack), lines);
    for (const std::string& line : lines)
        say(line);
    return plan;
}

bool deploy_play_unfinished(const std::string& game)
{
    // The name is checked first, so journals_left never sees a name that is no plain folder name.
    return is_plain_folder_name(game) && !data_directory().empty() && journals_left(game);
}

std::string deploy_lock_path(const std::string& game)
{
    // A non-empty result from reach_deploy_folder is a problem, such as a link on the way, and
    // yields "".
    if (!is_plain_folder_name(game) || !reach_deploy_folder(game, true).empty())
        return "";
    return deploy_path(game, "lock");
}

std::string deploy_game_folder(const std::string& game, std::string& problem)
{
    problem.clear();
    if (data_directory().empty()) {
        problem = no_data_directory;
        return "";
    }
    if (!is_plain_folder_name(game)) {
        problem = "the game's name \"" + game + "\" is no plain folder name";
        return "";
    }
    const std::string file = game_file_path(game);
    std::string text, error;
    bool found = false;
    if (!deploy_read_regular_file(file, text, found, error)) {
        problem = "the game's file cannot be read (" + error + ")";
        return "";
    }
    if (!found) {
        problem = "the game \"" + game + "\" is gone (its game file \"" + file + "\" is missing)";
        return "";
    }
    // A text that cannot be parsed gives a null store, treated like a missing CWD.
    IniFile* store = IniFile::from_text(text.data(), text.size());
    const char* cwd = store ? store->value("game", "cwd") : nullptr;
    const std::string folder = cwd ? cwd : "";
    IniFile::release(store);
    if (folder.empty()) {
        problem = "the game file \"" + file + "\" names no folder (CWD)";
        return "";
    }
    bool is_folder = false;
    const std::string resolved = platform_real_path(folder, is_folder, error);
    if (resolved.empty() || !is_folder) {
        problem = "the game's folder \"" + folder + "\" (in \"" + file + "\") does not exist";
        return "";
    }
    // Trailing separators are trimmed as in check_deploy_target, so both give the same form of the
    // same folder.
    return without_trailing_separators(resolved);
}
