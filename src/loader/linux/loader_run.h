#pragma once
// The loader from its command line to the game's exit status, and the file
// work it does before mounting (staging, the work folder). The mod sets are
// read by the mod-set model (modset/mod_set.h), as the program reads them.
#include <functional>
#include <string>
#include <vector>

#include "loader/loader_log.h"
#include "loader/loader_plan.h"
#include "loader/loader_request.h"
#include "loader/linux/loader_linux.h"

// Creates each of `folders` (the game's writes, the work and staging
// folders) when missing, never through a link, and checks each is a folder of
// the user's own. The first that is not, after a line, or "".
std::string make_own_folders(const std::vector<std::string>& folders, const LoaderSay& say);

// Says, for each folder mod among the plan's layers (the game folder last,
// staging folders below `stage_root` left aside) that mod_matches_nothing
// finds changing nothing, which of its top-level folders the game folder
// lacks. A warning only: the mod is still laid over.
void warn_mods_matching_nothing(const LayerPlan& plan, const std::string& stage_root, bool fold_case,
                                const LoaderSay& say);

// How the game at `exe` starts, decided inside the namespace from the first
// bytes of the executable as the game sees it (a mod may provide it): a
// Windows program ("MZ") through Wine, after waiting up to
// wineserver_wait_seconds for a wineserver of the prefix still running
// outside the loader (refused with loader_exit_busy if it stays); anything
// else directly.
std::function<int(const std::string&, NamespaceLaunch&)> game_command_chooser(const std::string& exe,
                                                                                 const LoaderSay& say);

// Empties `stage_root`, then creates the plan's staging folders and puts each
// file entry in: a hard link, or a copy where a link is impossible (another
// filesystem, a protected link). An entry that can be neither is skipped with
// a line. False, after a line, when the folders cannot be made.
bool stage_file_entries(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say);

// A crash can leave the overlay's inner work folder (and folders in it) with
// mode 000, which the next mount cannot clear: gives them back to their
// owner. Nothing when `work` has no inner folder.
void make_work_folder_usable(const std::string& work);
