#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ui/views.h"
#include "common/list_stretches.h"
#include "common/shell_values.h"
#include "log/log.h"

namespace {

// console_lines in stretches (see list_stretches.h): a line with a break or a
// very long one on its own, runs of ordinary lines clipped, with the widest
// line of each run always drawn.

// What is known of console_lines[0, measured). Lines are only ever appended,
// so each line is looked at once, when it first reaches the console.
struct ConsoleLayout {
    size_t measured = 0;
    int generation = 0;  // stored in the console window: a new ImGui context starts afresh
    std::vector<ListStretch> stretches;
    float widest_width = 0.0f;  // of the last run's widest line
};

ConsoleLayout layout;
int layout_generations = 0;

bool laid_out_on_its_own(const std::string& line)
{
    return line.size() > long_text_bytes || line.find('\n') != std::string::npos;
}

// Brings `layout` up to date with console_lines. Called inside the console
// window (its storage and font).
void update_layout()
{
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##layout generation");
    if (storage->GetInt(key, -1) != layout.generation || console_lines.size() < layout.measured) {
        layout = ConsoleLayout();
        layout.generation = ++layout_generations;
        storage->SetInt(key, layout.generation);
    }
    for (size_t i = layout.measured; i < console_lines.size(); ++i) {
        const std::string& line = console_lines[i];
        const bool single = laid_out_on_its_own(line);
        ListStretch* run = add_list_item(layout.stretches, i, single);
        if (run == nullptr)
            continue;
        const float width = ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
        if (run->begin == i || width > layout.widest_width) {
            run->always_drawn[0] = i;
            layout.widest_width = width;
        }
    }
    layout.measured = console_lines.size();
}

// Error and warning lines stand out from the others; their text is as logged.
const ImVec4 error_text_color(1.00f, 0.42f, 0.40f, 1.00f);
const ImVec4 warning_text_color(0.95f, 0.78f, 0.30f, 1.00f);

void draw_line(size_t index)
{
    // Unformatted: a "%" in a line is text, never a directive.
    const std::string& line = console_lines[index];
    const LineLevel level = line_level(line);
    if (level != LineLevel::other)
        ImGui::PushStyleColor(ImGuiCol_Text, level == LineLevel::error ? error_text_color : warning_text_color);
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
    if (level != LineLevel::other)
        ImGui::PopStyleColor();
}

}  // namespace

void draw_console()
{
    // (5, 510) and 1270 x 200 in the 1280 x 720 window: 5 pixels from each
    // side, 10 above the bottom edge.
    ImGui::SetNextWindowPos(ImVec2(5.0f, window_size.height - 210.0f), ImGuiCond_Always,
                            ImVec2(0, 0));
    const ImVec2 size(window_size.width - 10.0f, 200.0f);
    if (ImGui::BeginChild("Console", size, true, ImGuiWindowFlags_None)) {
        update_layout();
        draw_list_stretches(layout.stretches, draw_line);
    }
    ImGui::EndChild();
}
