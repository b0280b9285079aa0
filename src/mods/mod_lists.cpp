#include "mods/mod_lists.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"

std::vector<ModEntry> pack_mods;
const ProgramRecord pack_mods_record{"mod_lists", pack_mods};
std::vector<ModEntry> global_mods;
const ProgramRecord global_mods_record{"mod_lists", global_mods};
const std::vector<std::string> editable_extensions = {".ini", ".cfg"};

namespace {

// The last folder name of a scope's folder.
const std::string& scope_folder_name(ModScope scope)
{
    static const std::string global_folder = global_folder_name;
    return scope == ModScope::global ? global_folder : selection.pack_name;
}

// Folder entries, one separator when a folder came first, then the rest.
// One pass over the folder. `expected` (the size of the list this one
// replaces, which it usually equals) sizes the buffers up front, so pressing
// "Mods" again neither regrows them nor scatters memory. Raises what the
// listing raises; `list` is untouched then.
void read_mod_list(const std::string& folder, size_t expected, std::vector<ModEntry>& list)
{
    std::vector<ModEntry> folders;
    std::vector<ModEntry> files;
    folders.reserve(expected);
    files.reserve(expected);
    list_folder(folder, [&](const char* name, size_t length, bool is_folder) {
        if (is_folder)
            folders.push_back({ModEntryKind::folder, std::string(name, length)});
        else
            files.push_back({ModEntryKind::file, std::string(name, length)});
    });
    // Exactly as large as it must be: the lists live until the next "Mods".
    std::vector<ModEntry> entries;
    entries.reserve(folders.size() + (folders.empty() ? 0 : 1) + files.size());
    std::move(folders.begin(), folders.end(), std::back_inserter(entries));
    if (!entries.empty())
        entries.push_back({ModEntryKind::separator, std::string()});
    std::move(files.begin(), files.end(), std::back_inserter(entries));
    list = std::move(entries);
}

void rebuild_one(ModScope scope)
{
    std::vector<ModEntry>& list = mod_list(scope);
    const std::string folder = mod_folder(scope);
    // The old list goes first, as a failure would empty it anyway: the new
    // names then reuse its memory instead of adding to it on every "Mods".
    const size_t expected = list.size();
    std::vector<ModEntry>().swap(list);
    if (folder.empty()) {
        log_error(format_text("Could not list the mods: %s.", no_data_directory));
        return;
    }
    try {
        read_mod_list(folder, expected, list);
    } catch (const std::exception& error) {
        list.clear();
        log_error(format_text("Could not list the mods in %s: %s", folder.c_str(),
                              failure_reason(error).c_str()));
    }
}

// A selection without a game or a pack names no mod folder: listing one
// would mirror the game's own folder (its game file included).
bool mod_folders_named()
{
    return !selection.game_name.empty() && !selection.pack_name.empty();
}

}  // namespace

std::vector<ModEntry>& mod_list(ModScope scope)
{
    return scope == ModScope::global ? global_mods : pack_mods;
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
    if (!mod_folders_named()) {
        reset_mod_lists();
        return;
    }
    rebuild_one(ModScope::pack);
    rebuild_one(ModScope::global);
}

bool delete_mod_entry(ModScope scope, size_t index)
{
    std::vector<ModEntry>& list = mod_list(scope);
    if (index >= list.size() || list[index].kind == ModEntryKind::separator ||
        !mod_folders_named())
        return false;
    const std::string path = mod_entry_path(scope, list[index].name);
    if (path.empty()) {
        log_error(format_text("Could not delete %s: %s.", list[index].name.c_str(), no_data_directory));
        return false;
    }
    try {
        trash_path(path, false);
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete %s: %s", path.c_str(), failure_reason(error).c_str()));
        return false;
    }
    trash_choices_file(choices_file_path(selection.game_name, scope_folder_name(scope), list[index].name));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void explore_folder(const std::string& path)
{
    if (path.empty())
        log_error(format_text("Could not open the folder: %s.", no_data_directory));
    else if (!platform_explore_folder(path))
        log_error(format_text("Could not open the folder %s", path.c_str()));
}

void open_mod_file(const std::string& path)
{
    if (path.empty())
        log_error(format_text("Could not open the file: %s.", no_data_directory));
    else if (!platform_open_file(path))
        log_error(format_text("Could not open the file %s", path.c_str()));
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
