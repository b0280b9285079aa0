#pragma once
#include <string>

// The only version of the settings file the program accepts.
extern const char* const settings_version;

// Reads the settings file (creating the default one when missing, replacing
// one of another version or without the default_game text), loads the default
// game, sets background_color and rebuilds game_list in byte order.
// File-system failures are logged, never raised.
void load_settings();

// Reads the settings file, sets core/default_game to `value` and writes it
// back. Nothing is written when the file cannot be read (logged). Returns
// true when the file was written.
bool write_default_game(const std::string& value);
