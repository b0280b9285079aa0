#pragma once
// Where the file dialogs start: New Game's Browse where the user's games are,
// Install Mod's where downloaded mods are, never in the program's own folder
// (the working directory, which holds loader.exe).
#include <functional>
#include <string>
#include <vector>

// Whether a folder is at a path (links followed). Never raises.
using FolderTest = std::function<bool(const std::string&)>;

// The places New Game's Browse may start in.
struct GameBrowsePlaces {
    std::string picked_folder;                    // the folder of the Steam game picked in the list
    std::vector<std::string> steam_games_folders;  // each library's steamapps/common, in Steam's order
    std::string programs_folder;                  // the system's programs folder (Windows only)
    std::string home;                             // the user's home folder
};

// The first of `places` that `is_folder` finds, in this order: the picked
// game's folder, the Steam libraries' games folders, the programs folder,
// the home folder. Empty when none is there (the dialog chooses).
std::string choose_game_browse_start(const GameBrowsePlaces& places, const FolderTest& is_folder);

// The places Install Mod's Browse may start in.
struct ArchiveBrowsePlaces {
    std::string typed_folder;  // the folder of the path typed in the window
    std::string downloads;     // the system's downloads folder
    std::string home;          // the user's home folder
};

// The first of `places` that `is_folder` finds, in this order: the typed
// path's folder, the downloads folder (unless it is the home folder itself,
// which xdg-user-dir names when the user's folders name no downloads
// folder), the home folder's "Downloads", the home folder. Empty when none is
// there.
std::string choose_archive_browse_start(const ArchiveBrowsePlaces& places, const FolderTest& is_folder);

// choose_game_browse_start over this machine: the Steam libraries, the
// platform's programs and home folders, and `picked_folder`.
std::string game_browse_start(const std::string& picked_folder);

// choose_archive_browse_start over this machine: the folder of `typed_path`
// (a leading "~/" for the home folder; none when it is empty or names no
// folder), the platform's downloads and home folders.
std::string archive_browse_start(const std::string& typed_path);
