#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "games/steam_library.h"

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
// gives, or a picked Steam game's folder with its app id), selects the game,
// hides the mod windows, logs, lists the games again and clears the wizard;
// the new game stays the loaded one. Returns true on success; on any failure
// (also of the file system, logged) every field stays as typed. Never raises.
bool finish_new_game();

// "Close##game" and the end of a successful Finish: hides the wizard and
// empties its fields.
void clear_new_game_wizard();

// Runs the platform dialog `choose` (platform_choose_executable or
// platform_choose_folder) on the text field `field` of `size` bytes, starting
// in `start` (when empty, where the dialog starts of itself), and puts the
// current directory back afterwards. Logs the reason when no dialog could be shown.
void browse_into_field(char* field, size_t size,
                       bool (*choose)(char*, size_t, const std::string&, std::string&), const std::string& start);

// "Browse##game": lets the user pick the executable into new_game_path with
// the platform's file dialog; the current directory is restored afterwards.
// Logs the reason when no dialog could be shown.
void browse_for_game_executable();

// New Game's "Installed Steam games": whether the list is shown, and the
// games as last read (when it was shown). Reset with the selection.
extern bool show_new_game_steam_games;
extern std::vector<SteamGame> new_game_steam_games;

// Reads the Steam libraries of this machine into new_game_steam_games,
// each damaged or unreadable file logged.
void read_new_game_steam_games();

// A Steam game's name as a game name: without the characters a folder name
// cannot hold (<>:"/\|? and *, control characters), without "##", runs of
// spaces or a trailing dot or space, cut to fit the name field at a
// character's edge. "Fallout: New Vegas" gives "Fallout New Vegas".
std::string steam_name_as_game_name(const std::string& name);

// A game picked in the list: its name (as steam_name_as_game_name makes it)
// into new_game_name, its app id and folder kept for Finish, which writes
// the app id into the game file and the folder as the one the mods go over.
// The executable is still to be chosen; Browse starts in that folder.
void pick_new_game_steam_game(const SteamGame& game);
