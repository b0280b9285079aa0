// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_main_menu_bar() {}
