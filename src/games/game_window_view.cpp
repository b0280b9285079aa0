// The Game window, drawn while game_window.open is set.
#include <imgui.h>

#include <string>

#include "common/format_text.h"
#include "games/game_window.h"
#include "games/selection.h"
#include "ui/clipboard.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

namespace {

// One line to paste, read-only, with its Copy button.
void draw_launcher_line(const char* field, const char* copy_label, std::string& line)
{
    // The field takes the width the Copy button leaves.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = ImGui::CalcTextSize("Copy").x + style.FramePadding.x * 2.0f + style.ItemSpacing.x;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - button);
    ImGui::InputText(field, &line[0], line.size() + 1, ImGuiInputTextFlags_ReadOnly);
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(copy_label))
        copy_launcher_line(line, set_clipboard_text);
}

// "Start from a launcher": the lines that start the game with its current
// pack from Steam, Lutris or Heroic.
void draw_launcher_section()
{
    ImGui::Separator();
    ImGui::TextUnformatted("Start from a launcher");
    // Play on Windows gives a Steam game the app id, as Steam does.
    ImGui::TextUnformatted("Steam app id:");
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetNextItemWidth(120.0f);
    ImGui::InputText("##game_file_app_id", game_window.app_id, sizeof game_window.app_id,
                     ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::TextUnformatted("(for Play on Windows)");
    if (game_window.steam_line.empty())
        return;
    ImGui::TextUnformatted("Steam: the game's Properties, Launch Options:");
    draw_launcher_line("##steam_line", "Copy##steam_line", game_window.steam_line);
    ImGui::TextUnformatted("Lutris: Command prefix; Heroic: Wrapper:");
    draw_launcher_line("##wrapper_line", "Copy##wrapper_line", game_window.wrapper_line);
    ImGui::TextUnformatted("The game starts with the pack last loaded here.");
}

// One folder's line: its path, Browse and "kept per pack".
void draw_folder_line(const char* id, char* path, size_t size, bool& per_pack, void (*browse)(size_t), size_t index)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rest = ImGui::CalcTextSize("Browse").x + ImGui::CalcTextSize("kept per pack").x +
                       ImGui::GetFrameHeight() + style.FramePadding.x * 2.0f + style.ItemInnerSpacing.x +
                       style.ItemSpacing.x * 2.0f;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - rest);
    ImGui::InputText(format_text("##%s", id).c_str(), path, size, 0);
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(format_text("Browse##%s", id).c_str()))
        browse(index);
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::Checkbox(format_text("kept per pack##%s", id).c_str(), &per_pack);
}

// "Folders": the folder the mods go over and the extra folders mods reach
// through a top-level "@NAME" folder of their own.
void draw_folders_section()
{
    GameWindow& w = game_window;
    ImGui::Separator();
    ImGui::TextUnformatted("Folders");
    ImGui::TextUnformatted("Mods folder (empty: the folder above):");
    draw_folder_line("game_mods_folder", w.mods_folder, sizeof w.mods_folder, w.mods_per_pack,
                     [](size_t) { browse_for_game_window_mods_folder(); }, 0);
    // The extra folders scroll within room for two, so the window keeps its
    // size however many there are.
    ImGui::BeginChild("##game_folders", ImVec2(0.0f, ImGui::GetFrameHeightWithSpacing() * 4.0f), false);
    // Removing a row ends this frame's list: the rows after it moved up.
    for (size_t i = 0; i < w.extra_folders.size(); ++i) {
        GameWindowFolder& folder = w.extra_folders[i];
        const std::string id = format_text("game_folder_%s", std::to_string(i).c_str());
        ImGui::TextUnformatted(format_text("%s (mods put their files in @%s/):", folder.name.c_str(),
                                           folder.name.c_str())
                                   .c_str());
        ImGui::SameLine(0.0f, -1.0f);
        if (ImGui::SmallButton(format_text("Remove##%s", id.c_str()).c_str())) {
            remove_game_window_folder(i);
            break;
        }
        draw_folder_line(id.c_str(), folder.path, sizeof folder.path, folder.per_pack,
                         browse_for_game_window_extra_folder, i);
    }
    if (w.extra_folders.empty())
        ImGui::TextUnformatted("No extra folder: mods reach only the mods folder.");
    ImGui::EndChild();
    ImGui::TextUnformatted("New folder:");
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetNextItemWidth(160.0f);
    ImGui::InputText("##game_folder_name", w.new_folder_name, sizeof w.new_folder_name, 0);
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button("Add##game_folder"))
        add_game_window_folder();
}

}  // namespace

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
    if (begin_own_dialog_window(title.c_str(), game_window_size)) {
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
        // With a mods folder of its own, this folder is only where the game starts.
        ImGui::TextUnformatted(game_window.mods_folder[0] == '\0'
                                   ? "The game starts in this folder too."
                                   : "The game starts in this folder; the mods go over the mods folder below.");
        ImGui::TextUnformatted("Letter case in paths:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::Combo("##game_file_letter_case", &game_window.letter_case, game_window_letter_cases, 3);
        draw_folders_section();
        draw_launcher_section();
        draw_own_dialog_buttons(game_window_size, "game_file", close_game_window, [] { finish_game_window(); });
    }
    ImGui::End();
}
