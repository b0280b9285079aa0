// Placeholder: filled in by its owner.
#include "mods/launch.h"

std::string loader_command_line(const std::string&, const std::string&, const std::string&, const std::string&) { return {}; }
void launch_game() {}
