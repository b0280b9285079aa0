// The New Game window, drawn while show_new_game is set.
#include <imgui.h>

#include "app/views.h"
#include "common/format_text.h"
#include "common/shell_values.h"
#include "games/new_game.h"
#include "games/selection.h"

void draw_new_game_window()
{
    if (!show_new_game)
        return;
    // Centred on the main window the first time; later openings keep the
    // place where the user left it.
    ImGui::SetNextWindowPos(ImVec2(window_size.width * 0.5f - new_game_window_size.width * 0.5f,
                                   window_size.height * 0.5f - new_game_window_size.height * 0.5f),
                            ImGuiCond_FirstUseEver, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(new_game_window_size.width, new_game_window_size.height), 0);
    if (ImGui::Begin("New Game", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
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
        ImGui::SetCursorPos(ImVec2(new_game_window_size.width - 100.0f, new_game_window_size.height - 35.0f));
        if (ImGui::Button("Close##game"))
            clear_new_game_wizard();
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::Button("Finish##game"))
            finish_new_game();
    }
    ImGui::End();
}
