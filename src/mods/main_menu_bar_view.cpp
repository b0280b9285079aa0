#include <imgui.h>

#include "ui/name_button.h"
#include "ui/views.h"
#include "games/selection.h"
#include "mods/launch.h"
#include "mods/mod_lists.h"
#include "mods/running_plays.h"
#include "common/format_text.h"

namespace {

bool game_loaded()
{
    return !selection.game_name.empty();
}

bool pack_chosen()
{
    return !selection.game_name.empty() && !selection.pack_name.empty();
}

// "Running: PACK for 3 min 05 s", with the game named on hover.
void draw_running_play(const RunningPlay& running)
{
    const std::string text = format_text("Running: %s for %s", running.pack.c_str(), running_time_text(running).c_str());
    ImGui::TextUnformatted(text.c_str());
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(format_text("%s with %s runs; Play is back once its loader has ended.",
                                           running.game.c_str(), running.pack.c_str())
                                   .c_str());
        ImGui::EndTooltip();
    }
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
        // Disabled while the game's loader runs, which the bar then shows.
        const RunningPlay* running = running_play_of(selection.game_name);
        ImGui::BeginDisabled(running != nullptr);
        if (ImGui::Button("Play", ImVec2(0, 0)))
            play_loaded_game();
        ImGui::EndDisabled();
    }
    draw_manage_menu();
    // After Manage, which therefore keeps its place.
    if (pack_chosen()) {
        if (const RunningPlay* running = running_play_of(selection.game_name))
            draw_running_play(*running);
    }
    ImGui::EndMenuBar();
}
