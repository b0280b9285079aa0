// The Duplicate Pack and Rename Pack window and their items in the Manage menu.
#include <imgui.h>

#include "common/format_text.h"
#include "games/pack_window.h"
#include "mods/disk_follow.h"
#include "games/selection.h"
#include "mods/running_plays.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

namespace {

bool pack_chosen()
{
    return !selection.game_name.empty() && !selection.pack_name.empty();
}

}  // namespace

void draw_duplicate_pack_item()
{
    if (ImGui::MenuItem("Duplicate Pack...", nullptr, false, pack_chosen()))
        open_pack_window(PackWindowKind::duplicate);
}

void draw_rename_pack_item()
{
    // Not while a Play of the game runs: its loader uses the pack's folders.
    const bool running = running_play_of(selection.game_name) != nullptr;
    if (ImGui::MenuItem("Rename Pack...", nullptr, false, pack_chosen() && !running))
        open_pack_window(PackWindowKind::rename);
}

void draw_pack_window()
{
    if (!pack_window.open)
        return;
    const bool duplicate = pack_window.kind == PackWindowKind::duplicate;
    // One window for both; the title names the pack.
    const std::string title = format_text(duplicate ? "Duplicate Pack %s###pack_name" : "Rename Pack %s###pack_name",
                                          pack_window.pack.c_str());
    if (begin_own_dialog_window(title.c_str(), pack_window_size)) {
        ImGui::TextUnformatted(duplicate ? "Name of the copy:" : "New name:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::InputText("##pack_name", pack_window.name, sizeof pack_window.name, 0);
        draw_own_dialog_buttons(pack_window_size, "pack_name", close_pack_window, [] {
            // A renamed pack folder is one the watch holds open on Windows.
            let_go_of_followed_folders();
            finish_pack_window();
        });
    }
    ImGui::End();
}
