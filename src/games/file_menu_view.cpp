// Placeholder: filled in by its owner.
#include "app/views.h"

void draw_file_menu() {}
void draw_delete_game_item() {}
void load_game(const std::string&) {}
