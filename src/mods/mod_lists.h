#pragma once
// The rows of the two mod windows, over the shared copy of the sets
// (mods/chosen_sets.h), and their actions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modset/mod_set.h"

// One row of a mod window: an entry of its set (the kind and the name are the
// entry's, so a file named "||" or holding "|f" is still a file), or the
// separator between the folders and the files.
struct ModRow {
    bool separator = false;
    uint32_t entry = 0;  // index into the set's entries; not for the separator (small: one per row)
};

// The rows of the chosen pack and of the loaded game's _global folder: folder
// entries in listing order, then one separator when there was a folder, then
// every other entry in listing order. Made from the shared sets whenever they
// change (rebuild_mod_rows).
extern std::vector<ModRow> pack_mods;
extern std::vector<ModRow> global_mods;

// Name endings that give a file row an "S" button: ".ini", ".cfg".
extern const std::vector<std::string> editable_extensions;

// The rows of the window of `scope`.
std::vector<ModRow>& mod_list(ModScope scope);

// The entry row `row` of `scope` shows (never the separator).
const SetEntry& mod_row_entry(ModScope scope, const ModRow& row);

// Makes both lists of rows again from the shared sets; called whenever they
// change (chosen_sets_changed).
void rebuild_mod_rows();

// The folder a scope mirrors for the current selection: the data directory,
// "mods", the game, then "_global" or the pack, joined with the platform's
// separator and ending with one.
std::string mod_folder(ModScope scope);

// The path of entry `name` inside that folder: forward slashes after the data
// directory, no trailing separator.
std::string mod_entry_path(ModScope scope, const std::string& name);

// "Mods": reads the shared sets again from disk, the pack's first
// (refresh_chosen_sets), which rebuilds pack_mods, then global_mods. A folder
// that cannot be listed is logged and leaves its list empty. Without a loaded
// game and a chosen pack both lists are emptied.
void rebuild_mod_lists();

// "X" on row `index` of the list of `scope`: removes the row's entry, folder
// and all, to the trash (remove_set_entry, mods/remove_mod.h, with its one
// line saying where it went); its row goes and the rows that follow keep
// their places (the separator stays). False, the row kept, for the
// separator, an index past the end, no game and pack chosen, and whatever
// remove_set_entry refuses.
bool delete_mod_entry(ModScope scope, size_t index);

// After entry `entry` of set `scope` left the shared set (erase_set_entry):
// drops its row from that scope's mod window and keeps every other row on
// its entry, the rest of the rows as they were made.
void forget_mod_rows_of(ModScope scope, size_t entry);

// Opens `path` in the file explorer / with its associated program, without
// waiting. A request that cannot even be made is logged.
void explore_folder(const std::string& path);
void open_mod_file(const std::string& path);

// "Open Directory" of a mod window, "..." on a folder row and "S" on an
// .ini/.cfg row.
void open_mod_folder(ModScope scope);
void open_mod_entry_folder(ModScope scope, const std::string& name);
void open_mod_entry_file(ModScope scope, const std::string& name);

// True when a file row gets an "S" button: the name ends in one of
// editable_extensions (letter case counts).
bool is_editable_mod_file(const std::string& name);

// Empties both lists and the shared sets.
void reset_mod_lists();
