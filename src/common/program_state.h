#pragma once

// Puts every program-wide record back to its start value: the selection,
// game_list, the interface flags and buffers, the mod lists, console_lines,
// the shell values, and recomputes settings_path from the current
// environment (tests point XDG_DATA_HOME at a temporary folder first).
void reset_program_state();
