// The Manage menu: the program's own additions to the main menu bar, after
// the Part of the bar that draws File, Packs, "Mods" and "Play".
#include <imgui.h>

#include "games/selection.h"
#include "ui/views.h"

void draw_manage_menu()
{
    if (selection.game_name.empty() || !ImGui::BeginMenu("Manage", true))
        return;
    // One call per item, in the order they show; a new item adds its own
    // draw_..._item() here.
    draw_load_order_item();
    draw_install_mod_item();
    draw_game_item();
    draw_put_back_item();
    ImGui::EndMenu();
}
