// Placeholder: filled in by its owner.
#include "games/packs.h"

bool finish_new_pack() { return false; }
void close_new_pack_window() {}
void pick_pack(const std::string&) {}
void delete_chosen_pack() {}
