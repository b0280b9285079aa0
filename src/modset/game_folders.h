#pragma once
// The rule book's paths of whole folders: one convention for "lies within",
// and the one check of the game folders Play refuses, for both loaders.
// Paths are absolute; "/" separates names ("\\" too under Windows' rules).
#include <string>

// True when `inner` is `outer` or lies below it, lexically, trailing
// separators ignored. With `fold_case` (Windows' rules) both compare by the
// path key, letter case ignored, "\\" as "/".
bool path_is_within(const std::string& inner, const std::string& outer, bool fold_case = false);

// The folders no pack is ever laid over or into, resolved ("" when unknown).
struct KeptFolders {
    std::string home;     // the user's home (profile) folder
    std::string data;     // the data directory
    std::string windows;  // the Windows folder (Windows only)
};

// "" when the resolved game folder `folder` may take a pack, else the line
// that says why not: not an absolute path, a root ("/", a drive's root), the
// home folder, in the Windows folder, inside the data directory or holding
// it. With `fold_case` the folders compare as Windows compares them.
std::string refused_game_folder(const std::string& folder, const KeptFolders& kept, bool fold_case);
