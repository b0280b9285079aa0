// Where a drop lands, and the window that offers to install the files the
// program was started with.
#include <imgui.h>
#include <imgui_internal.h>  // the windows in display order

#include <algorithm>
#include <string>
#include <vector>

#include "common/format_text.h"
#include "games/selection.h"
#include "install/install_drop.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

namespace {

// The name of the topmost window drawn in the last frame that holds the
// point (a child window gives its root's name); "" for none. Tooltips follow
// the pointer and are never a target.
std::string window_at(const ImVec2& point)
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr)
        return std::string();
    // Back to front: the last match is on top.
    for (int i = context->Windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* window = context->Windows[i];
        if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_Tooltip) != 0)
            continue;
        if (window->Rect().Contains(point))
            return window->RootWindow->Name;
    }
    return std::string();
}

}  // namespace

bool drop_files_at(const std::vector<std::string>& paths, float x, float y)
{
    return install_dropped_files(paths, window_at(ImVec2(x, y)));
}

void draw_opened_files_window()
{
    if (!opened_files_offered())
        return;
    // Where the New Game window opens, over the middle of the main window.
    ImGui::SetNextWindowPos(ImVec2(440, 210), ImGuiCond_Appearing);
    place_own_window("Install Opened Files###opened files", 440, 210, 400, 150);
    if (ImGui::Begin("Install Opened Files###opened files", nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        answer_dialog_keys(dismiss_opened_files, [] { install_opened_files(); });
        ImGui::TextUnformatted(format_text("Install into pack %s of %s:", selection.pack_name.c_str(),
                                           selection.game_name.c_str())
                                   .c_str());
        // Many files scroll in a list of their own, as wide as the longest
        // name within the main window, so that the buttons stay in view; a
        // few are listed as they are.
        const size_t most_rows = 8;
        const bool scrolled = opened_files.files.size() > most_rows;
        if (scrolled) {
            const ImGuiStyle& style = ImGui::GetStyle();
            float widest = 0.0f;
            for (const std::string& file : opened_files.files)
                widest = std::max(widest, ImGui::CalcTextSize(file.c_str()).x);
            const float width = std::min(widest + ImGui::GetTreeNodeToLabelSpacing() + style.ScrollbarSize +
                                             style.WindowPadding.x * 2.0f,
                                         window_size.width - 80.0f);
            const float rows = list_height(opened_files.files.size(), ImGui::GetTextLineHeightWithSpacing(), most_rows);
            ImGui::BeginChild("##opened files list", ImVec2(width, rows + style.WindowPadding.y * 2.0f), true,
                              ImGuiWindowFlags_HorizontalScrollbar);
        }
        for (const std::string& file : opened_files.files)
            ImGui::BulletText("%s", file.c_str());
        if (scrolled)
            ImGui::EndChild();
        if (ImGui::Button("Install##opened files"))
            install_opened_files();
        ImGui::SameLine();
        if (ImGui::Button("Cancel##opened files"))
            dismiss_opened_files();
    }
    ImGui::End();
}
