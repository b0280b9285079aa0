#pragma once
#include <cstdint>

// Program-wide values of the shell that other subsystems read or set.

struct WindowSize {
    float width;
    float height;
};

struct Color {
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t alpha;
};

// When true, the frame loop ends after the frame in progress. Never reset
// by the program itself.
extern bool quit_requested;

// Size of the program window and of the main window: 1280 x 720, never changed.
extern const WindowSize window_size;

// Colour the window is cleared with every frame; replaced by the settings load.
// Each component is drawn as its low 8 bits.
extern Color background_color;

// Minimum duration of one frame, in milliseconds.
extern const uint32_t frame_budget_ms;
