#pragma once
#include <string>

#include "storage/ini_file.h"

// The INI files of the data directory on disk: read only when they are
// regular files, written only whole.

// The store read from the file at `path` when a regular file is there (a link
// to one counts). Null when nothing is there, something else is (a folder, a
// FIFO, which would block the read forever, a device), the file cannot be
// read, or memory runs out. The caller releases the store. Never raises.
IniFile* read_ini_file(const std::string& path);

// Writes `store`'s written form to `path` with write_file_atomically: either
// the whole new file is there afterwards or the old one is untouched. False
// with the reason in `error`.
bool write_ini_file(const IniFile& store, const std::string& path, std::string& error);
