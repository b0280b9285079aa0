#pragma once
// Installing a mod: an archive (zip, 7z, RAR, tar with gzip, bzip2, xz or
// zstd, through libarchive) or a plain folder becomes one mod folder in a
// game's pack or global set. Nothing here touches a program record or logs:
// every line comes back in the outcome, so the work may run off the frame
// thread and the command line prints the same lines as the window shows.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modset/game_layout.h"
#include "modset/mod_set.h"
#include "storage/install_folders.h"

struct SelectedFiles;  // an installer script's choices (install_script_plan.h)

// How an install ended; the command line's exit status follows from it.
enum class InstallStatus { installed, usage_error, refused, cannot_write, damaged, cancelled };

// 0 for installed; 64 usage error, 65 refused input (and cancelled), 73
// cannot write, 74 damaged archive.
int install_exit_status(InstallStatus status);

// One line for the console: level "INFO", "WARNING" or "ERROR".
struct InstallLine {
    std::string level;
    std::string text;
};

// The limits an archive must keep. Tests lower them; free_space, when not
// negative, stands for what the file system says is free.
struct InstallLimits {
    uint64_t bomb_floor = 100ull * 1000 * 1000;  // expansion checked only beyond this many bytes
    uint64_t bomb_ratio = 1000;                  // bytes out per byte of archive
    uint64_t space_margin = 32ull * 1000 * 1000; // kept free beyond the mod (plus 5 % of it)
    long long free_space = -1;
#ifdef _WIN32
    bool fold_case = true;  // two entries differing in letter case only are refused
#else
    bool fold_case = false;
#endif
};

// Where a mod goes: a game's pack, or its global set, and the folder the
// game's mods go over (the game file's mods folder, else its working
// directory), which decides whether a wrapper folder is dropped and what the
// mod matches. With `into`, the mod is for one of the game's extra folders:
// it is placed inside a top-level "@NAME" folder of its own, and that
// folder's files decide instead.
struct InstallTarget {
    std::string game;
    ModScope scope = ModScope::pack;
    std::string pack;                        // with scope pack
    std::string game_folder;
    std::string exe;           // the game's program, for the letter case decision
    bool replace = false;
    // A mod of the set that is another version of the new one
    // (mod_updated_by, modset/mod_version.h) is updated: the new one takes
    // its place and state in the load order and its remembered choices, and
    // the old one goes to the trash once the new one is in place.
    bool update = false;
    std::vector<GameFolder> extra_folders;   // the game's extra folders, in the game file's order
    std::string into;                        // "" the mods folder, else an extra folder's name as the game file spells it
    std::string into_folder;                 // that folder
};

// Reads game `game`'s file for its folder and checks the set: the game must
// exist, and so must the pack (`pack` empty: the global set, made when
// missing). Fills `target`; on failure returns the status (refused, or
// cannot_write when the global folder cannot be made) with a line in `lines`.
InstallStatus resolve_install_target(const std::string& game, const std::string& pack, bool replace,
                                     InstallTarget& target, std::vector<InstallLine>& lines);

// Points `target` (resolved) at the folder named `name`: "" or "Mods" the
// mods folder, else one of the game's extra folders, letter case aside. An
// unknown name is refused with a line naming the folders there are.
InstallStatus choose_install_folder(const std::string& name, InstallTarget& target, std::vector<InstallLine>& lines);

// The folder whose files decide for `target`: the extra folder it goes
// into, else the mods folder.
const std::string& install_target_folder(const InstallTarget& target);

// Progress of one install: bytes done of total (of the archive read, or of
// the files copied from a folder) and the entry being written.
using InstallProgress = std::function<void(uint64_t done, uint64_t total, const std::string& current)>;

// A mod extracted whole into its own folder under installs_directory(),
// waiting to be placed. Holds that folder's lock until placed or discarded.
struct StagedMod {
    InstallStatus status = InstallStatus::refused;
    std::vector<InstallLine> lines;
    std::string source;
    std::string name;     // the mod's folder name
    std::string content;  // the folder whose contents are the mod (wrapper dropped)
    size_t files = 0;
    uint64_t bytes = 0;
    InstallFolder folder;
};

// Extracts `source` (an archive file or a folder) for `target`: names the
// mod, refuses a taken name (unless target.replace), a hostile or encrypted
// archive, one that would not fit the free space or looks like an archive
// bomb, and a damaged one with libarchive's reason; skips links, devices and
// FIFOs with a line each. Calls `progress` (may be empty) as it goes and
// stops with status cancelled soon after `cancelled` (may be null) is set.
// Any status but installed leaves nothing behind. Touches no program record:
// safe off the frame thread. Never raises. With `selected`, only the files
// an installer script chose, at the paths it gives (no wrapper is dropped).
StagedMod stage_mod(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                    const InstallProgress& progress, const std::atomic<bool>* cancelled,
                    const SelectedFiles* selected = nullptr);

// Moves a staged mod into its set: refuses a name taken meanwhile (unless
// target.replace), places the new mod whole beside the old one (a copy where
// the set is on another file system) before the old one is renamed aside,
// and only then sends the old one to the trash (storage/install_folders.h:
// placing_folder, replaced_folder; a kill at any point leaves the set the old
// mod or the new one, and the next start finishes or undoes it), adds the
// "Installed NAME into SET (N files, SIZE)" line and, when the mod matches
// nothing in the game folder, a warning naming both sides (and the extra
// folder whose top-level folders the mod's match instead, with the option
// that installs it there); with target.into the mod is placed inside its
// "@NAME" folder; a new mod goes
// last in the set's load order (put_installed_mod_last). Removes the
// staging folder and releases its lock whatever happens. Uses the trash,
// which may log: frame thread (or the command line) only. Never raises.
InstallStatus place_staged_mod(StagedMod& staged, const InstallTarget& target);

// Removes a staged mod that will not be placed (a Cancel after staging).
void discard_staged_mod(StagedMod& staged);

// stage_mod then place_staged_mod; the lines of both in `lines`.
InstallStatus install_mod(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                          std::vector<InstallLine>& lines, const InstallProgress& progress = InstallProgress(),
                          const std::atomic<bool>* cancelled = nullptr);

// "1 byte", "532 bytes", "12.0 KB", "3.4 MB", "1.2 GB" (units of 1000).
std::string size_text(uint64_t bytes);
