#pragma once
// The Game window: the loaded game's executable and the folder the mods go
// over (the game file's Path and CWD), both of which can be changed. Debian's
// games, for one, keep the executable in /usr/games and their data elsewhere.
#include <string>

#include "common/shell_values.h"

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
};

// The choices of "Letter case in paths:", in the order of LetterCase
// (modset/letter_case.h): system, ignored, automatic.
extern const char* const game_window_letter_cases[3];

extern GameWindow game_window;
extern const WindowSize game_window_size;  // 560 x 378

// The "Game…" item: shows the window with the loaded game's executable and
// folder as they are in memory (a folder Play has shortened shows so), the
// letter case setting of its game file (automatic when it names none) and
// the launcher lines for the loader Play starts (launcher_lines.h; without
// them, after a line, when the current directory cannot be read). Nothing
// without a loaded game.
void open_game_window();

// "Close##game_file": hides the window and empties its fields.
void close_game_window();

// "Browse##game_file_path" / "Browse##game_file_folder": the platform's
// executable or folder dialog, starting from the field's folder; the choice
// goes into the field. The current directory is restored afterwards; a dialog
// that cannot be shown is logged.
void browse_for_game_window_path();
void browse_for_game_window_folder();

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
// logged and nothing changes. Returns true on success. Never raises.
bool finish_game_window();

// "Copy##steam_line" / "Copy##wrapper_line": puts `line` on the clipboard
// through `copy` (SDL's, in the interface) and logs "Copied to the
// clipboard: LINE", or the reason it could not be copied.
void copy_launcher_line(const std::string& line, bool (*copy)(const std::string&, std::string&));
