#pragma once
#include <string>
#include <vector>

// Every path of the data directory's layout, built from names in one place:
//
//   DATA/config.ini                  the settings file
//   DATA/mods/GAME/config.ini        a game's file
//   DATA/mods/GAME/_global/          the game's global mods
//   DATA/mods/GAME/PACK/             a pack's mods
//   DATA/fonts/                      the interface fonts
//   DATA/overwrite/GAME/PACK/        what the loader keeps of a game's writes
//   DATA/logs/                       the loader's log
//   DATA/deploy/GAME/                the Windows loader's journal, listing,
//                                    moved-aside game files and lock
//   DATA/order/GAME/PACK.txt         a pack's load order (order files)
//   DATA/order/GAME/_global.txt      the global set's load order
//   DATA/current-packs/GAME.txt      the pack last loaded for a game
//   DATA/installing/ID/              a mod being installed, until it is whole
//   DATA/installing/ID.lock          held by the process installing it
//
// DATA is data_directory() (it ends with the separator). Most paths join
// their names with the platform's separator; the delete paths, the paths of
// single mod entries, the font files and the loader's folders use forward
// slashes after DATA, which Windows accepts too. Each text is kept exactly as
// the program has always built it: log lines and tests show these texts.
// Nothing here checks names: callers pass plain names.
//
// Every path below is empty when there is no data directory (SDL gives no
// path): one built from nothing would be relative, and land in whatever the
// working directory happens to be. Callers that act on a path refuse an
// empty one with a line naming no_data_directory.

// The per-user data directory, the folder SDL_GetPrefPath("Quornhal",
// "tallowick") gives, ending with a path separator: platform_data_folder(),
// which gives that folder without SDL, so the program and loader.exe share
// it. Asked again at every call (the folder is created when missing). Empty
// when the system gives no such folder.
std::string data_directory();

// The reason such a line gives: "there is no data directory".
extern const char* const no_data_directory;

// DATA + "config.ini".
std::string settings_file_path();

// DATA + "mods" + separator.
std::string mods_directory();

// DATA + "mods" + separator + game (no separator at the end).
std::string game_folder_path(const std::string& game);

// game_folder_path(game) + separator + "config.ini".
std::string game_file_path(const std::string& game);

// The game file's key beside Path and CWD that holds a Steam game's app id
// ("SteamAppId"), which the program and the loader read; absent for a game
// that is not Steam's.
extern const char* const game_file_app_id_key;

// Name of the folder of a game's global mods, beside its packs.
extern const char* const global_folder_name;

// game_folder_path(game) + separator + folder + separator: the folder of the
// global mods (folder = global_folder_name) or of a pack.
std::string mod_set_folder(const std::string& game, const std::string& folder);

// DATA + "mods/" + game: the game's folder as Delete Game removes it.
std::string game_folder_slashed(const std::string& game);

// DATA + "mods/" + game + "/" + folder: a pack's (or the global mods')
// folder as Delete Pack and the loader name it.
std::string mod_set_folder_slashed(const std::string& game, const std::string& folder);

// mod_set_folder_slashed(game, folder) + "/" + name: one mod entry.
std::string mod_set_entry_path(const std::string& game, const std::string& folder, const std::string& name);

// DATA + "fonts": the fonts folder, no separator at the end.
std::string fonts_directory();

// DATA + "fonts/" + file.
std::string font_file_path(const std::string& file);

// DATA + "overwrite" + separator.
std::string overwrite_directory();

// DATA + "overwrite/" + game + "/" + name: the loader's folders and files of
// one game (name: a pack, or one of the loader's own dot-files); with an
// empty name, the game's overwrite folder itself (no "/" at the end).
std::string overwrite_path(const std::string& game, const std::string& name);

// DATA + "deploy/" + game + "/" + name: the Windows loader's files of one
// game (its journal, the game folder's listing, backup/, the lock); with an
// empty name the folder itself (no "/" at the end).
std::string deploy_path(const std::string& game, const std::string& name);

// DATA + "logs" + separator.
std::string logs_directory();

// DATA + "installing" + separator: where installs extract, each into a
// folder of its own, before the whole mod is renamed into its set. Outside
// the mods folder, where every entry would be listed as a pack or a mod.
std::string installs_directory();

// Empty when `path` (below the data directory) is reached through no link
// below the data directory itself (platform_link_on_the_way); otherwise the
// first link on the way and what it points to, ready for a line. Every
// folder the loaders and the installs create or empty there is checked so:
// a link planted at overwrite/GAME or installing would lead them elsewhere.
std::string link_in_data_directory(const std::string& path);

// DATA + "trash" + separator: where a delete puts what the system's trash
// refuses (a file system without one), so that nothing is deleted for good.
std::string trash_directory();

// DATA + "order/" + game: the folder of a game's order files (no "/" at the
// end). Outside the mods folder, since every entry of a set folder is a mod.
std::string order_folder(const std::string& game);

// order_folder(game) + "/" + set + ".txt": the order file of the set `set`
// (global_folder_name or a pack).
std::string order_file_path(const std::string& game, const std::string& set);

// DATA + "choices/" + game + "/" + set: the folder of the installer choices
// remembered for the mods of one set (no "/" at the end). Outside the mods
// folder, like the order files.
std::string choices_folder(const std::string& game, const std::string& set);

// choices_folder(game, set) + "/" + mod + ".txt": the choices an installer
// script was last run with for that mod.
std::string choices_file_path(const std::string& game, const std::string& set, const std::string& mod);

// DATA + "per-pack/" + game + "/" + pack: the folder of the pack's own
// copies of the game's per-pack folders (no "/" at the end).
std::string per_pack_folder(const std::string& game, const std::string& pack);

// per_pack_folder(game, pack) + "/" + name: the pack's copy of the per-pack
// folder `name` ("Mods" for the mods folder itself), which the game sees in
// place of the real folder during the pack's Play.
std::string per_pack_copy_path(const std::string& game, const std::string& pack, const std::string& name);

// One place on disk that carries a pack's name: its path, what it is (for
// log lines) and whether Duplicate Pack copies it (the loader's working
// folders and its lock belong to one run and are never copied).
struct PackPlace {
    std::string path;
    const char* what;
    bool duplicated;
};

// Every place named after the pack `pack` of `game`, the pack folder first:
// the pack folder, its order file, its remembered installer choices
// (DATA/choices/GAME/PACK), its copies of the per-pack folders
// (per_pack_folder), its overwrite folder and the loader's dot-files
// beside it (.PACK.work, .PACK.stage, .PACK.folders, .PACK.lock). Rename
// Pack moves each that exists, Duplicate Pack copies those marked. A new
// per-pack place is added here and both follow. Empty without a data directory.
std::vector<PackPlace> pack_places(const std::string& game, const std::string& pack);

// DATA + "current-packs/" + game + ".txt": the pack last loaded in the
// program for the game (modset/current_pack.h), which the loader takes when
// it is given no pack.
std::string current_pack_path(const std::string& game);
