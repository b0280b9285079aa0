#pragma once
#include <cstddef>
#include <string>

// The working directory of an executable path: every piece of `path` between
// path separators but the last, each followed by one separator ("/G/x.exe"
// on POSIX, "D:\\G\\x.exe" on Windows gives the folder with its separator; a
// path without separator gives "", one ending in a separator itself).
std::string derive_working_directory(const std::string& path);

// The data folder of a Debian game: for an executable directly in
// ROOT/usr/games/ (the folder of every packaged game's executables), the
// folder ROOT/usr/share/games/NAME/ (NAME the executable's name, ending with
// a separator) where that folder exists; "" otherwise. `root` is "" for the
// system's own folders (tests pass a folder of their own). Raises
// filesystem_error when the folder's state cannot be read.
std::string debian_game_data_folder(const std::string& path, const std::string& root);

// The folder the mods of a new game with the executable `path` (absolute) go
// over: a Debian game's data folder (debian_game_data_folder under `root`),
// with an info line saying so, else the executable's working directory.
std::string folder_for_executable(const std::string& path, const std::string& root);

// The checks of a game's executable path, in New Game's order and words: not
// empty, something there. Logs the first failure. Raises filesystem_error
// when the path's state cannot be read.
bool game_path_valid(const std::string& path);

// The default folder shown in the Browse tooltip: data directory + "mods" +
// the typed name (or "{GAME_NAME}") + a separator.
std::string default_mod_folder_hint();

// "Finish##game": checks the wizard's fields in order (name given, path
// given, something at the path (a leading "~/" stands for the home folder),
// name a plain folder name without "##", no game of that name with a usable
// game file), logging the first failure; on success creates the game folder
// with _global (a folder left without a usable game file is completed), logs
// its creation, writes the game file (the path made absolute against the
// current directory, kept byte for byte; the folder folder_for_executable
// gives), selects the game, hides the mod windows, logs, lists the games
// again and clears the wizard; the new game stays the loaded one. Returns
// true on success; on any failure (also of the file system, logged) every
// field stays as typed. Never raises.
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
