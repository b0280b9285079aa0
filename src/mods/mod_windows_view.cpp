// The Global Mods and Pack Mods windows: one row per entry of a mod list.
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/name_button.h"
#include "ui/views.h"
#include "common/format_text.h"
#include "common/list_stretches.h"
#include "games/selection.h"
#include "mods/chosen_sets.h"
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
        if (menu_button(window.menu_item))
            open_mod_folder(window.scope);
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

// Draws row `index` of the window's list. Returns true when "X" removed the
// row, so the same index now holds the next entry.
bool draw_mod_row(const ModWindow& window, size_t index)
{
    const ModRow& row = mod_list(window.scope)[index];
    if (row.separator) {
        ImGui::Separator();
        ImGui::NewLine();
        return false;
    }
    const SetEntry& entry = mod_row_entry(window.scope, row);
    // A copy: "X" changes the set the entry lives in.
    const std::string name = entry.name;
    const bool folder = entry.kind == SetEntryKind::folder;

    // An entry that is off is dimmed (Play leaves it out); its row keeps its place.
    if (!entry.enabled)
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
    if (!entry.enabled)
        ImGui::PopStyleColor();
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetCursorPosX(mod_window_size.x - 25.0f);
    // The buttons' labels hold the name: "###" in it must not make two rows
    // share their buttons.
    push_name_id(name);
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
    const bool deleted = ImGui::Button(format_text(window.delete_button, name.c_str()).c_str());
    ImGui::PopID();
    return deleted && delete_mod_entry(window.scope, index);
}

// A list in stretches (see list_stretches.h): a row of another height than a
// button (the separator, a name with a line break, a name long enough for
// ImGui's long-text path) on its own, runs of ordinary rows clipped. Always
// drawn in each run: the row with the widest name and the first row of each
// button layout.
// The stretches of one list, valid while the list is the one they were made
// from: the same storage, size and shared sets (an "X" shortens it; "Mods"
// and every other change of a set replace it),
// the same ImGui context (the generation is also kept in the window's
// storage).
struct RowLayout {
    const ModRow* data = nullptr;
    size_t size = 0;
    unsigned long sets_generation = 0;  // of the shared sets the rows were made from
    int generation = 0;
    std::vector<ListStretch> stretches;
};

RowLayout global_layout;
RowLayout pack_layout;
int layout_generations = 0;

bool row_on_its_own(ModScope scope, const ModRow& row)
{
    if (row.separator)
        return true;
    const std::string& name = mod_row_entry(scope, row).name;
    return name.size() > long_text_bytes || name.find('\n') != std::string::npos;
}

// Which buttons a row has: "..." and "X", "S" and "X", or "X" alone.
int button_layout(const SetEntry& entry)
{
    if (entry.kind == SetEntryKind::folder)
        return 0;
    return is_editable_mod_file(entry.name) ? 1 : 2;
}

void measure_rows(RowLayout& layout, ModScope scope, const std::vector<ModRow>& list)
{
    layout.stretches.clear();
    float widest_width = 0.0f;
    bool layout_seen[3] = {};
    for (size_t i = 0; i < list.size(); ++i) {
        ListStretch* added = add_list_item(layout.stretches, i, row_on_its_own(scope, list[i]));
        if (added == nullptr)
            continue;
        const SetEntry& entry = mod_row_entry(scope, list[i]);
        ListStretch& run = *added;
        if (run.begin == i) {
            // A new run; always_drawn[0] becomes its widest row.
            widest_width = -1.0f;
            layout_seen[0] = layout_seen[1] = layout_seen[2] = false;
        }
        const std::string& name = entry.name;
        const float width = ImGui::CalcTextSize(name.c_str(), name.c_str() + name.size()).x;
        if (width > widest_width) {
            widest_width = width;
            run.always_drawn[0] = i;
        }
        const int buttons = button_layout(entry);
        if (!layout_seen[buttons]) {
            layout_seen[buttons] = true;
            run.always_drawn.push_back(i);
        }
    }
}

// The stretches of the window's list, measured again when the list changed.
// Called inside the window (its storage and font).
const RowLayout& row_layout(const ModWindow& window)
{
    RowLayout& layout = window.scope == ModScope::global ? global_layout : pack_layout;
    const std::vector<ModRow>& list = mod_list(window.scope);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##row layout generation");
    if (layout.data != list.data() || layout.size != list.size() ||
        layout.sets_generation != chosen_sets.generation || storage->GetInt(key, -1) != layout.generation) {
        layout.data = list.data();
        layout.size = list.size();
        layout.sets_generation = chosen_sets.generation;
        layout.generation = ++layout_generations;
        storage->SetInt(key, layout.generation);
        measure_rows(layout, window.scope, list);
    }
    return layout;
}

void draw_mod_rows(const ModWindow& window)
{
    const std::vector<ListStretch>& stretches = row_layout(window).stretches;
    // Positions are those of the list as the frame began. After an "X" the
    // rows that follow come from the shortened list, one index earlier.
    size_t removed = 0;
    auto draw_position = [&](size_t position) {
        const size_t index = position - removed;
        if (index < mod_list(window.scope).size() && draw_mod_row(window, index))
            ++removed;
    };
    draw_list_stretches(stretches, draw_position);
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
