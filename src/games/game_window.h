#pragma once
// The Game window: the loaded game's executable and the folder the mods go
// over (the game file's Path and CWD), both of which can be changed. Debian's
// games, for one, keep the executable in /usr/games and their data elsewhere.
#include <cstddef>
#include <string>
#include <vector>

#include "common/shell_values.h"

// One extra folder the mods reach through their own "@NAME" folder (the game
// file's [folders] and [per_pack] NAME), as the window edits it.
struct GameWindowFolder {
    std::string name;      // as the user typed it when adding it
    char path[4096] = {};
    bool per_pack = false; // "kept per pack": each pack has its own copy during Play
};

// Whether the window is shown, the game it edits (the loaded game when it was
// opened) and its two fields. Reset with the other program records.
struct GameWindow {
    bool open = false;
    std::string game;
    char path[4096] = {};
    char folder[4096] = {};
    int letter_case = 2;  // the game file's LetterCase: an index into game_window_letter_cases
    // Its "Start from a launcher" section: Steam's launch option and the
    // wrapper command of Lutris and Heroic for that game, and the field of
    // its Steam app id (empty when the game file has none).
    std::string steam_line;
    std::string wrapper_line;
    char app_id[16] = {};
    // Its "Folders" section: the folder the mods go over when it is not the
    // one the game starts in (empty: that one), and the extra folders.
    char mods_folder[4096] = {};
    bool mods_per_pack = false;
    std::vector<GameWindowFolder> extra_folders;
    char new_folder_name[32] = {};  // New Pack's field size, as names follow its rules
};

// The choices of "Letter case in paths:", in the order of LetterCase
// (modset/letter_case.h): system, ignored, automatic.
extern const char* const game_window_letter_cases[3];

extern GameWindow game_window;
extern const WindowSize game_window_size;  // 560 x 616

// The "Game…" item: shows the window with the loaded game's executable and
// folder as they are in memory (a folder Play has shortened shows so), the
// letter case setting of its game file (automatic when it names none), and
// the launcher lines for the loader Play starts (launcher_lines.h; without
// them, after a line, when the current directory cannot be read). Nothing
// without a loaded game.
void open_game_window();

// "Add##game_folder": adds an extra folder named as new_folder_name holds
// (New Pack's rules for a name; not "Mods", which names the mods folder, nor
// a name the window holds already, letter case aside), with no path yet, and
// empties the field. Logs why and returns false otherwise.
bool add_game_window_folder();

// "Remove##game_folder_N": drops extra folder `index` (nothing out of range).
void remove_game_window_folder(size_t index);

// "Close##game_file": hides the window and empties its fields.
void close_game_window();

// "Browse##game_file_path" / "Browse##game_file_folder": the platform's
// executable or folder dialog, starting from the field's folder; the choice
// goes into the field. The current directory is restored afterwards; a dialog
// that cannot be shown is logged.
void browse_for_game_window_path();
void browse_for_game_window_folder();

// "Browse##game_mods_folder" / "Browse##game_folder_N": the folder dialog
// for the mods folder or extra folder `index`, starting from the field's
// folder; an empty field starts from the game's folder, or, for an extra
// folder of a Steam game with a Proton prefix, the prefix's profile folder
// (proton_profile_folder), where its saves and settings live.
void browse_for_game_window_mods_folder();
void browse_for_game_window_extra_folder(size_t index);

// "Finish##game_file": checks the executable as New Game does (given,
// something there) and the folder (given, a folder), a leading "~/" in
// either standing for the home folder, each made absolute and
// the folder ended with one separator as New Game writes it; logs the first
// failure and keeps the window open. Then rewrites the game file atomically
// in its own format (Path, CWD and the letter case setting as LetterCase in
// [game]), other keys kept, logs "Game %s now runs \"%s\" with the
// mods over \"%s\".", and, when that game is still the loaded one, sets
// selection's game_path and cwd to the values written (the pack stays chosen),
// and closes the window. The Steam app id, digits only, is written as
// SteamAppId (an empty field removes the key) and goes to the selection too. A game file that cannot be read or written is
// logged and nothing changes. The folders (an empty mods folder standing for
// the game's folder; each extra folder given and a folder, each checked as
// the game's folder is and written in its form) go into [folders] and
// [per_pack] (put_game_layout: a game with neither keeps its file as it was).
// Returns true on success. Never raises.
bool finish_game_window();

// "Copy##steam_line" / "Copy##wrapper_line": puts `line` on the clipboard
// through `copy` (SDL's, in the interface) and logs "Copied to the
// clipboard: LINE", or the reason it could not be copied.
void copy_launcher_line(const std::string& line, bool (*copy)(const std::string&, std::string&));
