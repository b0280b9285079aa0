#include <imgui.h>

#include "ui/name_button.h"
#include "ui/views.h"
#include "games/selection.h"
#include "mods/launch.h"
#include "mods/mod_lists.h"

namespace {

bool game_loaded()
{
    return !selection.game_name.empty();
}

bool pack_chosen()
{
    return !selection.game_name.empty() && !selection.pack_name.empty();
}

}  // namespace

void draw_main_menu_bar()
{
    answer_shortcut_keys();
    if (!ImGui::BeginMenuBar())
        return;
    draw_file_menu();

    // Each test reads the selection when it is reached: a pack picked in Load
    // Pack brings the delete item, "Mods" and "Play" into the same frame.
    if (game_loaded() && ImGui::BeginMenu("Packs", true)) {
        if (whole_text_button("New Pack"))
            show_new_pack = true;  // never cleared here
        draw_load_pack_menu();
        if (pack_chosen()) {
            ImGui::Separator();
            ImGui::NewLine();
            draw_delete_pack_item();
        }
        ImGui::EndMenu();
    }

    if (pack_chosen()) {
        if (ImGui::Button("Mods", ImVec2(0, 0))) {
            // Rebuilt on every press, the one that hides the windows too.
            rebuild_mod_lists();
            show_mod_windows = !show_mod_windows;
        }
        if (ImGui::Button("Play", ImVec2(0, 0)))
            launch_game();
    }
    draw_manage_menu();
    ImGui::EndMenuBar();
}
