// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_mod_windows() {}
