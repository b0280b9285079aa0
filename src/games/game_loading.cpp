// Placeholder: filled in by its owner.
#include "games/game_loading.h"

int pack_count() { return 0; }
bool load_picked_game(const std::string&) { return false; }
void load_default_game(const std::string&) {}
