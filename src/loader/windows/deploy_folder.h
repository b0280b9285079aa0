#pragma once
// The deploy engine's walk of a folder and its whole-file reads, in UTF-8
// paths on both systems.
#include <string>
#include <vector>

#include "loader/windows/deploy_journal.h"  // ListedEntry

// Every entry below `root` (links not followed, never entered), with its
// path relative to `root` ("/" between names), each folder before what it
// holds; files with their size and time. False with `error` when a folder
// cannot be read.
bool walk_folder(const std::string& root, std::vector<ListedEntry>& entries, std::string& error);

// The whole file, or false when it cannot be read (a missing file included).
bool read_whole_file(const std::string& path, std::string& text);
