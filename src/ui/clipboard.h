#pragma once
#include <string>

// Puts `text` on the system's clipboard through SDL (the video subsystem
// must be running). False with SDL's reason in `error`.
bool set_clipboard_text(const std::string& text, std::string& error);
