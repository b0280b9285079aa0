// The File menu and its Load Game submenu. Each item calls its action in the
// frame of the click.
#include <SDL.h>
#include <imgui.h>

#include "ui/name_button.h"
#include "ui/sdl_window.h"
#include "ui/views.h"
#include "common/format_text.h"
#include "common/shell_values.h"
#include "games/game_actions.h"
#include "games/game_loading.h"
#include "games/selection.h"
#include "mods/disk_follow.h"

void draw_file_menu()
{
    if (!ImGui::BeginMenu("File"))
        return;
    if (whole_text_button("New Game"))
        show_new_game = true;
    load_game("");
    ImGui::NewLine();
    if (whole_text_button("Open Directory"))
        open_data_directory();
    if (!selection.game_name.empty()) {
        if (whole_text_button(format_text("Open %s On Startup", selection.game_name.c_str())))
            make_loaded_game_default();
        ImGui::Separator();
        ImGui::NewLine();
        draw_delete_game_item();
    }
    ImGui::Separator();
    ImGui::NewLine();
    if (whole_text_button("Minimize"))
        SDL_MinimizeWindow(sdl_window);
    if (whole_text_button("Exit"))
        quit_requested = true;
    ImGui::EndMenu();
}

void draw_delete_game_item()
{
    if (whole_text_button(format_text("Delete %s", selection.game_name.c_str()))) {
        // Windows moves no folder above a watched one; the next frame
        // watches what is left.
        let_go_of_followed_folders();
        delete_loaded_game();
    }
}

void load_game(const std::string& name)
{
    if (!name.empty()) {
        load_default_game(name);
        return;
    }
    if (!ImGui::BeginMenu("Load Game"))
        return;
    for (size_t i = 0; i < game_list.size(); ++i) {
        if (whole_text_button(game_list[i])) {
            const std::string picked = game_list[i];
            load_picked_game(picked);
        }
    }
    ImGui::EndMenu();
}
