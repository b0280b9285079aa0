#pragma once
// The one copy in memory of the two sets of the chosen pack (the game's
// global set and the pack), which the mod windows and the Load Order window
// both read. Whatever changes a set (an install, a row's "X", a change of
// order or on/off, "Mods", the Load Order window's Refresh) goes through
// here once, and every window is told at once.
#include <string>

#include "modset/mod_set.h"

struct ChosenSets {
    std::string game;      // the selection the sets were read for; empty: none
    std::string pack;
    ModSet global_set;
    ModSet pack_set;
    unsigned long generation = 0;  // counts the changes
};

extern ChosenSets chosen_sets;

// The shared copy of the set `scope`.
ModSet& chosen_set(ModScope scope);

// Reads both sets of the current selection from disk, the pack's first, and
// logs what was wrong with each (a folder that cannot be listed leaves its
// set empty: "Could not list the mods in FOLDER: REASON"); without a loaded
// game and a chosen pack both sets are empty. Then tells every window.
void refresh_chosen_sets();

// After a change on disk: reads both sets of the shared copy's selection
// again, and a set that no longer reads as the copy holds it replaces it
// (its problems logged, as refresh_chosen_sets logs them); then, when
// either did, every window is told. A set that reads the same is left
// alone: nothing logged, nothing rebuilt. Nothing without sets read.
// Returns true when a set changed.
bool reread_changed_chosen_sets();

// Reads the set `scope` again from disk (after its order file was written,
// whose own line the caller gives), then tells every window.
void refresh_chosen_set(ModScope scope);

// After a change made to a set in memory (chosen_set(...) edited): tells
// every window: the mod windows' rows and the Load Order window's rows,
// layer count and index follow. With `rows_kept` the mod windows' rows are
// left as they are: an "X" drops its own row and nothing else (the
// separator stays, as the rows were made).
void chosen_sets_changed(bool rows_kept = false);
