// The Load Order window: both sets in the order Play applies them, a row per
// entry (position, on/off, name, kind, files won and lost, up and down), the
// selected entry's files below. Each click's action runs after the list is
// drawn, so the rows in view are never changed while they are being drawn.
#include <imgui.h>
#include <imgui_internal.h>  // ImHashData, RenderArrow

#include <algorithm>
#include <cstring>
#include <string>

#include "common/format_text.h"
#include "games/selection.h"
#include "mods/load_order.h"
#include "mods/overwrite_folder.h"
#include "ui/dialog_window.h"
#include "ui/name_button.h"
#include "ui/views.h"

namespace {

const ImVec2 load_order_window_size(780.0f, 560.0f);
const ImVec2 load_order_window_place(250.0f, 60.0f);

// A count as text: format_text's %zu is not checked alike by every compiler
// the program is built with.
std::string count(size_t value)
{
    return std::to_string(value);
}
const char* const drag_payload_type = "load order entry";

// The Files column: what the entry wins and loses against the others (the
// overwrite folder, never below another, only wins), then how many of the
// game's own files it replaces; "" when there is nothing to say.
std::string files_text(const LoadOrderRow& row, bool with_losses)
{
    std::string shown;
    if (with_losses && (row.wins > 0 || row.losses > 0))
        shown = format_text("wins %s, loses %s", count(row.wins).c_str(), count(row.losses).c_str());
    else if (!with_losses && row.wins > 0)
        shown = format_text("wins %s", count(row.wins).c_str());
    if (row.replaced > 0)
        shown += (shown.empty() ? "" : ", ") +
                 format_text(row.replaced == 1 ? "replaces %s game file" : "replaces %s game files",
                             count(row.replaced).c_str());
    return shown;
}

// What a click on a row asked for, run once the list is drawn.
struct RowAction {
    enum Kind { none, toggle, up, down, drag, select, select_overwrite, open_overwrite, make_mod, remove } kind = none;
    ModScope set = ModScope::global;
    size_t entry = 0;
    size_t onto = 0;
};

// A dragged entry; its name's hash tells a drop that the sets were read
// again in between.
struct DragPayload {
    ModScope set;
    size_t entry;
    ImGuiID name_hash;
};

ImGuiID name_hash(const std::string& name)
{
    return ImHashData(name.data(), name.size());
}

// A name on one line: line breaks and tabs shown as "\n", "\r" and "\t".
std::string one_line(const std::string& text)
{
    if (text.find_first_of("\n\r\t") == std::string::npos)
        return text;
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (c == '\t')
            line += "\\t";
        else
            line += c;
    }
    return line;
}

// A square button with an arrow, as ImGui::ArrowButton draws it, that the
// interface tests can find by its label.
bool arrow_button(const std::string& label, ImGuiDir direction)
{
    const float size = ImGui::GetFrameHeight();
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(size, size));
    const float inset = std::max(0.0f, (size - ImGui::GetFontSize()) * 0.5f);
    const ImVec2 corner = ImGui::GetItemRectMin();
    ImGui::RenderArrow(ImGui::GetWindowDrawList(), ImVec2(corner.x + inset, corner.y + inset),
                       ImGui::GetColorU32(ImGuiCol_Text), direction);
    return pressed;
}

void text(const std::string& shown)
{
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
}

void draw_toolbar()
{
    LoadOrderWindow& w = load_order_window;
    if (ImGui::Button("Refresh##load order"))
        refresh_load_order();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(220.0f);
    if (ImGui::InputTextWithHint("##load order filter", "Filter by name", w.filter, sizeof w.filter))
        set_load_order_filter(w.filter);
    ImGui::SameLine();
    text(format_text("%s layers (at most %s)", count(w.layer_count).c_str(), count(max_overlay_layers).c_str()));
    if (w.indexing) {
        ImGui::SameLine();
        ImGui::TextUnformatted("indexing...");
    }
    if (w.layer_count > max_overlay_layers) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.4f, 1.0f));
        text(format_text("Play will refuse this: %s layers, over the overlay's limit of %s.",
                         count(w.layer_count).c_str(), count(max_overlay_layers).c_str()));
        ImGui::PopStyleColor();
    }
    if (load_order_moves_locked())
        ImGui::TextDisabled("Moving is off while the filter holds text.");
}

// The heading row of a set.
void draw_set_heading(ModScope set)
{
    ImGui::TableSetColumnIndex(2);
    ImGui::AlignTextToFramePadding();
    if (set == ModScope::global)
        ImGui::TextDisabled("Global mods (applied first)");
    else
        ImGui::TextDisabled("%s", one_line("Pack " + load_order_window.pack + " (applied over them)").c_str());
}

// The overwrite folder's row: always on (a checkbox that cannot change), no
// moves; its name cell holds its two buttons.
void draw_overwrite_row(const LoadOrderRow& row, RowAction& action)
{
    ImGui::PushID("overwrite folder row");
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    text(std::to_string(row.position));

    ImGui::TableSetColumnIndex(1);
    bool always_on = true;
    ImGui::BeginDisabled(true);
    ImGui::Checkbox("##on overwrite folder", &always_on);
    ImGui::EndDisabled();

    ImGui::TableSetColumnIndex(2);
    const ImVec2 name_place = ImGui::GetCursorScreenPos();
    const LoadOrderSelection& selected = load_order_window.selected;
    if (ImGui::Selectable("##row overwrite folder", selected.any && selected.overwrite, 0,
                          ImVec2(0.0f, ImGui::GetTextLineHeight())))
        action = {RowAction::select_overwrite, ModScope::pack, 0, 0};
    ImGui::SetItemAllowOverlap();
    ImGui::SetCursorScreenPos(name_place);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Overwrite folder (the game's own writes)");
    ImGui::SameLine();
    if (ImGui::SmallButton("Open##overwrite folder"))
        action = {RowAction::open_overwrite, ModScope::pack, 0, 0};
    ImGui::SameLine();
    if (ImGui::SmallButton("Make a mod of it##overwrite folder"))
        action = {RowAction::make_mod, ModScope::pack, 0, 0};

    ImGui::TableSetColumnIndex(3);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("folder");

    ImGui::TableSetColumnIndex(4);
    ImGui::AlignTextToFramePadding();
    if (row.marked && !files_text(row, false).empty())
        text(files_text(row, false));
    ImGui::PopID();
}

void draw_row(const LoadOrderRow& row, RowAction& action)
{
    const SetEntry& entry = load_order_set(row.set).entries[row.entry];
    const bool writable = order_name_is_writable(entry.name);
    const bool locked = load_order_moves_locked() || !writable;
    // The labels below hold the name: "###" in it must not make two rows
    // share their items.
    push_name_id(entry.name);
    ImGui::PushID(row.set == ModScope::global ? "global" : "pack");

    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    text(std::to_string(row.position));

    ImGui::TableSetColumnIndex(1);
    bool enabled = entry.enabled;
    ImGui::BeginDisabled(!writable);
    if (ImGui::Checkbox(("##on " + entry.name).c_str(), &enabled))
        action = {RowAction::toggle, row.set, row.entry, 0};
    ImGui::EndDisabled();

    ImGui::TableSetColumnIndex(2);
    const ImVec2 name_place = ImGui::GetCursorScreenPos();
    const LoadOrderSelection& selected = load_order_window.selected;
    const bool is_selected = selected.any && !selected.overwrite && selected.set == row.set && selected.name == entry.name;
    // One text line tall: the row's text baseline (AlignTextToFramePadding in
    // the other cells) already moves it down by the frame padding, and any
    // taller would make this row taller than the headings the clipper assumes.
    if (ImGui::Selectable(("##row " + entry.name).c_str(), is_selected, 0, ImVec2(0.0f, ImGui::GetTextLineHeight())))
        action = {RowAction::select, row.set, row.entry, 0};
    if (!locked && ImGui::BeginDragDropSource()) {
        const DragPayload payload{row.set, row.entry, name_hash(entry.name)};
        ImGui::SetDragDropPayload(drag_payload_type, &payload, sizeof payload);
        text(one_line(entry.name));
        ImGui::EndDragDropSource();
    }
    if (!locked && ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(drag_payload_type)) {
            DragPayload payload;
            std::memcpy(&payload, dropped->Data, sizeof payload);
            const std::vector<SetEntry>& entries = load_order_set(payload.set).entries;
            if (payload.set == row.set && payload.entry < entries.size() &&
                name_hash(entries[payload.entry].name) == payload.name_hash)
                action = {RowAction::drag, row.set, payload.entry, row.entry};
        }
        ImGui::EndDragDropTarget();
    }
    // The name itself over the selectable, whole: no "##" handling.
    ImGui::SetCursorScreenPos(name_place);
    ImGui::AlignTextToFramePadding();
    text(one_line(entry.name));
    if (!row.version.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", one_line(row.version).c_str());
    }

    ImGui::TableSetColumnIndex(3);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(entry.kind == SetEntryKind::folder ? "folder" : "file");

    ImGui::TableSetColumnIndex(4);
    ImGui::AlignTextToFramePadding();
    if (!entry.name.empty() && entry.name[0] == '.')
        ImGui::TextDisabled("never applied");  // Play skips names starting with a dot
    else if (row.marked && !files_text(row, true).empty())
        text(files_text(row, true));

    ImGui::TableSetColumnIndex(5);
    ImGui::BeginDisabled(locked);
    if (arrow_button("##up " + entry.name, ImGuiDir_Up))
        action = {RowAction::up, row.set, row.entry, 0};
    ImGui::SameLine();
    if (arrow_button("##down " + entry.name, ImGuiDir_Down))
        action = {RowAction::down, row.set, row.entry, 0};
    ImGui::EndDisabled();

    ImGui::PopID();
    ImGui::PopID();
}

// The rows in view, with a heading before each set: every row of one height,
// so the clipper can skip those out of view.
void draw_rows(float height, RowAction& action)
{
    const LoadOrderWindow& w = load_order_window;
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##load order rows", 6, flags, ImVec2(0.0f, height)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("#");
    ImGui::TableSetupColumn("On");
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Kind");
    ImGui::TableSetupColumn("Files");
    ImGui::TableSetupColumn("Move");
    ImGui::TableHeadersRow();

    size_t global_rows = 0;
    while (global_rows < w.rows.size() && w.rows[global_rows].set == ModScope::global)
        ++global_rows;
    const size_t shown = w.rows.size() + 3;  // and the two headings and the overwrite folder
    const float row_height = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown), row_height);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const size_t line = static_cast<size_t>(i);
            ImGui::TableNextRow(0, row_height);
            if (line == 0)
                draw_set_heading(ModScope::global);
            else if (line == shown - 1)
                draw_overwrite_row(w.overwrite_row, action);
            else if (line == global_rows + 1)
                draw_set_heading(ModScope::pack);
            else
                draw_row(w.rows[line <= global_rows ? line - 1 : line - 2], action);
        }
    }
    ImGui::EndTable();
}

// A list of one-line texts, clipped.
void draw_clipped_lines(const std::vector<std::string>& lines)
{
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(lines.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            text(one_line(lines[static_cast<size_t>(i)]));
    }
}

void draw_details(RowAction& action)
{
    const LoadOrderWindow& w = load_order_window;
    ImGui::BeginChild("##load order details", ImVec2(0.0f, 0.0f), true);
    if (!w.selected.any) {
        ImGui::TextDisabled("Select an entry to see the files it wins and loses.");
    } else {
        if (!w.selected.overwrite) {
            // The whole entry to the trash, as a mod window's "X".
            if (ImGui::SmallButton("Remove##load order"))
                action = {RowAction::remove, w.selected.set, 0, 0};
            if (ImGui::IsItemHovered(0))
                ImGui::SetTooltip("Moves the mod, folder and all, to the trash");
            ImGui::SameLine();
        }
        text(one_line(format_text("%s: files won %s, lost %s", w.selected.name.c_str(),
                                  count(w.selected_wins.size()).c_str(), count(w.selected_losses.size()).c_str())));
        if (!w.selected_wins.empty()) {
            ImGui::TextDisabled("Wins (over):");
            draw_clipped_lines(w.selected_wins);
        }
        if (!w.selected_losses.empty()) {
            ImGui::TextDisabled("Loses (to):");
            draw_clipped_lines(w.selected_losses);
        }
    }
    ImGui::EndChild();
}

void run_row_action(const RowAction& action)
{
    switch (action.kind) {
    case RowAction::none:
        break;
    case RowAction::toggle:
        toggle_load_order_entry(action.set, action.entry);
        break;
    case RowAction::up:
        move_load_order_entry_up(action.set, action.entry);
        break;
    case RowAction::down:
        move_load_order_entry_down(action.set, action.entry);
        break;
    case RowAction::drag:
        drag_load_order_entry(action.set, action.entry, action.onto);
        break;
    case RowAction::select:
        select_load_order_entry(action.set, action.entry);
        break;
    case RowAction::select_overwrite:
        select_load_order_overwrite();
        break;
    case RowAction::open_overwrite:
        open_overwrite_folder();
        break;
    case RowAction::make_mod:
        ask_overwrite_mod_name();
        break;
    case RowAction::remove:
        remove_selected_load_order_entry();
        break;
    }
}

const WindowSize overwrite_mod_window_size{400.0f, 200.0f};

// "Make a mod of it": the new mod's name, with New Pack's field and buttons.
void draw_overwrite_mod_window()
{
    LoadOrderWindow& w = load_order_window;
    if (!w.naming_overwrite_mod)
        return;
    if (begin_dialog_window("Make a Mod of the Overwrite Folder###overwrite mod", overwrite_mod_window_size)) {
        ImGui::TextWrapped("%s", one_line("The game's own writes in pack " + w.pack +
                                          " become a new mod of the pack; the overwrite folder is left empty.")
                                     .c_str());
        ImGui::TextUnformatted("Mod Name:");
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::InputText("##overwrite mod name", w.overwrite_mod_name, sizeof w.overwrite_mod_name, 0);
        draw_dialog_buttons(overwrite_mod_window_size, "overwrite mod", close_overwrite_mod_name,
                            [] { finish_overwrite_mod(); });
    }
    ImGui::End();
}

}  // namespace

void draw_load_order_item()
{
    const bool pack_chosen = !selection.game_name.empty() && !selection.pack_name.empty();
    if (ImGui::MenuItem("Load Order...", "Ctrl+L", load_order_window.open, pack_chosen))
        open_load_order_window();
}

void draw_load_order_window()
{
    follow_load_order_selection();
    if (!load_order_window.open)
        return;
    ImGui::SetNextWindowPos(load_order_window_place, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(load_order_window_size, ImGuiCond_FirstUseEver);
    place_own_window("Load Order###load order", load_order_window_place.x, load_order_window_place.y,
                     load_order_window_size.x, load_order_window_size.y);
    bool open = true;
    RowAction action;
    if (ImGui::Begin("Load Order###load order", &open)) {
        answer_dialog_keys(close_load_order_window, nullptr);
        draw_toolbar();
        draw_rows(ImGui::GetContentRegionAvail().y * 0.7f, action);
        draw_details(action);
    }
    ImGui::End();
    run_row_action(action);
    if (!open)
        close_load_order_window();
    draw_overwrite_mod_window();
}
