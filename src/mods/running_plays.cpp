/*
 * Keeps the Plays this program started and has not seen end, timed on the steady clock, and
 * formats how long one has run. play_started appends a record and play_ended removes the first
 * matching one. running_play_of returns a pointer into the shared vector, so any later start or
 * end can invalidate it. The vector is also handed to a ProgramRecord named "running_plays".
 * game_runs_through_wine reads the game's file on its own and checks the executable's first two
 * bytes.
 */
#include "mods/running_plays.h"

#include <chrono>
#include <exception>
#include <fstream>

#include "common/format_text.h"
#include "common/program_state.h"
#include "storage/filesystem.h"
#include "storage/ini_files.h"
#include "storage/paths.h"

std::vector<RunningPlay> running_plays;

namespace {

ProgramRecord running_plays_record{"running_plays", running_plays};

}  // namespace

std::uint64_t steady_now_ms()
{
    using namespace std::chrono;
    // The steady clock cannot be set back, so a change to the wall clock never makes a running
    // time jump.
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void play_started(const std::string& game, const std::string& pack)
{
    running_plays.push_back({game, pack, steady_now_ms()});
}

void play_ended(const std::string& game, const std::string& pack)
{
    // Only the first match is erased: two records for the same game and pack leave one after a
    // single end.
    for (auto play = running_plays.begin(); play != running_plays.end(); ++play) {
        if (play->game == game && play->pack == pack) {
            running_plays.erase(play);
            return;
        }
    }
}

const RunningPlay* running_play_of(const std::string& game)
{
    for (const RunningPlay& play : running_plays) {
        if (play.game == game)
            return &play;
    }
    return nullptr;
}

std::string duration_text(std::uint64_t milliseconds)
{
    const std::uint64_t seconds = milliseconds / 1000;
    // Times are truncated to whole seconds. 185000 ms gives 185 s, shown as "3 min 05 s". 7620 s
    // gives "2 h 07 min", with its seconds dropped.
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return format_text("%d min %02d s", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return format_text("%d h %02d min", static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60));
}

std::string running_time_text(const RunningPlay& play)
{
    const std::uint64_t now = steady_now_ms();
    // A start later than now would wrap the unsigned difference; 0 s is shown instead.
    return duration_text(now > play.started_ms ? now - play.started_ms : 0);
}

bool game_runs_through_wine(const std::string& game)
{
#ifdef _WIN32
    (void)game;
    return false;
#else
    const std::string file = game_file_path(game);
    if (file.empty())
        return false;
    const IniFileHandle store{read_ini_file(file)};
    // A missing game file or a missing Path key leaves `path` null, and the result is false.
    const char* path = store == nullptr ? nullptr : store->value("game", "path");
    // Never opened unless a regular file: a FIFO would block the read.
    try {
        if (path == nullptr || !is_regular_file(path))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    std::ifstream executable(path, std::ios::binary);
    char first[2] = {};
    return executable.read(first, 2) && first[0] == 'M' && first[1] == 'Z';
#endif
}
