#pragma once
// The loader's decisions that need no system call: its command line, the
// checks on the names and the target folder, the order of the layers, the
// staging of file entries and how log lines are written. The
// loader's main() and its tests share them.
#include <string>
#include <vector>

#include "modset/game_folders.h"          // path_is_within, refused_game_folder
#include "modset/letter_case.h"          // is_windows_program, the letter case decision
#include "modset/mod_set.h"              // PlanEntry, the plan for Play, max_overlay_layers
#include "loader/loader_exit_codes.h"  // the loader_exit_ statuses

// The four values the program passes.
struct LoaderArguments {
    std::string exe;
    std::string cwd;
    std::string game;
    std::string pack;
};

// Parses `argv` as the program passes it: "--exe EXE --cwd DIR --game NAME
// --modpack PACK" in any order, each once. The program starts the loader with
// "--exe" as argv[0]; from a shell argv[0] is the loader's own name, which is
// skipped. False with `error` set (one line) on an unknown, repeated or
// missing option or a missing value.
bool parse_loader_arguments(const std::vector<std::string>& argv, LoaderArguments& arguments,
                            std::string& error);

// The usage line printed with a command-line error.
std::string loader_usage();

// An empty string when `game` and `pack` are plain folder names, else the
// line that says which is not.
std::string check_names(const std::string& game, const std::string& pack);

// A file entry to be linked (or copied) into a staging folder.
struct StagedFile {
    std::string source;
    std::string destination;
};

// The lower layers of the overlay, highest first, and the file entries to
// stage before mounting.
struct LayerPlan {
    std::vector<std::string> layers;
    std::vector<std::string> staging_folders;
    std::vector<StagedFile> staged_files;
};

// The overlay's layers for `plan` (play_plan: the global set's entries
// below the pack's, each set in its order, lowest first): highest first,
// over the game folder. A folder entry is a layer of its own; each run of
// consecutive file entries of one set is linked into one staging folder below
// `stage_root` ("pack-N" or "global-N", numbered from the set's lowest run),
// which takes the run's place, so the order holds across files and folders
// alike. `stage_root` ends without a separator.
LayerPlan plan_layers(const std::vector<PlanEntry>& plan, const std::string& stage_root,
                      const std::string& game_folder);

// The size at which the loader's log moves to "loader.log.1" at the next start.
constexpr unsigned long long loader_log_limit = 1024 * 1024;

// How long a Windows game waits for a wineserver of its prefix that still
// runs outside the loader (it lingers a few seconds after any Wine program).
constexpr int wineserver_wait_seconds = 10;

// The mount points listed in the text of /proc/self/mountinfo, with the
// octal escapes (\040 and the like) decoded.
std::vector<std::string> mount_points_of(const std::string& mountinfo);

// The first of `mount_points` that lies strictly below one of `folders`
// (a mount there makes the overlay mount fail), or an empty string.
std::string mount_point_below(const std::vector<std::string>& mount_points,
                              const std::vector<std::string>& folders);

