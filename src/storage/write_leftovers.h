#pragma once

// Start-up: removes the temporary files that interrupted atomic writes left
// beside their targets (is_atomic_write_temporary_name, storage/filesystem.h)
// in the folders the program writes files into that way: the top level of the
// data directory, of each game's folder (DATA/mods/GAME/) and of each game's
// order folder (DATA/order/GAME/). Only regular files go. Links are never
// followed: a link of that name stays, a linked folder is not entered; and
// nothing deeper is looked at (packs, _global, overwrite, deploy). One
// information line says how many were removed, when any were; a file that
// cannot be removed is an error line. Never raises.
void remove_interrupted_write_leftovers();
