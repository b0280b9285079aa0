#include <imgui.h>

#include "app/views.h"
#include "common/shell_values.h"

namespace {
// NoResize | NoMove | NoCollapse | NoBackground | MenuBar |
// NoBringToFrontOnFocus: a fixed frame that never covers the dialogs and lets
// the clear colour show through.
constexpr ImGuiWindowFlags main_window_flags =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_MenuBar |
    ImGuiWindowFlags_NoBringToFrontOnFocus;
static_assert(main_window_flags == 9382, "the main window's flags");
}  // namespace

void draw_main_window()
{
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(window_size.width, window_size.height), ImGuiCond_Always);
    const std::string title = main_window_title();
    if (ImGui::Begin(title.c_str(), nullptr, main_window_flags)) {
        draw_main_menu_bar();
        draw_console();
    }
    ImGui::End();

    // Each decides by its own flag whether it shows; drawn after the main
    // window so that they lie above it.
    draw_new_game_window();
    draw_new_pack_window();
    draw_game_window();
    draw_pack_window();
    draw_mod_windows();
    draw_load_order_window();
    draw_install_window();
    draw_opened_files_window();
}
