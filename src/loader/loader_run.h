#pragma once
// The loader from its command line to the game's exit status, and the file
// work it does before mounting (staging, the work folder). The mod sets are
// read by the mod-set model (modset/mod_set.h), as the program reads them.
#include <functional>
#include <string>
#include <vector>

#include "loader/loader_plan.h"

using LoaderSay = std::function<void(const std::string&)>;

// Prints `line` on stderr ("loader: " first) and appends it, with the time,
// to `log_file` when that is not empty. Never throws.
void loader_say(const std::string& log_file, const std::string& line);

// Empties `stage_root`, then creates the plan's staging folders and puts each
// file entry in: a hard link, or a copy where a link is impossible (another
// filesystem, a protected link). An entry that can be neither is skipped with
// a line. False, after a line, when the folders cannot be made.
bool stage_file_entries(const LayerPlan& plan, const std::string& stage_root, const LoaderSay& say);

// A crash can leave the overlay's inner work folder (and folders in it) with
// mode 000, which the next mount cannot clear: gives them back to their
// owner. Nothing when `work` has no inner folder.
void make_work_folder_usable(const std::string& work);

// The whole loader: parses `argv`, checks, locks, reads the two sets with
// their order files, stages, mounts and runs the game, logging to stderr and
// DATA/logs/loader.log. Returns the exit status.
int run_loader(const std::vector<std::string>& argv);
