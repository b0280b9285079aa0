#pragma once
// Removing a mod from the program: a mod window's "X" and the Load Order
// window's "Remove" both take an entry of the shared sets
// (mods/chosen_sets.h) whole, folder and all, to the trash, where the user
// can restore it, and say in one line where it went.
#include <cstddef>

#include "modset/mod_set.h"

// Removes entry `entry` of the shared set `scope`: refused with a line while
// a Play of the game runs (the game may be using its files) and for an entry
// no longer on disk in memory; else the entry on disk (a link as a link,
// what it points to untouched) goes to the trash with all it holds
// (trash_path_saying), its remembered installer choices with it, and one line
// says where: "Removed NAME from SET: it went to the trash." The set's order
// file, when there is one, is written without its line, and the entry leaves
// the shared set (the mod windows' rows and the Load Order window follow).
// An entry already gone from disk only leaves the set and the order file.
// When the trash refuses, an error line names the entry and the reason and
// nothing changes. True when the entry left the set.
bool remove_set_entry(ModScope scope, size_t entry);
