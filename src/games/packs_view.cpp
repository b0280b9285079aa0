// The New Pack window, the Load Pack submenu and the pack's Delete item.
#include <imgui.h>

#include "ui/dialog_window.h"
#include "ui/name_button.h"
#include "ui/views.h"
#include "common/format_text.h"
#include "games/packs.h"
#include "games/selection.h"
#include "mods/disk_follow.h"
#include "storage/paths.h"

void draw_new_pack_window()
{
    if (!show_new_pack)
        return;
    // No "###": each game's window keeps a position of its own.
    const std::string title = format_text("New Pack For %s", selection.game_name.c_str());
    if (begin_dialog_window(title.c_str(), new_pack_window_size)) {
        ImGui::TextUnformatted("Pack Name:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::InputText("##game_name", new_pack_name, sizeof new_pack_name, 0);
        draw_dialog_buttons(new_pack_window_size, "pack", close_new_pack_window, [] { finish_new_pack(); });
    }
    ImGui::End();
}

void draw_load_pack_menu()
{
    if (!ImGui::BeginMenu("Load Pack", true))
        return;
    // By index: a pick never changes packs, but keep no reference across it.
    for (size_t i = 0; i < selection.packs.size(); ++i) {
        const std::string name = selection.packs[i];
        if (name == global_folder_name)
            continue;
        if (whole_text_button(name))
            pick_pack(name);
    }
    ImGui::EndMenu();
}

void draw_delete_pack_item()
{
    const std::string label = format_text("Delete %s", selection.pack_name.c_str());
    if (whole_text_button(label)) {
        // The pack's folder is one the watch holds open on Windows.
        let_go_of_followed_folders();
        delete_chosen_pack();
    }
}
