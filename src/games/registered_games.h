#pragma once
#include <string>

// Start-up's settings load: reads the settings file (see read_settings_file),
// loads the default game it names, sets background_color from it and
// rebuilds game_list in byte order, in that order. File-system failures are
// logged, never raised; a settings file that cannot be read leaves the
// defaults for this run.
void load_settings();

// Replaces game_list with the sub-folders of the data directory's mods folder,
// sorted in ascending byte order. A folder that cannot be listed is logged and
// leaves game_list empty. Never raises.
void list_registered_games();

// True when `a` sorts before `b` in byte order: bytes compared as unsigned
// values, a prefix before the longer name.
bool byte_order_less(const std::string& a, const std::string& b);
