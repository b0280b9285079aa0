#pragma once
// What Play checks itself before it starts the loader: what the user can
// mend in Manage > "Game..." is said before a loader is started at all.
#include <string>

// Logs one error line and returns false when the executable `exe` or the
// folder `folder` the mods go over (both as the game file gives them) of
// `game` cannot serve: not set, missing, not a file or a folder, or, for a
// program that does not run through Wine, one this user may not run. Each
// line names what is wrong and that Manage > "Game..." sets it. Never raises.
bool game_ready_to_play(const std::string& game, const std::string& exe, const std::string& folder);

// Logs one error line and returns false when a folder Play lays mods over
// cannot take them: the folder the game starts in `cwd`, and each folder of
// `game`'s file (its mods folder when it names one, its extra folders):
// missing or not a folder, or one the loaders refuse (refused_game_folder: a
// root, the home folder, the data directory or a folder in or around it).
// Each line names the folder and that Manage > "Game..." sets it. Never
// raises.
bool game_folders_ready_to_play(const std::string& game, const std::string& cwd);
