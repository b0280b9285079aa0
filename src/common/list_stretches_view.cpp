/*
 * Draws each stretch in order: single items directly, runs through a new ImGuiListClipper sized to
 * the run, with every always-drawn item forced into the clipper's display range.
 */
#include <imgui.h>

#include "common/list_stretches.h"

void draw_list_stretches(const std::vector<ListStretch>& stretches, const std::function<void(size_t)>& draw_item)
{
    for (const ListStretch& stretch : stretches) {
        if (stretch.single) {
            draw_item(stretch.begin);
            continue;
        }
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(stretch.end - stretch.begin));
        for (const size_t item : stretch.always_drawn) {
            // Clipper positions count from the run's start, so item 12 of a run that begins at 10
            // is position 2.
            const int position = static_cast<int>(item - stretch.begin);
            clipper.ForceDisplayRangeByIndices(position, position + 1);
        }
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                draw_item(stretch.begin + static_cast<size_t>(i));
        }
    }
}
