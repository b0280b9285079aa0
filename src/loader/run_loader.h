#pragma once
// The loader's whole run. Its opening is the same on both systems
// (run_loader.cpp: the log, then the command line's checks); the rest is each
// system's own run_checked_loader: linux/loader_run.cpp (the overlay in a
// private namespace) and windows/loader_deploy.cpp (the pack laid into the
// game folder for the run, and put back).
#include <string>
#include <vector>

#include "loader/loader_log.h"
#include "loader/loader_request.h"

// Parses `argv`, checks, locks, reads the two sets with their order files,
// lays the mods over the game folder, runs the game and waits for it, logging
// to stderr and DATA/logs/loader.log. Returns the exit status: the game's,
// or one of the loader_exit_ statuses.
int run_loader(const std::vector<std::string>& argv);

// The system's part of the run, once the log is open and check_loader_request
// has passed `request`: everything from the lock to the game's exit. Returns
// the exit status as run_loader does; every line goes to `say`.
int run_checked_loader(const LoaderRequest& request, const LoaderSay& say);
