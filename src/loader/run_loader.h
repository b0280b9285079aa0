#pragma once
// The loader's whole run, one per system: loader_run.cpp (Linux: the overlay
// in a private namespace) and loader_deploy.cpp (Windows: the pack laid into
// the game folder for the run, and put back).
#include <string>
#include <vector>

// Parses `argv`, checks, locks, reads the two sets with their order files,
// lays the mods over the game folder, runs the game and waits for it, logging
// to stderr and DATA/logs/loader.log. Returns the exit status: the game's,
// or one of the loader_exit_ statuses.
int run_loader(const std::vector<std::string>& argv);
