// The Game window, drawn while show_game_window is set.
#include <imgui.h>

#include "common/format_text.h"
#include "games/game_window.h"
#include "games/selection.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

void draw_game_item()
{
    if (ImGui::MenuItem("Game...", nullptr, show_game_window, !selection.game_name.empty()))
        open_game_window();
}

void draw_game_window()
{
    if (!show_game_window)
        return;
    // One window whatever the game's name; the title names it.
    const std::string title = format_text("Game %s###game_file", game_window_game.c_str());
    if (begin_dialog_window(title.c_str(), game_window_size)) {
        ImGui::TextUnformatted("Game Path:");
        ImGui::InputText("##game_file_path", game_window_path, sizeof game_window_path, 0);
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::Button("Browse##game_file_path"))
            browse_for_game_window_path();
        ImGui::TextUnformatted("Mods go over the folder:");
        ImGui::InputText("##game_file_folder", game_window_folder, sizeof game_window_folder, 0);
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::Button("Browse##game_file_folder"))
            browse_for_game_window_folder();
        ImGui::TextUnformatted("The game starts in this folder too.");
        draw_dialog_buttons(game_window_size, "game_file", close_game_window, [] { finish_game_window(); });
    }
    ImGui::End();
}
