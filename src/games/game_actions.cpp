// Placeholder: filled in by its owner.
#include "games/game_actions.h"

void open_data_directory() {}
void make_loaded_game_default() {}
void delete_loaded_game() {}
