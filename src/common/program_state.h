#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>

// Program-wide records reset themselves: each one is followed, where it is
// defined, by a ProgramRecord that registers how to put it back, so a new
// record cannot be left out of reset_program_state(). Registration happens
// during static initialisation and computes nothing; a record whose start
// value must be computed (settings_path) registers the function instead,
// which runs at each reset only.

// Puts every registered record back to its start value: the selection,
// game_list, the interface flags and buffers, the mod lists, console_lines,
// the shell values, and settings_path computed from the current environment
// (tests point XDG_DATA_HOME at a temporary folder first).
void reset_program_state();

// Puts back the records registered under `group` only (a subsystem's own
// reset function, such as reset_log(), calls this).
void reset_program_group(const char* group);

// Adds `reset` to the resets of `group` (a string literal).
void register_program_reset(const char* group, std::function<void()> reset);

// The registration of one record: ProgramRecord name_record{"group", name, start};
class ProgramRecord {
public:
    // Reset assigns `start` (by default a value-initialised T).
    template <typename T>
    ProgramRecord(const char* group, T& record, T start = T())
    {
        register_program_reset(group, [&record, start] { record = start; });
    }
    // A buffer: reset fills it with zeros.
    template <typename T, std::size_t N>
    ProgramRecord(const char* group, T (&record)[N])
    {
        register_program_reset(group, [&record] { std::fill(record, record + N, T()); });
    }
    // Reset assigns what `compute` returns at that time.
    template <typename T>
    ProgramRecord(const char* group, T& record, T (*compute)())
    {
        register_program_reset(group, [&record, compute] { record = compute(); });
    }
};
