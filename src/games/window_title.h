#pragma once
#include <string>

// The main window's title for the current selection: "Tallowick", then
// " | GAME" and ", PACK" as far as they are chosen, then "###main" (which
// keeps one ImGui window whatever the visible part says).
std::string main_window_title();
