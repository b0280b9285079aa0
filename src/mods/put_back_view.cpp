// "Put Back Now" in the Manage menu: a Play cut short is put back at once
// instead of at the next start.
#include <imgui.h>

#include "games/selection.h"
#include "loader/unfinished_plays.h"
#include "ui/views.h"

void draw_put_back_item()
{
    if (ImGui::MenuItem("Put Back Now"))
        put_back_now(selection.game_name);
}
