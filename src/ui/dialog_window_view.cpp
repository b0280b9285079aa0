#include "ui/dialog_window.h"

#include <imgui.h>

bool begin_dialog_window(const char* title, WindowSize size)
{
    ImGui::SetNextWindowPos(ImVec2(window_size.width * 0.5f - size.width * 0.5f,
                                   window_size.height * 0.5f - size.height * 0.5f),
                            ImGuiCond_FirstUseEver, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), 0);
    return ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
}

void move_to_dialog_buttons(WindowSize size)
{
    ImGui::SetCursorPos(ImVec2(size.width - 100.0f, size.height - 35.0f));
}
