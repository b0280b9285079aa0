#pragma once
// The lock each loader holds for its whole run, so that two runs never lay
// mods over the same folder at once (Linux: one a game and pack; Windows: one
// a game, shared with the program's start-up undoing of unfinished Plays).
#include <string>

#include "loader/loader_log.h"
#include "platform/platform.h"

// Takes, without waiting, the lock file `path` (created when missing, never
// through a link) into `lock`, which holds it until the loader ends (its
// forks hold it too). loader_go_on; loader_exit_system after "cannot take the
// lock ..." when it cannot be taken; loader_exit_busy after "refused: " and
// `busy` when another process holds it.
int take_loader_lock(const std::string& path, FileLock& lock, const std::string& busy, const LoaderSay& say);
