// Placeholder: filled in by its owner.
#include "storage/settings.h"

const char* const settings_version = "v0.4.0-alpha";
void load_settings() {}
bool write_default_game(const std::string&) { return false; }
