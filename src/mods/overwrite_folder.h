#pragma once
// The chosen pack's overwrite folder (DATA/overwrite/GAME/PACK): what the game
// wrote while it ran with the pack, which Play lays over every mod. The Load
// Order window shows it as its last row; these are that row's actions. Each
// outcome is one log line.
#include <string>

// The overwrite folder of the sets the Load Order window shows ("" when none
// or without a data directory).
std::string chosen_overwrite_folder();

// "Open" on the overwrite row: opens the folder in the file explorer, as the
// mod windows open theirs; a line when the game has written nothing yet (no
// folder).
void open_overwrite_folder();

// "Make a mod of it": moves the overwrite folder, whole, to a new mod `name`
// of the pack and leaves an empty overwrite folder in its place; the sets are
// read again (the new mod is a row of every window). The name follows New
// Pack's rules (not empty, a plain folder name, no "##"). Refused, with a line
// and nothing moved: a bad name, a name the pack already holds, no pack, an
// overwrite folder that is missing, empty or a link, and a Play of the game
// that is running (its lock held). A failed move (after a few tries, as
// Windows refuses to move a folder while anything inside is open) is an
// error line, nothing moved. True when the mod was made.
bool make_mod_of_overwrite(const std::string& name);
