#pragma once
// The Linux overlay with letter case ignored (a Windows game under Wine):
// the game must see one folder per folded name, spelled as the rule book
// decides (play_tree.h), and at each path the winning entry's file. The
// overlay merges names exactly, so an entry whose names are all spelled as
// decided stays a layer of its own, untouched; an entry that is not is laid
// as a respelled tree in the staging folder (folders made, files
// hard-linked, a copy with a line where a link fails), which takes its
// place among the layers.
//
//   STAGE/respelled/pack/NAME       the respelled tree of the pack's entry NAME
//   STAGE/respelled/pack/NAME.list  what it was made from: kept between Plays,
//                                   made again only when that changed
#include <set>
#include <string>
#include <vector>

#include "loader/loader_log.h"   // LoaderSay
#include "loader/loader_plan.h"  // LayerPlan
#include "modset/mod_set.h"
#include "modset/play_tree.h"   // EntryLayout

// The folder below the staging folder that respelled trees live in; the
// staging of file entries leaves it alone.
extern const char* const respelled_folder_name;

// Respells `layers` (plan_layers of `plan` over `game_folder`) for a game
// that ignores letter case: decides the spellings of the merged tree, then
// for each folder entry that needs respelling makes (or keeps) its tree
// below `stage_root` and puts it in the entry's place among the layers, and
// gives each staged file entry its decided name. Lines for two names of one
// entry that meet and for files copied or skipped. False after a line when a
// tree cannot be made (the Play is then refused).
bool respell_layers(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                    const std::string& stage_root, LayerPlan& layers, const LoaderSay& say);

// The same for one folder of a game of several: with `fold_case` as the rule
// book decided, and the top-level folders `left_out_at_top` (the "@NAME" of
// each extra folder, laid over that folder instead) left out of every folder
// entry, so an entry that has one is laid as a tree without it. Adds to
// `respelled_mods` each mod ("global/NAME" or "pack/NAME") laid respelled,
// so that the caller says respelled_line once for every folder of the Play.
bool lay_entry_trees(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                     const std::string& stage_root, bool fold_case,
                     const std::vector<std::string>& left_out_at_top, LayerPlan& layers,
                     std::set<std::string>& respelled_mods, const LoaderSay& say);

// The one line of a Play with letter case ignored: how many mods were laid
// respelled, over every folder of the game.
std::string respelled_line(size_t mods);

// Makes the respelled tree `tree` of `layout` (folders, then each file
// hard-linked, or copied with a line) unless `tree` + ".list" says it was
// made from the same sources (paths, sizes, times, files) already; the list
// is written last, so a tree cut short is made again. False after a line
// when a folder cannot be made.
bool make_respelled_tree(const EntryLayout& layout, const std::string& tree, const LoaderSay& say);
