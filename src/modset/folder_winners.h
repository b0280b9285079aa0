#pragma once
// The winner index of a game whose mods reach more than one folder: each
// folder decides its own winners, as Play lays each folder on its own.
#include <atomic>
#include <vector>

#include "modset/game_layout.h"
#include "modset/mod_set.h"

// The index of `plan` (play_plan, overwrite entry included) over every folder
// of `layout`: the mods folder's claims as build_winner_index_for_game gives
// them (the entries' "@NAME" folders of the extra folders left out), then,
// per extra folder in the game file's order, the claims among the entries'
// own "@NAME" folders (plan_for_folder), spelled as that folder spells them
// and shown as "@NAME/PATH" (NAME as the game file spells it). Winners,
// losers, wins and losses are counted against `plan`'s entries. A layout of
// one folder gives exactly build_winner_index_for_game's index. Touches no
// program record: safe on a thread of its own.
WinnerIndex build_winner_index_for_layout(const std::vector<PlanEntry>& plan, const GameLayout& layout,
                                          bool fold_case, const std::atomic<bool>* cancelled = nullptr);

// How many of the game's own files each entry of `plan` replaces over every
// folder of `layout`, summed per entry: count_game_files_replaced over the
// mods folder with the extra folders' "@NAME" left out, and over each extra
// folder with what plan_for_folder lays there. A folder without a path
// counts nothing. One count per entry of `plan`; the same thread safety and
// `cancelled` as count_game_files_replaced.
std::vector<size_t> count_game_files_replaced_for_layout(const std::vector<PlanEntry>& plan,
                                                         const GameLayout& layout, bool fold_case,
                                                         const std::atomic<bool>* cancelled = nullptr);
