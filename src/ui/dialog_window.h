#pragma once
#include <cstddef>

#include "common/shell_values.h"

// What the program's dialogs share: their frame, their buttons, the keys
// every dialog answers, and where the windows of the program's own open.

// Places the dialog centred on the main window the first time it is shown
// (later openings keep where the user left it), gives it `size`, and begins it
// with no close button, not resizable or collapsible. Returns what
// ImGui::Begin returned; the caller calls ImGui::End in every case.
bool begin_dialog_window(const char* title, WindowSize size);

// begin_dialog_window for a dialog of the program's own (not one of the
// original dialogs, which keep their look): place_own_window first, then the
// same frame, `size` given as it appears (draw_own_dialog_buttons may grow
// it).
bool begin_own_dialog_window(const char* title, WindowSize size);

// Draws a dialog's Close and Finish buttons, 100 x 35 pixels in from its
// bottom-right corner, labelled "Close##ID" and "Finish##ID" (`id` keeps the
// two dialogs' buttons apart), and calls `close` or `finish` when clicked.
// The dialog answers its keys too (answer_dialog_keys with `close` and
// `finish`).
void draw_dialog_buttons(WindowSize size, const char* id, void (*close)(), void (*finish)());

// draw_dialog_buttons for a dialog of the program's own: the buttons at the
// same place, or below its last item where that reaches further, and the
// window grown to hold them (fit_window_to_content), so that no text runs
// under them whatever the font.
void draw_own_dialog_buttons(WindowSize size, const char* id, void (*close)(), void (*finish)());

// Enter and Escape for the window being drawn (call between its Begin and
// End): while it or a window inside it has the keyboard focus, Enter (either
// one) calls `confirm` and Escape calls `close`. A null `confirm`: Enter does
// nothing. A menu or popup open above the dialog has the focus itself, so its
// keys stay its own.
void answer_dialog_keys(void (*close)(), void (*confirm)());

// For the next ImGui::Begin of a window of the program's own, named `name`
// (its whole title, "###" part included): an opaque background, and, in the
// frame it appears, a place where it hides no other window that is shown
// (tried first where it was last, else at `place`, then along rows over the
// main window; where nothing is free, where it was or `place`). `size` is its
// size when it has none yet.
void place_own_window(const char* name, float place_x, float place_y, float width, float height);

// For the window being drawn, after its last item (call before its End):
// when its items reach below its bottom edge, it grows to hold them from the
// next frame on, within the main window's height, and moves up where it
// would pass the main window's bottom edge, so that the buttons at its end
// stay in view. It never shrinks: a size the user gave stands.
void fit_window_to_content();

// The height of a list of `rows` rows of `row_height` pixels each in a window
// that fits its content (a child window's inner height): every row up to
// `most_rows` rows, then the list scrolls. At least one row.
float list_height(size_t rows, float row_height, size_t most_rows);
