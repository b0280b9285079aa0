#pragma once
#include <string>

// True when the font file at `path` is there to be read: a regular file or a
// link to one. Anything else there (a FIFO would block the start) is an error
// line; a path whose state cannot even be read counts as missing (logged).
// Never raises.
bool font_file_present(const std::string& path);
