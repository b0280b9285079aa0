#pragma once
// A Play that a crash, a kill or a power cut cut short on Windows leaves its
// pack laid into the game folder, with a journal that says how to undo it.
// The program undoes such Plays at start-up, never a live one.
#include <string>

// For each DATA/deploy/GAME/ that holds a journal: tries the game's lock
// without waiting; when it is taken, undoes the unfinished Play from its
// journal (recover_unfinished_deploy), logs "An unfinished Play of GAME with
// PACK was undone." and releases the lock; when another process holds it (a
// Play still running), leaves the game alone. Each line the undoing says is
// logged. Never raises: a folder that cannot be read, or a lock that cannot
// be taken, is a logged line.
// Only where Play lays packs in (Windows: deploy_plays_lay_in); elsewhere
// it reads no journal at all, and moves back instead, under each pack's
// lock, the extra folders' writes a Linux Play cut short left aside
// (writes_set_aside.h), with the same line for each pack.
void undo_unfinished_plays();

// What undo_unfinished_plays does on Windows, on any system (the tests').
void undo_unfinished_laid_in_plays();

// "Put Back Now" (the Manage menu): the same for `game` alone, at once, under
// its lock, with a line also when there is nothing to put back or when a
// Play of it is still running (its loader puts the folder back itself).
// Where Play lays nothing in (Linux) it reads no journal: it moves back the
// writes set aside of each pack of `game`, as start-up does, and says there
// is nothing to put back when there are none. Never raises.
void put_back_now(const std::string& game);

// What put_back_now does on Windows, on any system (the tests').
void put_back_laid_in_play_now(const std::string& game);
