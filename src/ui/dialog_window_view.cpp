#include "ui/dialog_window.h"

#include <imgui.h>

#include "common/format_text.h"

bool begin_dialog_window(const char* title, WindowSize size)
{
    ImGui::SetNextWindowPos(ImVec2(window_size.width * 0.5f - size.width * 0.5f,
                                   window_size.height * 0.5f - size.height * 0.5f),
                            ImGuiCond_FirstUseEver, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), 0);
    return ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
}

void draw_dialog_buttons(WindowSize size, const char* id, void (*close)(), void (*finish)())
{
    ImGui::SetCursorPos(ImVec2(size.width - 100.0f, size.height - 35.0f));
    if (ImGui::Button(format_text("Close##%s", id).c_str()))
        close();
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(format_text("Finish##%s", id).c_str()))
        finish();
}
