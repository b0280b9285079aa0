/*
 * Holds the rows of both mod windows and the actions behind their buttons. Rows keep indexes into
 * the shared sets from chosen_set, so they are rebuilt whenever those sets change, and
 * forget_mod_rows_of realigns them after a single erase without a rebuild. Paths come from the
 * selected game plus the global folder name or the pack name. Opening folders and files goes
 * through the platform layer, and any failure is logged.
 */
#include "mods/mod_lists.h"

#include <exception>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/remove_mod.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"

std::vector<ModRow> pack_mods;
// Both records carry the group name "mod_lists", the one reset_mod_lists passes to
// reset_program_group.
const ProgramRecord pack_mods_record{"mod_lists", pack_mods};
std::vector<ModRow> global_mods;
const ProgramRecord global_mods_record{"mod_lists", global_mods};
const std::vector<std::string> editable_extensions = {".ini", ".cfg"};

namespace {

// The last folder name of a scope's folder.
const std::string& scope_folder_name(ModScope scope)
{
    // A static copy, so a reference can be returned for either scope without dangling.
    static const std::string global_folder = global_folder_name;
    return scope == ModScope::global ? global_folder : selection.pack_name;
}

// Folder entries, one separator when a folder came first, then the rest,
// each in listing order. Exactly as large as it must be: the rows live
// until the set changes.
void rebuild_rows(const ModSet& set, std::vector<ModRow>& rows)
{
    size_t folders = 0;
    for (const size_t entry : set.listed)
        folders += set.entries[entry].kind == SetEntryKind::folder;
    // Swapping with an empty vector drops the old capacity, so the reserve below sets the exact
    // size.
    std::vector<ModRow>().swap(rows);
    // Example: five listed entries, two of them folders, reserve six rows (two folders, one
    // separator, three files).
    rows.reserve(set.listed.size() + (folders == 0 ? 0 : 1));
    for (const size_t entry : set.listed) {
        if (set.entries[entry].kind == SetEntryKind::folder)
            rows.push_back({false, static_cast<uint32_t>(entry)});
    }
    if (folders > 0)
        rows.push_back({true, 0});
    for (const size_t entry : set.listed) {
        if (set.entries[entry].kind != SetEntryKind::folder)
            rows.push_back({false, static_cast<uint32_t>(entry)});
    }
}

// A selection without a game or a pack names no mod folder: listing one
// would mirror the game's own folder (its game file included).
bool mod_folders_named()
{
    return !selection.game_name.empty() && !selection.pack_name.empty();
}

}  // namespace

std::vector<ModRow>& mod_list(ModScope scope)
{
    return scope == ModScope::global ? global_mods : pack_mods;
}

const SetEntry& mod_row_entry(ModScope scope, const ModRow& row)
{
    return chosen_set(scope).entries[row.entry];
}

void rebuild_mod_rows()
{
    rebuild_rows(chosen_set(ModScope::pack), pack_mods);
    rebuild_rows(chosen_set(ModScope::global), global_mods);
}

std::string mod_folder(ModScope scope)
{
    return mod_set_folder(selection.game_name, scope_folder_name(scope));
}

std::string mod_entry_path(ModScope scope, const std::string& name)
{
    return mod_set_entry_path(selection.game_name, scope_folder_name(scope), name);
}

void rebuild_mod_lists()
{
    refresh_chosen_sets();
}

bool delete_mod_entry(ModScope scope, size_t index)
{
    const std::vector<ModRow>& list = mod_list(scope);
    // The separator row has no entry, and without a game and a pack the paths would point into the
    // game's own folder.
    if (index >= list.size() || list[index].separator || !mod_folders_named())
        return false;
    return remove_set_entry(scope, list[index].entry);
}

void forget_mod_rows_of(ModScope scope, size_t entry)
{
    std::vector<ModRow>& rows = mod_list(scope);
    // i only advances when no row is erased. Rows on entries 0, 2 and 3 with entry 2 forgotten
    // become rows on 0 and 2.
    for (size_t i = 0; i < rows.size();) {
        if (!rows[i].separator && rows[i].entry == entry) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!rows[i].separator && rows[i].entry > entry)
            --rows[i].entry;
        ++i;
    }
}

void explore_folder(const std::string& path)
{
    // An empty path means no data directory is known.
    if (path.empty())
        log_error(format_text("Could not open the folder: %s.", no_data_directory));
    else if (!platform_explore_folder(path))
        log_error(format_text("Could not open the folder %s", path_for_line(path).c_str()));
}

void open_mod_file(const std::string& path)
{
    if (path.empty())
        log_error(format_text("Could not open the file: %s.", no_data_directory));
    else if (!platform_open_file(path))
        log_error(format_text("Could not open the file %s", path_for_line(path).c_str()));
}

void open_mod_folder(ModScope scope)
{
    explore_folder(mod_folder(scope));
}

void open_mod_entry_folder(ModScope scope, const std::string& name)
{
    explore_folder(mod_entry_path(scope, name));
}

void open_mod_entry_file(ModScope scope, const std::string& name)
{
    open_mod_file(mod_entry_path(scope, name));
}

bool is_editable_mod_file(const std::string& name)
{
    for (const std::string& extension : editable_extensions) {
        // The size check keeps the offset from underflowing: "a.ini" matches ".ini", while "ini"
        // does not.
        if (name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    }
    return false;
}

void reset_mod_lists()
{
    reset_program_group("mod_lists");
}
