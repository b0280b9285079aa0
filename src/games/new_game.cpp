// Placeholder: filled in by its owner.
#include "games/new_game.h"

std::string derive_working_directory(const std::string&) { return {}; }
std::string default_mod_folder_hint() { return {}; }
bool finish_new_game() { return false; }
void clear_new_game_wizard() {}
void browse_for_game_executable() {}
