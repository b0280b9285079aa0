#pragma once
// The loader's Linux system calls: the lock, the user, mount and PID
// namespaces, the overlay mount, Wine's server socket and the start of the
// game. Only the loader links this (Linux only).
#include <functional>
#include <string>
#include <vector>

#include "loader/loader_files.h"

// Where a running wineserver for the prefix folder `prefix` listens, and
// whether one answers there. Empty `socket` when the prefix does not exist.
struct WineServerProbe {
    std::string socket;
    bool running = false;
};
WineServerProbe platform_probe_wineserver(const std::string& prefix);

// One folder the game sees laid: an overlay of `layers` with the writes in
// `upper`, or, without layers, the folder `bind` bound in its place.
struct FolderMount {
    std::vector<std::string> layers;  // lower layers, highest first (the folder's own contents last)
    std::string upper;                // the game's writes
    std::string work;                 // the overlay's work folder, beside `upper`
    std::string bind;                 // without layers: bound over `target` (a pack's own copy)
    std::string target;               // the folder, mounted over
};

// What to mount and start.
struct NamespaceLaunch {
    std::vector<FolderMount> mounts;  // in order: a folder before the folders inside it
    bool legacy_only = false;         // skip the new mount API (tests)
    bool wrapper = false;             // the wrapper form: no PID namespace, `command` as given
    std::string cwd;                  // the game's working directory, entered after the mount
    std::string exe;                  // the game's executable, read in the merged view
    std::vector<std::string> command; // argv of the game (Wine first for Windows programs)
    bool wine = false;                // give Wine a private server folder, wait for its server
    std::string wineserver;           // the wineserver program to wait with
    // Called inside the namespace once the overlay is mounted, with the first
    // bytes of `exe` as the game sees it (mods included): fills `command`
    // (and `wine`, `wineserver`), and returns 0 to go on or one of the
    // loader's exit statuses to stop there.
    std::function<int(const std::string& first_bytes, NamespaceLaunch& launch)> choose_command;
};

// Runs `launch` from a child process that the loader waits for: enters a new
// user namespace (the user mapped to itself), a mount namespace and a PID
// namespace, lays each of `mounts` in turn (an overlay keeps its target's
// noexec, nosuid and nodev and is checked writable; a bind is a bind), chooses the command,
// starts the game in `cwd` and waits for it; every process the game leaves
// behind ends with it. The older mount call names each layer by a short
// descriptor number relative to /proc/self/fd, so 500 layers fit its one
// page of options. Lines for the user go to
// `say` (the mechanism used, and any failure with its cause). Returns the
// game's exit status (128 + N when it died of signal N), or one of the
// loader's own exit statuses when it could not get that far.
// In the wrapper form (`wrapper`) no PID namespace is made, since launchers
// follow the game by its process ids: the command runs as given (no
// `choose_command`) in `cwd`, the loader and the namespaces' holder are
// subreapers that wait for every process the command leaves behind, and
// SIGINT is passed on too. The status is the command's.
int platform_run_in_namespace(const NamespaceLaunch& launch,
                              const std::function<void(const std::string&)>& say);

// True when `a` and `b` (existing paths) lie on one filesystem.
bool platform_same_filesystem(const std::string& a, const std::string& b);
