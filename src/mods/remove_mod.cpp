#include "mods/remove_mod.h"

#include <exception>
#include <string>

#include "common/format_text.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "mods/running_plays.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace {

std::string set_label(ModScope scope)
{
    return scope == ModScope::global ? std::string("the global mods") : "pack " + chosen_sets.pack;
}

// Writes the set's order file as the set now is, so that it names the
// removed entry no more; a set without an order file keeps its default
// order, and a file that was not read whole is left as the user wrote it.
void write_order_without(const ModSet& set, const std::string& name)
{
    try {
        if (set.order_file.empty() || !entry_present(set.order_file))
            return;
    } catch (const std::exception&) {
        return;
    }
    if (!set.problems.empty()) {
        log_error(format_text("The load order file %s still names %s: it was not read whole.",
                              path_for_line(set.order_file).c_str(), name.c_str()));
        return;
    }
    std::string error;
    if (!write_order_file(set, error))
        log_error(format_text("Could not write the load order file %s: %s", path_for_line(set.order_file).c_str(),
                              error.c_str()));
}

}  // namespace

bool remove_set_entry(ModScope scope, size_t entry)
{
    ModSet& set = chosen_set(scope);
    if (chosen_sets.game.empty() || chosen_sets.pack.empty() || entry >= set.entries.size() ||
        !set.entries[entry].present)
        return false;
    const std::string name = set.entries[entry].name;
    // A name from the folder's listing is one name; anything else could
    // reach outside the set's folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find(path_separator) != std::string::npos)
        return false;
    const std::string game = chosen_sets.game;
    const std::string folder_name = set_folder_name(scope, chosen_sets.pack);
    if (running_play_of(game) != nullptr) {
        log_error(format_text("Game %s is running: remove %s once it has ended.", game.c_str(), name.c_str()));
        return false;
    }
    const std::string path = mod_set_entry_path(game, folder_name, name);
    if (path.empty()) {
        log_error(format_text("Could not remove %s: %s.", name.c_str(), no_data_directory));
        return false;
    }
    // The index may be reading the folder: Windows moves no folder with
    // anything inside it open.
    stop_load_order_indexing();
    std::string where;
    try {
        where = trash_path_saying(path, true);
    } catch (const std::exception& error) {
        log_error(format_text("Could not remove %s: %s", path_for_line(path).c_str(), failure_reason(error).c_str()));
        chosen_sets_changed(true);  // indexed again, as it was
        return false;
    }
    if (!where.empty())
        log_info(format_text("Removed %s from %s: it went to %s.", name.c_str(), set_label(scope).c_str(),
                             where.c_str()));
    trash_choices_file(choices_file_path(game, folder_name, name));
    erase_set_entry(set, entry);
    forget_mod_rows_of(scope, entry);
    write_order_without(set, name);
    chosen_sets_changed(true);
    return true;
}
