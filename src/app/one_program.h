#pragma once
// One program per data directory: a start while another program of the
// same data directory runs hands that one its files (or only raises its
// window) and ends; otherwise this program is the one the later starts reach.
// `tallowick --install` is no such start: it needs no window.
#include <string>
#include <vector>

// Start-up, before anything else touches the data directory: true when a
// program of this data directory runs and took `files` (made absolute here
// first), so this start ends at once. False when this is the one program
// now, or when there is no telling (kept as a line for
// log_one_program_note). Never raises.
bool handed_over_to_running_program(const std::vector<std::string>& files);

// The line of a start that found no way to be the one program (no session
// bus, say), once start-up's own lines are out; nothing otherwise.
void log_one_program_note();

// The program's end: later starts no longer reach it.
void release_one_program();
