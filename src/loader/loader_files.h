#pragma once
// The file checks both loaders make on the folders and files of their own
// (the log, the lock's and the run's folders): linux/loader_linux.cpp
// implements them with POSIX calls, windows/loader_windows.cpp with Win32
// ones (each system's run library supplies them). On Windows a
// link is any reparse point, and every file in the user's profile is taken
// as the user's own (no owner is compared).
#include <string>

// Empty when `path` is missing or is a plain folder (`folder`) or a regular
// file (else) of this user's own; otherwise why not ("is a link to ...",
// "belongs to user id N", ...). Links are not followed.
std::string platform_not_own(const std::string& path, bool folder);

// Creates the folder `path` when missing (its parent must exist) and checks
// it as platform_not_own does. Empty when it is fine, else why not.
std::string platform_make_own_folder(const std::string& path);

// Opens the file `path` for appending (created when missing), never through a
// link, and only when it is a regular file of this user's own. The
// descriptor, or -1 with `error` set.
int platform_open_own_file_for_append(const std::string& path, std::string& error);
