/*
 * Appends one item to the stretch list. A single item always gets a stretch of its own; an
 * ordinary item opens a new run at the start or after a single item, and otherwise extends the
 * last run.
 */
#include "common/list_stretches.h"

ListStretch* add_list_item(std::vector<ListStretch>& stretches, size_t index, bool single)
{
    if (single) {
        stretches.push_back({index, index + 1, true, {}});
        return nullptr;
    }
    if (stretches.empty() || stretches.back().single) {
        stretches.push_back({index, index + 1, false, {index}});
        return &stretches.back();
    }
    ListStretch& run = stretches.back();
    run.end = index + 1;
    return &run;
}
