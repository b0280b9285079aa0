#pragma once

// Exit statuses of the loader itself (the game's own status is passed on).
constexpr int loader_exit_usage = 64;        // bad command line, too many layers
constexpr int loader_exit_refused = 65;      // a failed check: names, folders, target
constexpr int loader_exit_unavailable = 69;  // user namespaces or the overlay refused
constexpr int loader_exit_system = 71;       // any other system failure
constexpr int loader_exit_busy = 75;         // another loader holds the game and pack
constexpr int loader_exit_not_started = 127; // the game could not be started
