#pragma once
// Where a newly installed mod goes in its set's load order: last, so that it
// wins over everything installed before it, as users of other mod managers
// expect.
#include <string>
#include <vector>

#include "install/install.h"

// After `name` has been placed into target's set: unless it replaced a mod
// of the same name (`replaced`, which keeps the old one's line, its place and
// state), moves it to the end of the set's load order, on, and writes the
// order file at once (made when the set had none, listing the set as it was
// ordered). Adds a warning to `lines`, and leaves the file as it was, when
// the order file could not be read whole or cannot be written; a name no
// order file can hold goes last anyway and is left out. Never raises.
void put_installed_mod_last(const InstallTarget& target, const std::string& name, bool replaced,
                            std::vector<InstallLine>& lines);
