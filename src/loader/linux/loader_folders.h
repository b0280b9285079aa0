#pragma once
// The folders of a game beyond the mods folder during a Linux Play: each
// extra folder gets an overlay of its own, a folder kept per pack shows the
// pack's own copy, and an extra folder's writes rest in the overwrite
// folder's "@NAME" (so the overwrite folder has the shape of a mod). The
// mods folder's overlay writes into the overwrite folder itself and would
// show that "@NAME" inside the mods folder, so while the game runs it is
// moved aside, on the same filesystem, and back after (writes_set_aside.h):
//
//   overwrite/GAME/.PACK.folders/aside/@NAME  PACK/@NAME while a Play runs
//   overwrite/GAME/.PACK.folders/NAME.work    the overlay's work folder of NAME
//   overwrite/GAME/.PACK.folders/NAME.stage   its respelled trees
//
// Every call runs under the game and pack's lock.
#include <string>
#include <vector>

#include "loader/loader_log.h"
#include "loader/loader_plan.h"
#include "loader/writes_set_aside.h"

// One folder of the game as a Play lays it.
struct PlayFolder {
    std::string name;            // "" for the mods folder, else the extra folder's name
    bool per_pack = false;       // the pack's own copy in place of the real folder
    std::string target;          // the real folder, resolved: the mount point
    std::string own;             // the folder's contents the game sees under the mods
    std::string upper, work, stage;
    std::string writes;          // an extra folder's writes at rest (PACK/@NAME as on disk)
    std::vector<PlanEntry> plan; // what is laid over it (plan_for_folder)
    LayerPlan layers;
    bool bound = false;          // the pack's copy bound alone, with no overlay
};

// Gives `folder` (per pack) its own contents: the pack's copy at `copy`,
// made at its first Play as a copy of the real folder (whole or not at all:
// copied under a hidden name, then renamed). loader_go_on, or a status
// after a line.
int take_pack_copy(PlayFolder& folder, const std::string& copy, const LoaderSay& say);

// Moves the extra folder's writes (folder.writes, when it exists) to
// folder.upper, or makes folder.upper. False after a line.
bool set_writes_aside(const PlayFolder& folder, const LoaderSay& say);

// After the run: folder.upper back to folder.writes (an empty one is removed
// instead); when something is at folder.writes already, it stays aside with
// a line.
void put_writes_back(const PlayFolder& folder, const LoaderSay& say);

// The order the folders are mounted in: a folder before every folder inside
// it (by the number of names in the resolved path), the mods folder first
// among equals.
std::vector<size_t> mount_order(const std::vector<PlayFolder>& folders);
