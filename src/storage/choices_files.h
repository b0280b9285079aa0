#pragma once
// The installer choices remembered for a mod (storage/paths.h:
// choices_file_path) go with the mod or pack they belong to.
#include <string>

// Sends the choices file or folder at `path` to the trash when there is
// one; a failure is one console line and changes nothing else.
void trash_choices_file(const std::string& path);
