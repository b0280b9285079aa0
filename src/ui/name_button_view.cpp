#include "ui/name_button.h"

#include <imgui.h>
#include <imgui_internal.h>  // RenderTextClippedEx, LogRenderedText

bool whole_text_button(const std::string& text)
{
    if (text.find("##") == std::string::npos)
        return ImGui::Button(text.c_str());
    const char* begin = text.data();
    const char* end = begin + text.size();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text_size = ImGui::CalcTextSize(begin, end, false);
    const ImVec2 size(text_size.x + style.FramePadding.x * 2.0f, text_size.y + style.FramePadding.y * 2.0f);

    // A label with nothing to show, sized for the whole text; the pushed
    // identity keeps a "###" in the text from reaching other buttons.
    push_name_id(text);
    const bool pressed = ImGui::Button(("##" + text).c_str(), size);
    ImGui::PopID();

    // The text itself, drawn without ImGui's "##" handling.
    if (ImGui::IsItemVisible()) {
        const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        const ImVec2 text_min(frame.Min.x + style.FramePadding.x, frame.Min.y + style.FramePadding.y);
        const ImVec2 text_max(frame.Max.x - style.FramePadding.x, frame.Max.y - style.FramePadding.y);
        ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), text_min, text_max, begin, end, &text_size,
                                   style.ButtonTextAlign, &frame);
        if (ImGui::GetCurrentContext()->LogEnabled)
            ImGui::LogRenderedText(&text_min, begin, end);
    }
    return pressed;
}

void push_name_id(const std::string& name)
{
    // Not PushID(begin, end): ImGui's string hash starts over at "###" even
    // with a length given. Its data hash takes every byte as it is.
    ImGui::PushID(static_cast<int>(ImHashData(name.data(), name.size())));
}

void draw_whole_window_title(const std::string& text)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window == nullptr || (window->Flags & ImGuiWindowFlags_NoTitleBar) != 0)
        return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect bar = window->TitleBarRect();
    const ImVec2 text_min(bar.Min.x + style.FramePadding.x, bar.Min.y + style.FramePadding.y);
    const ImVec2 text_max(bar.Max.x - style.FramePadding.x, bar.Max.y - style.FramePadding.y);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The title bar lies outside the contents' clip rectangle.
    ImGui::PushClipRect(bar.Min, bar.Max, false);
    ImGui::RenderTextClippedEx(window->DrawList, text_min, text_max, begin, end, nullptr, style.WindowTitleAlign,
                               &bar);
    ImGui::PopClipRect();
    if (ImGui::GetCurrentContext()->LogEnabled)
        ImGui::LogRenderedText(&text_min, begin, end);
}

