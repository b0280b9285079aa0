#pragma once
// The games of the Steam libraries on this machine, for New Game's list:
// each Steam folder's steamapps/libraryfolders.vdf names its libraries, each
// library's steamapps/appmanifest_*.acf one installed game.
#include <string>
#include <vector>

struct SteamGame {
    std::string app_id;  // Steam's number for the game
    std::string name;    // as the store shows it
    std::string folder;  // LIBRARY/steamapps/common/INSTALLDIR, without a separator at the end
};

// The games of every library that the Steam folders `steam_folders` list
// (each folder is a library itself too), each library read once however
// many folders name it (the same folder through a link included), each app
// id once; sorted by name (ASCII letters in either case alike). A Steam
// folder that does not exist is skipped without a word; a file that cannot
// be read or is damaged, and a manifest that lacks the app id, the name or
// the folder, adds one line to `problems` and is left out; the rest is read.
// A game whose folder is not there (uninstalled, being downloaded) is left
// out. Never raises.
std::vector<SteamGame> find_steam_games(const std::vector<std::string>& steam_folders,
                                        std::vector<std::string>& problems);

// The libraries the Steam folders `steam_folders` name, each Steam folder
// that exists first and then the libraries its libraryfolders.vdf lists, in
// that order (a library may be named twice, or not be there). A file that
// cannot be read or is damaged adds one line to `problems`. Never raises.
std::vector<std::string> find_steam_libraries(const std::vector<std::string>& steam_folders,
                                              std::vector<std::string>& problems);

// The folder games are installed in (LIBRARY/steamapps/common) of each
// library of the platform's Steam folders, in find_steam_libraries' order,
// whether it exists or not; no line (New Game's list of games says what it
// could not read).
std::vector<std::string> installed_steam_games_folders();

// find_steam_games over the platform's Steam folders (platform_steam_folders),
// each problem logged as an error line.
std::vector<SteamGame> installed_steam_games();

// The user's profile folder inside the Proton prefix of the Steam game
// `app_id`, one of `games`: LIBRARY/steamapps/compatdata/APPID/pfx/drive_c/
// users/steamuser of the library that holds the game, where its saves and
// settings (Documents, AppData) live. "" when the game is not among them or
// runs without a prefix there. Never raises.
std::string proton_profile_folder(const std::string& app_id, const std::vector<SteamGame>& games);
