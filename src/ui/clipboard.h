#pragma once
#include <string>

// Puts `text` on the system's clipboard (SDL's, through ImGui's back end; in
// a bare ImGui context ImGui's own). True when it was handed over.
bool put_on_clipboard(const std::string& text);
