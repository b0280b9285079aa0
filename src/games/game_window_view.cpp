// The Game window, drawn while game_window.open is set.
#include <imgui.h>

#include "common/format_text.h"
#include "games/game_window.h"
#include "games/selection.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

void draw_game_item()
{
    if (ImGui::MenuItem("Game...", nullptr, game_window.open, !selection.game_name.empty()))
        open_game_window();
}

void draw_game_window()
{
    if (!game_window.open)
        return;
    // One window whatever the game's name; the title names it.
    const std::string title = format_text("Game %s###game_file", game_window.game.c_str());
    if (begin_dialog_window(title.c_str(), game_window_size)) {
        ImGui::TextUnformatted("Game Path:");
        ImGui::InputText("##game_file_path", game_window.path, sizeof game_window.path, 0);
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::Button("Browse##game_file_path"))
            browse_for_game_window_path();
        ImGui::TextUnformatted("Mods go over the folder:");
        ImGui::InputText("##game_file_folder", game_window.folder, sizeof game_window.folder, 0);
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::Button("Browse##game_file_folder"))
            browse_for_game_window_folder();
        ImGui::TextUnformatted("The game starts in this folder too.");
        ImGui::TextUnformatted("Letter case in paths:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::Combo("##game_file_letter_case", &game_window.letter_case, game_window_letter_cases, 3);
        draw_dialog_buttons(game_window_size, "game_file", close_game_window, [] { finish_game_window(); });
    }
    ImGui::End();
}
