// Placeholder: filled in by its owner.
#include "storage/data_directory.h"

std::string settings_path;
void refresh_settings_path() {}
std::string data_directory() { return {}; }
std::string current_directory() { return {}; }
void prepare_data_directory() {}
