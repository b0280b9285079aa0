#pragma once
// What the program and both loaders print: one value, one line.
#include <string>

// `line` with every control character (below 0x20, and 0x7f) written as
// "\n", "\t", "\r" or "\xHH": one printed line stays one line and sets
// nothing in a terminal, whatever a value holds (a name from an archive, a
// file or the user). Backslashes and UTF-8 stay as they are, so escaping an
// escaped line changes nothing.
std::string escape_control_characters(const std::string& line);
