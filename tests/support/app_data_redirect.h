#pragma once
#include <string>

// Windows keeps the roaming application-data folder (where SDL_GetPrefPath
// puts the data directory) in the user's shell-folder settings, not in the
// APPDATA variable, so the test fixture points that setting at its own folder
// for the length of one test and puts the previous value back afterwards.
// Both do nothing on other systems.
void redirect_app_data(const std::string& folder);
void restore_app_data();
