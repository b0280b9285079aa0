#pragma once
#include <string>

// The only version of the settings file the program accepts.
extern const char* const settings_version;

// Reads the settings file (creating the default one when missing, replacing
// one of another version or without the default_game text), loads the default
// game, sets background_color and rebuilds game_list in byte order.
// File-system failures are logged, never raised. A settings file that exists
// but cannot be read (or is no regular file) is left alone: the defaults apply
// for this run. Every write replaces the whole file in one step.
void load_settings();

// Reads the settings file, sets core/default_game to `value` and writes it
// back. Nothing is written when the file cannot be read (logged). Returns
// true when the file was written.
bool write_default_game(const std::string& value);

// Replaces game_list with the sub-folders of the data directory's mods folder,
// sorted in ascending byte order. A folder that cannot be listed is logged and
// leaves game_list empty. Never raises.
void list_registered_games();

// True when `a` sorts before `b` in byte order: bytes compared as unsigned
// values, a prefix before the longer name.
bool byte_order_less(const std::string& a, const std::string& b);
