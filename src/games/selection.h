#pragma once
#include <string>
#include <vector>

#include "common/shell_values.h"

// The loaded game and the chosen pack. Empty game_name: no game loaded;
// empty pack_name: no pack chosen.
struct Selection {
    std::string game_name;           // also the game's folder name under mods
    std::string game_path;           // the game's executable
    std::string cwd;                 // working directory for the game
    std::string pack_name;           // also the pack's folder name in the game's folder
    std::vector<std::string> packs;  // sub-folders of the game folder when loaded (with _global)
    std::string steam_app_id;        // the game file's SteamAppId, "" when it has none
};

extern Selection selection;

// Registered games: the sub-folders of mods, in ascending byte order.
extern std::vector<std::string> game_list;

// Interface flags and the dialogs' text buffers, zero at start.
extern bool show_new_game;
extern bool show_new_pack;
extern bool show_mod_windows;
extern char new_game_name[32];
extern char new_game_path[260];
extern bool use_custom_mod_dir;
extern char custom_mod_path[260];
// The Steam game picked in New Game's list: its app id and its folder (the
// folder the mods go over); empty when none was picked.
extern std::string new_game_app_id;
extern std::string new_game_folder;
extern char new_pack_name[32];
extern const WindowSize new_game_window_size;  // 400 x 300
extern const WindowSize new_pack_window_size;  // 400 x 300

// Puts the selection, game_list, the flags and the buffers back to their
// start values.
void reset_selection_state();
