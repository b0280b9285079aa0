#pragma once
#include <string>

#include "storage/paths.h"  // game_folder_path

// Number of packs of the loaded game for the log lines: entries of
// selection.packs minus one (for _global), whatever the folder holds.
int pack_count();

// Lists the loaded game's folder again into selection.packs (the Load Pack
// list), as loading the game does; the chosen pack stays chosen. A folder
// that cannot be listed is logged and leaves the list as it was. Nothing
// without a loaded game. Never raises.
void list_loaded_game_packs();

// Loads game `name` as picked in the Load Game menu: reads its game file and
// lists its folder into `selection`, then logs "%s (%i packs) loaded!". Hides
// the mod windows. A name that is not a plain folder name, a game file that is
// missing or unreadable or lacks "path" or "cwd", or a folder that cannot be
// listed is logged as an error and leaves `selection` unchanged. Returns true
// when the game was loaded. Never raises.
bool load_picked_game(const std::string& name);

// Loads game `name` named by the settings file at start-up and logs
// "Default game %s (%i packs) loaded!". When its game file does not exist (or
// the name is not a plain folder name), logs the error and resets
// default_game to " " in the settings file; a game file that exists but cannot
// be used is logged and leaves `selection` unchanged. A loaded game's current
// pack is chosen too (load_current_pack, games/packs.h). Never raises.
void load_default_game(const std::string& name);
