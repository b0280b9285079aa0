#include <imgui.h>

#include "app/views.h"
#include "common/shell_values.h"
#include "mods/disk_follow.h"
#include "ui/name_button.h"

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
    // Before anything reads the lists: they follow the selection's folders.
    follow_disk_folders();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(window_size.width, window_size.height), ImGuiCond_Always);
    const std::string title = main_window_title();
    // ImGui ends a shown label at "##": a name holding it is drawn whole by
    // hand, the label then showing nothing (the same "###main" window).
    const size_t id_start = title.rfind("###");
    const std::string shown = title.substr(0, id_start);
    const bool drawn_whole = shown.find("##") != std::string::npos;
    const bool open = ImGui::Begin(drawn_whole ? title.c_str() + id_start : title.c_str(), nullptr, main_window_flags);
    if (drawn_whole)
        draw_whole_window_title(shown);
    if (open) {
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
    draw_install_wizard();
}
