#include "ui/clipboard.h"

#include <imgui.h>

bool put_on_clipboard(const std::string& text)
{
    if (ImGui::GetCurrentContext() == nullptr)
        return false;
    ImGui::SetClipboardText(text.c_str());
    return true;
}
