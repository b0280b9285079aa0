#pragma once
// The installer choices remembered for a mod (storage/paths.h:
// choices_file_path) go with the mod or pack they belong to.
#include <string>

// Sends the choices file or folder at `path` to the trash when there is
// one; a failure is one console line and changes nothing else.
void trash_choices_file(const std::string& path);

// The line of a choices file that keeps the version the mod's info.xml gave.
extern const char* const choices_version_prefix;  // "# Version: "

// The version kept in the choices file of mod `mod` of `set`, or empty
// (no file, no such line). Reads only the file's first lines.
std::string remembered_mod_version(const std::string& game, const std::string& set, const std::string& mod);
