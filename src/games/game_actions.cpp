/*
 * Carries out the File menu's actions on the shared selection and game_list. delete_loaded_game
 * works in a fixed order: it checks the name, hides the mod windows, trashes the game folder, then
 * trashes the game's order folder, and only then drops the game from game_list and resets
 * selection. If the game folder's delete fails and the folder is still on disk, it stops before
 * the order files and the list are touched. relist_remaining_packs then matches the selection's
 * packs to what survived.
 */
#include "games/game_actions.h"

#include <algorithm>
#include <exception>
#include <string>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"
#include "storage/settings.h"

namespace {

// After a delete that stopped part-way: the game folder is still there, so
// the game stays loaded, with the pack folders that are left.
void relist_remaining_packs(const std::string& folder)
{
    // When listing fails, the old packs list is kept and the failure is only logged.
    try {
        selection.packs = list_directories(folder, "");
    } catch (const std::exception& error) {
        log_error(format_text("Unable to list \"%s\": %s", path_for_line(folder).c_str(), error.what()));
        return;
    }
    // Clears pack_name when the selected pack was among the folders removed, so the selection
    // never names a pack that is no longer listed.
    if (std::find(selection.packs.begin(), selection.packs.end(), selection.pack_name) == selection.packs.end())
        selection.pack_name.clear();
}

}  // namespace

void open_data_directory()
{
    platform_explore_folder(data_directory());
}

void make_loaded_game_default()
{
    if (!selection.game_name.empty())
        write_default_game(selection.game_name);
}

void delete_loaded_game()
{
    const std::string name = selection.game_name;
    if (name.empty())
        return;
    // The name came through a load or the wizard, both of which refuse other
    // names; checked again because a recursive remove must never leave mods.
    if (!is_plain_folder_name(name)) {
        log_error(format_text("Game \"%s\" not deleted! Its name is not a plain folder name.", name.c_str()));
        return;
    }
    const std::string folder = game_folder_slashed(name);
    if (folder.empty()) {
        log_error(format_text("Unable to delete game %s: %s.", name.c_str(), no_data_directory));
        return;
    }
    // Hidden before the delete begins, so no window keeps showing the mods of a game that may only
    // partly survive.
    show_mod_windows = false;
    try {
        std::string note;
        const std::string where = trash_data_folder(folder, note);
        // A note takes precedence over the destination in the log line. When neither is set,
        // nothing is logged.
        if (!note.empty())
            log_info(format_text("Deleted game %s: %s", name.c_str(), note.c_str()));
        else if (!where.empty())
            log_info(format_text("Deleted game %s: it went to %s.", name.c_str(), where.c_str()));
    } catch (const std::exception& error) {
        log_error(format_text("Unable to delete game %s: %s", name.c_str(), error.what()));
        // The folder is assumed present when the check itself fails, so an unknown outcome keeps
        // the game loaded rather than dropping it.
        bool still_there = true;
        try {
            still_there = path_exists(folder);
        } catch (const std::exception&) {
        }
        if (still_there) {
            relist_remaining_packs(folder);
            return;
        }
    }
    // The game's load orders go with it.
    const std::string orders = order_folder(name);
    try {
        std::string note;
        trash_data_folder(orders, note);
        if (!note.empty())
            log_info(format_text("Deleted the order files of game %s: %s", name.c_str(), note.c_str()));
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the game's order files %s: %s", path_for_line(orders).c_str(),
                              failure_reason(error).c_str()));
    }
    // The list and selection change only once the folder is gone: either the trash took it, or it
    // was found missing after a failure.
    auto listed = std::find(game_list.begin(), game_list.end(), name);
    if (listed != game_list.end())
        game_list.erase(listed);
    selection = Selection();
}
