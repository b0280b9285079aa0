// "Copy Mod List" in the Manage menu.
#include <imgui.h>

#include "games/selection.h"
#include "mods/mod_list.h"
#include "ui/clipboard.h"
#include "ui/views.h"

// Enabled only with a game and a pack chosen; the clipboard's reason is dropped because
// copy_mod_list logs the refusal itself.
void draw_copy_mod_list_item()
{
    const bool pack_chosen = !selection.game_name.empty() && !selection.pack_name.empty();
    if (ImGui::MenuItem("Copy Mod List", nullptr, false, pack_chosen))
        copy_mod_list([](const std::string& text) {
            std::string reason;
            return set_clipboard_text(text, reason);
        });
}
