// The New Game window, drawn while show_new_game is set.
#include <imgui.h>

#include <string>

#include "ui/dialog_window.h"
#include "ui/views.h"
#include "common/format_text.h"
#include "games/new_game.h"
#include "games/selection.h"

namespace {

// "Installed Steam games": the button reads the Steam libraries and shows
// their games below it; a pick fills the name and the folder and hides the
// list again.
void draw_steam_games_list()
{
    if (ImGui::Button(show_new_game_steam_games ? "Hide Steam games##steam" : "Installed Steam games##steam")) {
        show_new_game_steam_games = !show_new_game_steam_games;
        if (show_new_game_steam_games)
            read_new_game_steam_games();
    }
    if (!new_game_folder.empty())
        ImGui::TextWrapped("%s", format_text("Mods go over: %s", new_game_folder.c_str()).c_str());
    if (!show_new_game_steam_games)
        return;
    if (ImGui::BeginChild("steam_games", ImVec2(0.0f, 110.0f), true, 0)) {
        if (new_game_steam_games.empty())
            ImGui::TextUnformatted("No Steam games found.");
        for (size_t i = 0; i < new_game_steam_games.size(); ++i) {
            const SteamGame& game = new_game_steam_games[i];
            const std::string label = game.name + "###steam_game_" + std::to_string(i);
            if (ImGui::Selectable(label.c_str(), game.app_id == new_game_app_id)) {
                const SteamGame picked = game;
                pick_new_game_steam_game(picked);
                show_new_game_steam_games = false;
            }
        }
    }
    ImGui::EndChild();
}

}  // namespace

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
        draw_steam_games_list();
        draw_dialog_buttons(new_game_window_size, "game", clear_new_game_wizard, [] { finish_new_game(); });
    }
    ImGui::End();
}
