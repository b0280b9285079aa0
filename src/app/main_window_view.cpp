// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_main_window() {}
std::string main_window_title() { return {}; }
