#include "mods/disk_follow.h"

#include <atomic>
#include <utility>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/game_loading.h"
#include "games/registered_games.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace {

struct DiskFollow {
    bool on = false;
    FolderWatch* watch = nullptr;
    std::string key;                      // the selection the watch was made for
    std::vector<DiskFolder> kinds;        // per watched folder
};

DiskFollow follow;

// Counts the watches: a burst posted by a watch since stopped is dropped.
std::atomic<unsigned long> watch_generation{0};

void end_watch()
{
    platform_stop_watching(follow.watch);
    follow.watch = nullptr;
    follow.kinds.clear();
    ++watch_generation;
}

// Whatever reset the program's records stops the watch first: no thread may
// go on posting into records put back.
const bool reset_registered = [] {
    register_program_reset("disk_follow", [] {
        end_watch();
        follow = DiskFollow();
    });
    return true;
}();

// On the watch's thread: hands the burst to the frame thread.
void burst_ended(uint32_t folders)
{
    const unsigned long generation = watch_generation.load();
    post_to_frame_thread([generation, folders] {
        if (generation != watch_generation.load())
            return;
        uint32_t changed = 0;
        for (size_t i = 0; i < follow.kinds.size() && i < 32; ++i) {
            if ((folders >> i) & 1u)
                changed |= follow.kinds[i];
        }
        take_disk_changes(changed);
    });
}

std::string without_end_separator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == path_separator))
        path.pop_back();
    return path;
}

}  // namespace

void start_following_disk()
{
    follow.on = true;
}

void stop_following_disk()
{
    end_watch();
    follow.on = false;
    follow.key.clear();
}

void let_go_of_followed_folders()
{
    end_watch();
    follow.key.clear();
}

std::vector<std::pair<std::string, DiskFolder>> followed_folders()
{
    std::vector<std::pair<std::string, DiskFolder>> folders;
    const std::string games = mods_directory();
    if (games.empty())
        return folders;
    folders.emplace_back(without_end_separator(games), games_folder);
    const std::string& game = selection.game_name;
    if (game.empty())
        return folders;
    folders.emplace_back(game_folder_path(game), game_folder);
    if (selection.pack_name.empty())
        return folders;
    folders.emplace_back(without_end_separator(mod_set_folder(game, global_folder_name)), set_folders);
    folders.emplace_back(without_end_separator(mod_set_folder(game, selection.pack_name)), set_folders);
    folders.emplace_back(without_end_separator(order_folder(game)), set_folders);
    return folders;
}

void follow_disk_folders()
{
    if (!follow.on)
        return;
    // Compared every frame, so only names: the paths are made on a change.
    std::string key = selection.game_name;
    key += '\0';
    key += selection.pack_name;
    if (key == follow.key)
        return;
    follow.key = std::move(key);
    end_watch();
    const std::vector<std::pair<std::string, DiskFolder>> folders = followed_folders();
    if (folders.empty())
        return;
    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        paths.push_back(folder.first);
        follow.kinds.push_back(folder.second);
    }
    std::string error;
    follow.watch = platform_watch_folders(paths, burst_ended, error);
    if (follow.watch == nullptr) {
        follow.kinds.clear();
        log_error(format_text("The lists cannot follow the disk (\"Mods\" still reads it): %s", error.c_str()));
    }
}

void take_disk_changes(uint32_t changed)
{
    if ((changed & games_folder) != 0)
        list_registered_games();
    if ((changed & game_folder) != 0)
        list_loaded_game_packs();
    // Sets read for another selection are read again when next shown.
    if ((changed & set_folders) != 0 && !chosen_sets.game.empty() && chosen_sets.game == selection.game_name &&
        chosen_sets.pack == selection.pack_name)
        reread_changed_chosen_sets();
}
