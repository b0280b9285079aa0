#pragma once
#include <cstddef>
#include <functional>
#include <vector>

// Long lists (the console, the mod windows) draw only the items in view
// through ImGui's list clipper, laid out exactly as if every item were drawn.
// The clipper needs items of one height, so a list is cut into stretches:
// - a run of ordinary items, one line each, clipped;
// - a single item that ImGui lays out differently (a line break makes it
//   taller, a very long text takes ImGui's long-text path, a separator), drawn
//   as it is.
// Some items of each run are always drawn (always_drawn[0]: the widest), so
// the content width, and with it the horizontal scroll range (Shift + wheel),
// stays that of all items.
struct ListStretch {
    size_t begin;
    size_t end;   // one past the last item
    bool single;  // one item drawn as it is
    std::vector<size_t> always_drawn;
};

// Texts longer than this take ImGui's long-text path (see ImGui::TextEx).
constexpr size_t long_text_bytes = 2000;

// Adds item `index` (the one after the last added) to `stretches`: as a
// single stretch when `single`, else to the run at the end, or to a new run
// whose always_drawn holds `index` alone. Returns the run, or null for a
// single item.
ListStretch* add_list_item(std::vector<ListStretch>& stretches, size_t index, bool single);

// Draws `stretches` in order, calling draw_item(index) for each single item
// and for each item of a run that is in view or always drawn. Inside a window.
void draw_list_stretches(const std::vector<ListStretch>& stretches, const std::function<void(size_t)>& draw_item);
