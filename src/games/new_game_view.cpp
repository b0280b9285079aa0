// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_new_game_window() {}
