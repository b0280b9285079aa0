#include "mods/overwrite_folder.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// The lock a running Play of the game and pack holds: the Linux loader's
// beside the overwrite folders (loader/linux/loader_run.cpp), the Windows loader's
// in the game's deploy folder (loader/windows/deploy.cpp).
std::string play_lock_path(const std::string& game, const std::string& pack)
{
#ifdef _WIN32
    (void)pack;
    return deploy_path(game, "lock");
#else
    return overwrite_path(game, "." + pack + ".lock");
#endif
}

// Why a mod may not be named `name` ("" when it may): New Pack's rules.
std::string name_refusal(const std::string& name)
{
    if (name.empty())
        return "Mod name invalid. Did you insert a mod name?";
    if (!is_plain_folder_name(name))
        return format_text("Mod name \"%s\" is not a valid folder name. Leave out / \\ < > : \" | ? *, a "
                           "trailing dot or space, and names such as . .. CON NUL.",
                           name.c_str());
    if (name.find("##") != std::string::npos)
        return format_text("Mod name \"%s\" is not a valid folder name. It cannot hold \"##\".", name.c_str());
    return std::string();
}

// True when `folder` is a real folder (not a link) holding something.
bool holds_something(const std::string& folder)
{
    std::error_code code;
    const fs::path path = native_path(folder);
    if (!fs::is_directory(fs::symlink_status(path, code)))
        return false;
    return !fs::is_empty(path, code) && !code;
}

}  // namespace

std::string chosen_overwrite_folder()
{
    if (chosen_sets.game.empty() || chosen_sets.pack.empty())
        return std::string();
    return overwrite_path(chosen_sets.game, chosen_sets.pack);
}

void open_overwrite_folder()
{
    const std::string folder = chosen_overwrite_folder();
    if (!folder.empty() && !path_exists(folder)) {
        log_info(
            format_text("The overwrite folder %s does not exist yet: the game has written nothing with "
                        "pack %s.",
                        path_for_line(folder).c_str(), chosen_sets.pack.c_str()));
        return;
    }
    explore_folder(folder);
}

bool make_mod_of_overwrite(const std::string& name)
{
    const std::string& game = chosen_sets.game;
    const std::string& pack = chosen_sets.pack;
    const std::string folder = chosen_overwrite_folder();
    if (folder.empty()) {
        log_error(game.empty() || pack.empty()
                      ? std::string("Choose a pack first: a mod of the overwrite folder goes into the pack.")
                      : format_text("Could not make a mod of the overwrite folder: %s.", no_data_directory));
        return false;
    }
    const std::string refusal = name_refusal(name);
    if (!refusal.empty()) {
        log_error(refusal);
        return false;
    }
    const std::string mod = mod_set_entry_path(game, pack, name);
    try {
        if (entry_present(mod)) {
            log_error(format_text("Pack %s already holds a mod named %s: choose another name.", pack.c_str(),
                                  name.c_str()));
            return false;
        }
    } catch (const std::exception& error) {
        log_error(
            format_text("Could not make the mod %s: %s", path_for_line(mod).c_str(), failure_reason(error).c_str()));
        return false;
    }
    if (!holds_something(folder)) {
        log_error(format_text("The overwrite folder %s is empty: the game has written nothing to make a mod of.",
                              path_for_line(folder).c_str()));
        return false;
    }
    // A Play running lays the folder into the game (or writes into it): it
    // stays until the game has ended.
    const std::string lock_path = play_lock_path(game, pack);
    FileLock lock;
    if (path_exists(lock_path)) {
        std::string error;
        const int locked = platform_try_lock_file(lock_path, lock, error);
        if (locked != 1) {
            log_error(locked == 0 ? format_text("Game %s is running with pack %s: make the mod once it has ended.",
                                                game.c_str(), pack.c_str())
                                  : format_text("Could not make the mod %s: the lock %s: %s", name.c_str(),
                                                path_for_line(lock_path).c_str(), error.c_str()));
            return false;
        }
    }
    // One rename: the whole folder moves or nothing does. Windows refuses it
    // while anything inside is open (a listing that is ending, a scanner):
    // a few tries, a fifth of a second in all.
    std::error_code code;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::rename(native_path(folder), native_path(mod), code);
        if (!code)
            break;
    }
    if (code) {
        platform_unlock_file(lock);
        log_error(format_text("Could not make the mod %s of the overwrite folder %s: %s", path_for_line(mod).c_str(),
                              path_for_line(folder).c_str(), code.message().c_str()));
        return false;
    }
    std::string left;
    try {
        make_directory(folder);
    } catch (const std::exception& error) {
        // The next Play makes it again.
        left = format_text(" (the empty overwrite folder could not be made again: %s)", failure_reason(error).c_str());
    }
    platform_unlock_file(lock);
    const std::string made = format_text("Made the mod %s of pack %s from the overwrite folder; the overwrite "
                                         "folder is empty%s.",
                                         name.c_str(), pack.c_str(), left.c_str());
    refresh_chosen_sets();  // the new mod is a row of every window
    log_info(made);
    return true;
}
