// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_new_pack_window() {}
void draw_load_pack_menu() {}
void draw_delete_pack_item() {}
