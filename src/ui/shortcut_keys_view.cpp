// The program's keyboard shortcuts, answered once per frame.
#include <imgui.h>

#include "app/imgui_compat.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "ui/views.h"

void answer_shortcut_keys()
{
    // A menu or popup open takes the keys as its own.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return;
    const bool game_loaded = !selection.game_name.empty();
    const bool pack_chosen = game_loaded && !selection.pack_name.empty();
    if (compat_ctrl_down() && compat_key_pressed(ProgramKey::i) && game_loaded)
        open_install_window();
    else if (compat_ctrl_down() && compat_key_pressed(ProgramKey::l) && pack_chosen)
        open_load_order_window();
    else if (compat_key_pressed(ProgramKey::f5) && pack_chosen) {
        // Mods' rebuild, without hiding or showing the mod windows.
        rebuild_mod_lists();
        if (load_order_window.open)
            refresh_load_order();
    }
}
