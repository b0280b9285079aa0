// Placeholder: filled in by its owner.
#include "mods/mod_lists.h"

std::vector<ModEntry> pack_mods;
std::vector<ModEntry> global_mods;
std::string mod_folder(ModScope) { return {}; }
std::string mod_entry_path(ModScope, const std::string&) { return {}; }
void rebuild_mod_lists() {}
bool delete_mod_entry(ModScope, size_t) { return false; }
void open_mod_folder(ModScope) {}
void open_mod_entry_folder(ModScope, const std::string&) {}
void open_mod_entry_file(ModScope, const std::string&) {}
bool is_editable_mod_file(const std::string&) { return false; }
void reset_mod_lists() {}
