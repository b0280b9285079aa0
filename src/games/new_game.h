#pragma once
#include <cstddef>
#include <string>

// The working directory of an executable path: every piece of `path` between
// path separators but the last, each followed by one separator ("/G/x.exe"
// on POSIX, "D:\\G\\x.exe" on Windows gives the folder with its separator; a
// path without separator gives "", one ending in a separator itself).
std::string derive_working_directory(const std::string& path);

// The checks of a game's executable path, in New Game's order and words: not
// empty, something there. Logs the first failure. Raises filesystem_error
// when the path's state cannot be read.
bool game_path_valid(const std::string& path);

// The default folder shown in the Browse tooltip: data directory + "mods" +
// the typed name (or "{GAME_NAME}") + a separator.
std::string default_mod_folder_hint();

// "Finish##game": checks the wizard's fields in order (name given, path given,
// something at the path, name a plain folder name without "##", no game of
// that name with a usable game file), logging the first failure; on success
// creates the game folder with _global (a folder left without a usable game
// file is completed), logs its creation, writes the game file (the path made
// absolute against the current directory, kept byte for byte), selects the
// game, hides the mod windows, logs, lists the games again and clears the
// wizard; the new game stays the loaded one. Returns true on success; on any
// failure (also of the file system, logged) every field stays as typed.
// Never raises.
bool finish_new_game();

// "Close##game" and the end of a successful Finish: hides the wizard and
// empties its fields.
void clear_new_game_wizard();

// Runs the platform dialog `choose` (platform_choose_executable or
// platform_choose_folder) on the text field `field` of `size` bytes, starting
// in `start` (the current directory when empty), and puts the current
// directory back afterwards. Logs the reason when no dialog could be shown.
void browse_into_field(char* field, size_t size,
                       bool (*choose)(char*, size_t, const std::string&, std::string&), const std::string& start);

// "Browse##game": lets the user pick the executable into new_game_path with
// the platform's file dialog; the current directory is restored afterwards.
// Logs the reason when no dialog could be shown.
void browse_for_game_executable();
