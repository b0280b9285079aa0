#pragma once
#include <string>

// True when `name` can stand as one plain folder name inside another folder:
// not empty, not "." or "..", no path separator ('/' or '\\'), no control
// character, none of the characters Windows forbids in names (<>:"|?*), no
// trailing dot or space, and not one of Windows' reserved device names
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
// Game and pack names become folder names; anything else could reach
// outside the folder it is meant to live in.
bool is_plain_folder_name(const std::string& name);
