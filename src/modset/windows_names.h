#pragma once
// The one rule for the names Windows accepts: game and pack names, every
// part of an archive entry's path an install writes, and every name Play
// lays into a game folder on Windows answer to it alike, so that nothing
// installs that Play then refuses.
#include <string>

// "" when Windows can hold `name` as a file or folder name, else why not:
// empty, "." or "..", a path separator ('/' or '\\'), a character below 0x20
// or one of < > : " | ? *, a trailing dot or space (Windows drops them:
// "a." would name "a"), or a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$, in any letter case, with or without an extension or
// spaces before it: "nul.txt", "aux .ini").
std::string windows_name_problem(const std::string& name);

// True when `name` can stand as one plain folder name inside another folder
// on every system: windows_name_problem finds nothing. Game and pack names
// become folder names; anything else could reach outside the folder it is
// meant to live in.
bool is_plain_folder_name(const std::string& name);
