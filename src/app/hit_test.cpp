#include "app/hit_test.h"

namespace {
// Rows 0 to 20: the title bar of the main window but its lowest rows, which
// holds nothing clickable.
constexpr int drag_strip_last_row = 20;
}

SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* point, void*)
{
    return point->y <= drag_strip_last_row ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}
