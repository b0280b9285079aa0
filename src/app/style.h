#pragma once
// The interface's style, set once with the ImGui context.

struct ImGuiStyle;

// No window or popup borders, a thin square scroll bar.
void apply_style(ImGuiStyle& style);
