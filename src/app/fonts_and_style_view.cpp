// Placeholder: filled in by its owner.
#include "app/views.h"

void load_fonts(ImGuiIO&) {}
void apply_style(ImGuiStyle&) {}
