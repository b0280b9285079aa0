/*
 * Defines the shell's program-wide values; quit_requested and background_color register resets
 * under "shell", and the others are constants.
 */
#include "common/shell_values.h"

#include "common/program_state.h"

namespace {
constexpr Color default_background_color{30, 30, 30, 255};
}

bool quit_requested = false;
const ProgramRecord quit_requested_record{"shell", quit_requested};
const WindowSize window_size{1280.0f, 720.0f};
Color background_color = default_background_color;
const ProgramRecord background_color_record{"shell", background_color, default_background_color};
const uint32_t frame_budget_ms = 16;
