#pragma once
#include "common/shell_values.h"

// The program's two dialogs (New Game, New Pack) share their frame.

// Places the dialog centred on the main window the first time it is shown
// (later openings keep where the user left it), gives it `size`, and begins it
// with no close button, not resizable or collapsible. Returns what
// ImGui::Begin returned; the caller calls ImGui::End in every case.
bool begin_dialog_window(const char* title, WindowSize size);

// Draws a dialog's Close and Finish buttons, 100 x 35 pixels in from its
// bottom-right corner, labelled "Close##ID" and "Finish##ID" (`id` keeps the
// two dialogs' buttons apart), and calls `close` or `finish` when clicked.
void draw_dialog_buttons(WindowSize size, const char* id, void (*close)(), void (*finish)());
