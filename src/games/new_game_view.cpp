// The New Game window, drawn while show_new_game is set.
#include <imgui.h>

#include "ui/dialog_window.h"
#include "ui/views.h"
#include "common/format_text.h"
#include "games/new_game.h"
#include "games/selection.h"

void draw_new_game_window()
{
    if (!show_new_game)
        return;
    if (begin_dialog_window("New Game", new_game_window_size)) {
        ImGui::Text("Game Name:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::InputText("##game_name", new_game_name, sizeof new_game_name, 0);
        ImGui::Text("Game Path:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::InputText("##game_path", new_game_path, sizeof new_game_path, 0);
        if (ImGui::Button("Browse##game"))
            browse_for_game_executable();
        ImGui::NewLine();
        // NewLine adds no item, so this still asks about the Browse button.
        if (ImGui::IsItemHovered(0)) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted("Set a custom path for your mods to load from.");
            ImGui::TextUnformatted(
                format_text("By default, the mods will load from:\n%s", default_mod_folder_hint().c_str()).c_str());
            ImGui::EndTooltip();
        }
        draw_dialog_buttons(new_game_window_size, "game", clear_new_game_wizard, [] { finish_new_game(); });
    }
    ImGui::End();
}
