// The Global Mods and Pack Mods windows: one row per entry of a mod list.
#include <imgui.h>

#include "app/views.h"
#include "common/format_text.h"
#include "games/selection.h"
#include "mods/mod_lists.h"

namespace {

// Size of each window; its width also places the row buttons and Pack Mods.
const ImVec2 mod_window_size(350.0f, 400.0f);

// What tells the two windows apart.
struct ModWindow {
    const char* title;
    ModScope scope;
    const char* menu_label;
    const char* menu_item;
    const char* folder_button;  // "...##%s_pack" in both windows
    const char* edit_button;
    const char* edit_tooltip;
    const char* delete_button;
};

const ModWindow global_window = {"Global Mods",      ModScope::global, "File##global",
                                 "Open Directory##global", "...##%s_pack", "S##%s_global",
                                 "Click to editt...", "X##%s_global"};
const ModWindow pack_window = {"Pack Mods",        ModScope::pack, "File##pack",
                               "Open Directory##pack", "...##%s_pack", "S##%s_pack",
                               "Click to edit...", "X##%s_pack"};

const ImGuiWindowFlags mod_window_flags =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_MenuBar;

void tooltip_on_hover(const char* text)
{
    if (ImGui::IsItemHovered(0)) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}

void draw_mod_menu_bar(const ModWindow& window)
{
    if (!ImGui::BeginMenuBar())
        return;
    if (ImGui::BeginMenu(window.menu_label, true)) {
        if (ImGui::Button(window.menu_item))
            open_mod_folder(window.scope);
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

// Draws row `index` of the window's list. Returns true when "X" removed the
// row, so the same index now holds the next entry.
bool draw_mod_row(const ModWindow& window, size_t index)
{
    const ModEntry& entry = mod_list(window.scope)[index];
    if (entry.kind == ModEntryKind::separator) {
        ImGui::Separator();
        ImGui::NewLine();
        return false;
    }
    // A copy: "X" shortens the list the entry lives in.
    const std::string name = entry.name;
    const bool folder = entry.kind == ModEntryKind::folder;

    ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetCursorPosX(mod_window_size.x - 25.0f);
    if (folder) {
        ImGui::SetCursorPosX(mod_window_size.x - 53.0f);
        if (ImGui::Button(format_text(window.folder_button, name.c_str()).c_str()))
            open_mod_entry_folder(window.scope, name);
        tooltip_on_hover("Click to open...");
        ImGui::SameLine(0.0f, -1.0f);
    } else if (is_editable_mod_file(name)) {
        ImGui::SetCursorPosX(mod_window_size.x - 47.0f);
        if (ImGui::Button(format_text(window.edit_button, name.c_str()).c_str()))
            open_mod_entry_file(window.scope, name);
        tooltip_on_hover(window.edit_tooltip);
        ImGui::SameLine(0.0f, -1.0f);
    }
    if (ImGui::Button(format_text(window.delete_button, name.c_str()).c_str()))
        return delete_mod_entry(window.scope, index);
    return false;
}

void draw_mod_rows(const ModWindow& window)
{
    size_t index = 0;
    while (index < mod_list(window.scope).size()) {
        if (!draw_mod_row(window, index))
            ++index;
    }
}

// Draws one window; stores its position in `position` when it was visible.
void draw_mod_window(const ModWindow& window, ImVec2& position)
{
    ImGui::SetNextWindowSize(mod_window_size, ImGuiCond_Always);
    const bool visible = ImGui::Begin(window.title, nullptr, mod_window_flags);
    if (visible) {
        position = ImGui::GetWindowPos();
        draw_mod_menu_bar(window);
        draw_mod_rows(window);
    }
    ImGui::End();
}

}  // namespace

void draw_mod_windows()
{
    if (!show_mod_windows)
        return;
    ImVec2 anchor(0.0f, 0.0f);
    draw_mod_window(global_window, anchor);
    // Pack Mods is placed beside Global Mods each time the pair is shown.
    ImGui::SetNextWindowPos(ImVec2(anchor.x + mod_window_size.x, anchor.y), ImGuiCond_Appearing,
                            ImVec2(0.0f, 0.0f));
    ImVec2 unused;
    draw_mod_window(pack_window, unused);
}
