#pragma once
#include <string>

#include "storage/ini_file.h"

// The only version of the settings file the program accepts.
extern const char* const settings_version;

// The settings file as start-up finds it: the store to take the colours from
// (null when there is none: the file could not be read, or memory ran out),
// and the default game's name (empty when the file names none, " ").
struct SettingsFile {
    IniFileHandle store;
    std::string default_game;
};

// Reads the settings file, creating the default one when missing and
// replacing one of another version or without the default_game text (once;
// a second such file in a row gives a null store). A file that exists but
// cannot be read (or is no regular file) is logged and left alone: null
// store. A file that cannot be written is logged. Raises what removing an
// outdated file raises. Every write replaces the whole file in one step.
SettingsFile read_settings_file();

// Sets background_color from the colors section of `store`, all four
// components together or none of them; every key that is missing or cannot
// be converted is logged.
void apply_background_colour(const IniFile& store);

// Reads the settings file, sets core/default_game to `value` and writes it
// back. Nothing is written when the file cannot be read (logged). Returns
// true when the file was written.
bool write_default_game(const std::string& value);
