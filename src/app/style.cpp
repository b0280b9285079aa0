/*
 * Sets the shared ImGui style: no window or popup borders, thin square scrollbars.
 */
#include "app/style.h"

#include <imgui.h>

void apply_style(ImGuiStyle& style)
{
    style.WindowBorderSize = 0.0f;
    style.PopupBorderSize = 0.0f;
    style.ScrollbarSize = 5.0f;
    style.ScrollbarRounding = 0.0f;
}
