#pragma once
// The writes of a game's extra folders rest in the overwrite folder's
// "@NAME" (DATA/overwrite/GAME/PACK/@NAME). While a Linux Play runs they are
// moved aside, to DATA/overwrite/GAME/.PACK.folders/aside/@NAME, so that the
// mods folder's overlay, whose writes are the overwrite folder itself, does
// not show them; the loader moves them back when the game ends. A Play
// killed meanwhile leaves them there: the next Play of the pack moves them
// back first, and so do the program's start and "Put Back Now", each under
// the pack's lock.
#include <string>
#include <vector>

#include "loader/loader_log.h"

// DATA/overwrite/GAME/.PACK.folders: the Linux loader's folders for the
// extra folders of one game and pack (their work and staging folders, and
// aside/).
std::string extra_folders_place(const std::string& game, const std::string& pack);

// Moves each entry of `place` + "/aside" back into the overwrite folder
// `overwrite`, with a line for each. True when nothing is left aside; false
// when an entry stays, after a line (its name is taken in `overwrite` too:
// both are kept as they are; or the rename failed).
bool move_writes_set_aside_back(const std::string& place, const std::string& overwrite, const LoaderSay& say);

// The packs of `game` whose aside folder holds something, in byte order.
std::vector<std::string> packs_with_writes_set_aside(const std::string& game);
