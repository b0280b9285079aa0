#pragma once
// The Plays this program started whose loader has not ended yet, for the
// menu bar (what runs, for how long) and for Play (one at a time per game).
// Frame thread only.
#include <cstdint>
#include <string>
#include <vector>

struct RunningPlay {
    std::string game;
    std::string pack;
    std::uint64_t started_ms = 0;  // steady clock
};

extern std::vector<RunningPlay> running_plays;

// A loader for `game` with `pack` was started / has ended (the first
// record of that game and pack goes).
void play_started(const std::string& game, const std::string& pack);
void play_ended(const std::string& game, const std::string& pack);

// The first running Play of `game`, else null. Valid until the next change.
const RunningPlay* running_play_of(const std::string& game);

// How long the Play has run: "12 s", "3 min 05 s", "2 h 07 min".
std::string running_time_text(const RunningPlay& play);
std::string duration_text(std::uint64_t milliseconds);

// The steady clock in milliseconds.
std::uint64_t steady_now_ms();

// Whether `game`'s executable is a Windows program that runs through Wine
// here (its first bytes "MZ", read from its game file's Path): the one case
// where a wineserver can hold a Play back. Never on Windows itself. Safe on
// any thread (it reads only the disk).
bool game_runs_through_wine(const std::string& game);
