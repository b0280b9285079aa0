#include <imgui.h>

#include "app/views.h"
#include "common/shell_values.h"
#include "log/log.h"

void draw_console()
{
    // (5, 510) and 1270 x 200 in the 1280 x 720 window: 5 pixels from each
    // side, 10 above the bottom edge.
    ImGui::SetNextWindowPos(ImVec2(5.0f, window_size.height - 210.0f), ImGuiCond_Always,
                            ImVec2(0, 0));
    const ImVec2 size(window_size.width - 10.0f, 200.0f);
    if (ImGui::BeginChild("Console", size, true, ImGuiWindowFlags_None)) {
        // Unformatted: a "%" in a line is text, never a directive.
        for (const std::string& line : console_lines)
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
    ImGui::EndChild();
}
