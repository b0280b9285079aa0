#pragma once
// Paths as users type them into the program's path fields (New Game's, the
// Game window's, Install Mod's): "~" stands for the home folder, as in a
// shell.
#include <string>

// `typed` with a leading "~" alone, or "~" followed by "/" (on Windows also
// "\\"), replaced by `home`; any other text ("~name/...", "a/~/b") and any
// text when `home` is empty come back as typed. A `home` ending in a
// separator does not double it.
std::string expand_home(const std::string& typed, const std::string& home);

// expand_home with the user's home folder (platform_home_folder).
std::string expand_typed_path(const std::string& typed);
