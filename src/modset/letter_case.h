#pragma once
// The rule book's decision whether paths compare with letter case ignored,
// one for the Load Order window, the "matches nothing" warning, the installs
// and both loaders, so that what the window says is what the game sees:
// always on Windows; on Linux when the game file says so, or, set to
// automatic (the default), when the game is a Windows program (it runs
// through Wine, which compares names as Windows does). A native Linux game
// keeps exact names.
#include <string>
#include <vector>

#include "modset/mod_set.h"

// The game file's setting ([game] LetterCase).
enum class LetterCase { system, ignored, automatic };

// The game file's key in its [game] section.
extern const char* const letter_case_key;

// The setting a game file's value names: "system", "ignored" or "automatic"
// (ASCII letter case aside); anything else, or none, is automatic.
LetterCase letter_case_from_text(const char* value);
// The value written for `setting`.
const char* letter_case_text(LetterCase setting);

// True when the system's own file names ignore letter case (Windows).
bool system_ignores_letter_case();

// True when a file that begins with `first_bytes` is a Windows program ("MZ").
bool is_windows_program(const std::string& first_bytes);

// Whether the program `exe` is a Windows program as the game sees its
// folder `game_folder` once `plan` lies over it: when `exe` lies in the game
// folder, the highest entry that provides its path (exactly as spelled)
// lends its file, else the file itself is read.
bool game_is_windows_program(const std::string& exe, const std::string& game_folder,
                             const std::vector<PlanEntry>& plan);

// The decision: on Windows always; else `setting`, automatic meaning
// `windows_program`.
bool letter_case_ignored(LetterCase setting, bool windows_program);

// The setting in game `game`'s file (automatic when the file or the key is
// missing or cannot be read).
LetterCase game_letter_case(const std::string& game);

// The whole decision for a Play of `game` (its program `exe`, its folder
// `game_folder`) with `plan`: the game file's setting, and for automatic
// the program as the game sees it. The Windows program is read only when the
// setting leaves it open.
bool play_ignores_letter_case(const std::string& game, const std::string& exe, const std::string& game_folder,
                              const std::vector<PlanEntry>& plan);
