#pragma once
// "Copy Mod List": a pack's order as plain text that users share.
#include <functional>
#include <string>

#include "modset/mod_set.h"

// The text of the set `set` (a pack of `game` named `pack`): a heading line,
// then one line per entry on disk in load order (the last wins):
//   "1. [on]  RedMenu-1.3  (version 1.3)"   or   "2. [off] Trees"
// Names of the order file that are not on disk are left out. LF line ends.
std::string mod_list_text(const std::string& game, const std::string& pack, const ModSet& set);

// Reads the chosen pack's set and hands mod_list_text to `put` (the
// clipboard); logs what was copied, what was wrong with the order file, and
// a failure of `put`. Nothing without a game and a pack (logged). Returns
// whether the text was handed on and accepted.
bool copy_mod_list(const std::function<bool(const std::string& text)>& put);
