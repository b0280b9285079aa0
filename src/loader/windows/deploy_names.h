#pragma once
// Names and paths as Windows sees them, for the deploy engine: which names it
// cannot hold, and paths compared without regard to letter case.
#include <string>

#include "modset/windows_names.h"  // windows_name_problem: the one rule for Windows' names

// The rule book's path key with letter case ignored (path_key: "\\" as "/",
// Unicode's simple case folding, as Windows compares names): the key under
// which two spellings of one path meet.
std::string deploy_path_key(const std::string& path);

// `name` with its ASCII letters in lower case (for suffixes).
std::string ascii_lower(const std::string& name);
