#pragma once
#include <string>
#include <vector>

// One row of a mod window. The kind is kept apart from the name, so a file
// named "||" or holding "|f" is still a file.
enum class ModEntryKind { folder, separator, file };

struct ModEntry {
    ModEntryKind kind;
    std::string name;  // empty for the separator
};

// Mods of the chosen pack and of the loaded game's _global folder: folder
// entries in listing order, then one separator when there was a folder, then
// every other entry in listing order.
extern std::vector<ModEntry> pack_mods;
extern std::vector<ModEntry> global_mods;

// Name endings that give a file row an "S" button: ".ini", ".cfg".
extern const std::vector<std::string> editable_extensions;

// Which of the two folders a list mirrors.
enum class ModScope { global, pack };

// The list that mirrors `scope`.
std::vector<ModEntry>& mod_list(ModScope scope);

// The folder a scope mirrors for the current selection: the data directory,
// "mods", the game, then "_global" or the pack, joined with the platform's
// separator and ending with one.
std::string mod_folder(ModScope scope);

// The path of entry `name` inside that folder: forward slashes after the data
// directory, no trailing separator.
std::string mod_entry_path(ModScope scope, const std::string& name);

// "Mods": rebuilds pack_mods, then global_mods, from disk. A folder that
// cannot be listed is logged and leaves its list empty. Without a loaded game
// and a chosen pack both lists are emptied.
void rebuild_mod_lists();

// "X" on row `index` of the list of `scope`: moves the entry on disk to the
// trash (removes it where the trash refuses), without recursion: a folder
// that still holds something stays; nothing happens when it is already gone,
// and a link goes as a link, dangling or not. Then drops the row. When the file
// system refuses, logs an error naming the entry and the reason and keeps the
// row. Returns true when the row was dropped; false also for the separator,
// an index past the end, or no game and pack chosen.
bool delete_mod_entry(ModScope scope, size_t index);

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

// Empties both lists.
void reset_mod_lists();
