#pragma once
// What the user can do after a loader ended badly: the end of its ending line.
#include <cstdint>
#include <string>

// The advice for the loader of `game` that ended with `status`, beginning
// with "; ", or empty where there is nothing to do (the game's own statuses,
// a signal, an unknown end). A busy refusal mentions a wineserver only when
// `game` runs through Wine here (game_runs_through_wine), the one case where
// one can be its cause. Safe on any thread.
std::string loader_ending_advice(const std::string& game, std::int64_t status);
