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

// Before mod `name` takes the place of `old` (an update): writes the order
// file with a line for `name` just before `old`'s, in its state, both kept,
// so that the order holds whichever of the two the set holds after a kill.
// Adds a warning and leaves the file as it was when it could not be read
// whole or written. Never raises.
void put_update_beside_old(const InstallTarget& target, const std::string& old, const std::string& name,
                           std::vector<InstallLine>& lines);

// Writes the order file without the line of `name`, once the set holds no
// entry of that name any more (the old one of an update gone, or the new one
// that did not come). Nothing when the file does not name it. Never raises.
void drop_order_line(const InstallTarget& target, const std::string& name, std::vector<InstallLine>& lines);
