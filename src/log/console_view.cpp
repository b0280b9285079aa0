#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/views.h"
#include "common/shell_values.h"
#include "log/log.h"

namespace {

// The console draws only the lines in view (ImGui's list clipper), laid out
// exactly as if every line were drawn. The clipper needs lines of one height,
// so console_lines is cut into stretches:
// - a run of ordinary lines, one text line each, clipped;
// - a single line that ImGui lays out differently (a line break makes it
//   taller; a very long text gets ImGui's own clipping and width rule), drawn
//   as it is.
// The widest line of each run is always drawn as well: the panel's content
// width, and with it the horizontal scroll range (Shift + wheel), stays that
// of all lines.
struct ConsoleStretch {
    size_t begin;
    size_t end;
    bool single;    // one line drawn as it is
    size_t widest;  // for a run: its widest line
    float widest_width;
};

// What is known of console_lines[0, measured). Lines are only ever appended,
// so each line is looked at once, when it first reaches the console.
struct ConsoleLayout {
    size_t measured = 0;
    int generation = 0;  // stored in the console window: a new ImGui context starts afresh
    std::vector<ConsoleStretch> stretches;
};

ConsoleLayout layout;
int layout_generations = 0;

// Longer texts take ImGui's long-text path (see ImGui::TextEx).
constexpr size_t long_text_bytes = 2000;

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
        if (laid_out_on_its_own(line)) {
            layout.stretches.push_back({i, i + 1, true, i, 0.0f});
            continue;
        }
        const float width = ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
        if (layout.stretches.empty() || layout.stretches.back().single) {
            layout.stretches.push_back({i, i + 1, false, i, width});
            continue;
        }
        ConsoleStretch& run = layout.stretches.back();
        run.end = i + 1;
        if (width > run.widest_width) {
            run.widest = i;
            run.widest_width = width;
        }
    }
    layout.measured = console_lines.size();
}

void draw_line(size_t index)
{
    // Unformatted: a "%" in a line is text, never a directive.
    const std::string& line = console_lines[index];
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
}

void draw_stretch(const ConsoleStretch& stretch)
{
    if (stretch.single) {
        draw_line(stretch.begin);
        return;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(stretch.end - stretch.begin));
    const int widest = static_cast<int>(stretch.widest - stretch.begin);
    clipper.ForceDisplayRangeByIndices(widest, widest + 1);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            draw_line(stretch.begin + static_cast<size_t>(i));
    }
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
        for (const ConsoleStretch& stretch : layout.stretches)
            draw_stretch(stretch);
    }
    ImGui::EndChild();
}
