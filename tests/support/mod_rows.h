#pragma once
// The rows of a mod window as the window shows them (a kind and a name), read
// from and written into the shared sets, so that tests state lists plainly.
#include <string>
#include <vector>

#include "modset/mod_set.h"

enum class RowKind { folder, separator, file };

struct ShownRow {
    RowKind kind;
    std::string name;  // empty for the separator
};

// The rows of the window of `scope`, in order.
std::vector<ShownRow> shown_rows(ModScope scope);

// Makes the window of `scope` show exactly `rows`, in this order: its shared
// set holds their entries (listed in that order), its rows follow them; the
// sets belong to the current selection.
void show_rows(ModScope scope, const std::vector<ShownRow>& rows);
