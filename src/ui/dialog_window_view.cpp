/*
 * Implements the shared dialog frame on ImGui: centring dialogs, drawing their Close and Finish
 * buttons, answering Enter and Escape, and placing the program's own windows where they cover no
 * other shown window. place_own_window must run before the Begin it affects, because it reads
 * ImGui's window list through place_is_free. fit_window_to_content and draw_own_dialog_buttons
 * must run after the last item and before End, because they measure from the cursor. window_size,
 * the main window's size, bounds every placement.
 */
#include "ui/dialog_window.h"

#include <imgui.h>
#include <imgui_internal.h>  // the windows shown, to find a free place

#include <algorithm>
#include <cstddef>

#include "app/imgui_compat.h"
#include "common/format_text.h"

namespace {

// The main window lies under everything (it never comes to the front);
// ImGui's implicit "Debug" window is never drawn.
bool is_other_shown_window(const ImGuiWindow* window, const ImGuiWindow* self)
{
    // Child windows, tooltips, popups and never-front windows are ignored; WasActive keeps a
    // window drawn last frame counted before it is submitted this frame.
    const ImGuiWindowFlags skipped = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip |
                                     ImGuiWindowFlags_Popup | ImGuiWindowFlags_NoBringToFrontOnFocus;
    return window != self && !window->IsFallbackWindow && !window->Hidden && (window->Active || window->WasActive) &&
           (window->Flags & skipped) == 0;
}

bool place_is_free(const ImRect& place, const ImGuiWindow* self)
{
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (is_other_shown_window(window, self) &&
            place.Overlaps(ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y))))
            return false;
    }
    return true;
}

}  // namespace

bool begin_dialog_window(const char* title, WindowSize size)
{
    // FirstUseEver applies the centre only when ImGui has no stored position; a 400 x 300 dialog
    // in an 800 x 600 window starts at (200, 150).
    ImGui::SetNextWindowPos(ImVec2(window_size.width * 0.5f - size.width * 0.5f,
                                   window_size.height * 0.5f - size.height * 0.5f),
                            ImGuiCond_FirstUseEver, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), 0);
    return ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
}

bool begin_own_dialog_window(const char* title, WindowSize size)
{
    place_own_window(title, window_size.width * 0.5f - size.width * 0.5f,
                     window_size.height * 0.5f - size.height * 0.5f, size.width, size.height);
    // Appearing, so a height grown by fit_window_to_content lasts until the dialog is hidden and
    // shown again.
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Appearing);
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
    answer_dialog_keys(close, finish);
}

void draw_own_dialog_buttons(WindowSize size, const char* id, void (*close)(), void (*finish)())
{
    const float below_items = ImGui::GetCursorPosY();
    // When the items reach further down, the buttons follow them: with the cursor at 320 in a
    // 300-high dialog, they sit at y 320 instead of 265.
    ImGui::SetCursorPos(ImVec2(size.width - 100.0f, std::max(size.height - 35.0f, below_items)));
    if (ImGui::Button(format_text("Close##%s", id).c_str()))
        close();
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(format_text("Finish##%s", id).c_str()))
        finish();
    answer_dialog_keys(close, finish);
    fit_window_to_content();
}

void answer_dialog_keys(void (*close)(), void (*confirm)())
{
    // Escape is checked first, so pressing both keys in one frame only closes.
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
        return;
    if (compat_key_pressed(ProgramKey::escape))
        close();
    else if (confirm != nullptr &&
             (compat_key_pressed(ProgramKey::enter) || compat_key_pressed(ProgramKey::keypad_enter)))
        confirm();
}

void place_own_window(const char* name, float place_x, float place_y, float width, float height)
{
    ImGui::SetNextWindowBgAlpha(1.0f);
    const ImGuiWindow* self = ImGui::FindWindowByName(name);
    // Drawn last frame: no position is forced, so the user can move it.
    if (self != nullptr && self->WasActive)
        return;  // shown already: the user's place stands
    const ImVec2 size = self != nullptr ? self->Size : ImVec2(width, height);
    const ImVec2 first = self != nullptr ? self->Pos : ImVec2(place_x, place_y);
    const auto free_at = [&](const ImVec2& at) {
        return place_is_free(ImRect(at, ImVec2(at.x + size.x, at.y + size.y)), self);
    };
    ImVec2 chosen = first;
    if (!free_at(first)) {
        // Rows below the menu bar, within the main window.
        const float step = 20.0f;
        const float top = ImGui::GetFrameHeight() + 10.0f;
        bool found = false;
        // Tries positions 20 pixels apart, row by row; when none fits inside window_size, chosen
        // stays at the first try.
        for (float y = top; !found && y + size.y <= window_size.height; y += step) {
            for (float x = 10.0f; !found && x + size.x <= window_size.width; x += step) {
                if (free_at(ImVec2(x, y))) {
                    chosen = ImVec2(x, y);
                    found = true;
                }
            }
        }
    }
    // Always, yet it is reached only in the frame the window appears, because of the early return.
    ImGui::SetNextWindowPos(chosen, ImGuiCond_Always);
}

void fit_window_to_content()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // The cursor stands one item spacing below the last item.
    const float needed = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
    const ImVec2 size = ImGui::GetWindowSize();
    // Half a pixel of slack keeps rounding from resizing every frame; nothing here ever shrinks
    // the window.
    if (needed <= size.y + 0.5f)
        return;
    const float height = std::min(needed, window_size.height);
    ImGui::SetWindowSize(ImVec2(size.x, height), ImGuiCond_Always);
    const ImVec2 pos = ImGui::GetWindowPos();
    if (pos.y + height > window_size.height)
        ImGui::SetWindowPos(ImVec2(pos.x, std::max(0.0f, window_size.height - height)), ImGuiCond_Always);
}

float list_height(size_t rows, float row_height, size_t most_rows)
{
    // At least one row: zero rows with most_rows 8 give one row's height, and 20 rows give 8.
    const size_t shown = std::max<size_t>(1, std::min(rows, most_rows));
    return static_cast<float>(shown) * row_height;
}
