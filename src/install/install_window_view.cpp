// The Install Mod window and its item in the Manage menu.
#include <imgui.h>

#include <string>

#include "common/format_text.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "ui/dialog_window.h"
#include "ui/views.h"

void draw_install_mod_item()
{
    // "..." not "…": the interface font has no ellipsis.
    if (ImGui::MenuItem("Install Mod...", "Ctrl+I"))
        open_install_window();
}

void draw_install_window()
{
    InstallWindow& w = install_window;
    if (!w.open)
        return;
    find_update_offers();
    // Right of where the mod windows first open, so that it covers neither:
    // a drop lands on the window under the pointer.
    ImGui::SetNextWindowPos(ImVec2(760, 60), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(510, 250), ImGuiCond_FirstUseEver);
    place_own_window("Install Mod###install mod", 760, 60, 510, 250);
    bool open = true;
    if (ImGui::Begin("Install Mod###install mod", &open, ImGuiWindowFlags_NoCollapse)) {
        answer_dialog_keys(close_install_window, [] { if (!install_window.running) start_install_from_window(); });
        ImGui::TextUnformatted(format_text("Game: %s", selection.game_name.c_str()).c_str());
        // Read once: "Install" below starts the work, and the disabled block
        // must end as it began.
        const bool was_running = w.running;
        if (was_running)
            ImGui::BeginDisabled();
        // Room for the label and "Browse..." beside the field.
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 230.0f);
        // Typing a path drops the archives Browse picked.
        if (ImGui::InputText("Archive or folder", w.path, sizeof w.path))
            w.picked.clear();
        ImGui::SameLine();
        if (ImGui::Button("Browse...##install"))
            browse_for_install_archive();
        if (!w.picked.empty()) {
            ImGui::TextUnformatted(
                format_text("%s archives, installed in turn:", std::to_string(w.picked.size()).c_str()).c_str());
            // Many archives scroll in a list of their own, so that the
            // window's buttons stay in view.
            const float rows = list_height(w.picked.size(), ImGui::GetTextLineHeightWithSpacing(), 6);
            ImGui::BeginChild("##picked archives", ImVec2(0.0f, rows + ImGui::GetStyle().WindowPadding.y * 2.0f),
                              true, ImGuiWindowFlags_HorizontalScrollbar);
            for (const std::string& archive : w.picked)
                ImGui::BulletText("%s", archive.c_str());
            ImGui::EndChild();
        }
        if (ImGui::RadioButton(format_text("Pack %s", selection.pack_name.empty() ? "(none chosen)"
                                                                                   : selection.pack_name.c_str())
                                   .c_str(),
                               w.scope == ModScope::pack))
            w.scope = ModScope::pack;
        ImGui::SameLine();
        if (ImGui::RadioButton("Global mods", w.scope == ModScope::global))
            w.scope = ModScope::global;
        if (!w.folders.empty()) {
            // A game whose mods reach more than one folder: which one these are for.
            ImGui::TextUnformatted("For the folder:");
            ImGui::SameLine();
            if (ImGui::RadioButton("Mods##install_into", w.into.empty()))
                choose_install_window_folder("");
            for (size_t i = 0; i < w.folders.size(); ++i) {
                ImGui::SameLine();
                const std::string label = format_text("%s##install_into_%s", w.folders[i].c_str(),
                                                      std::to_string(i).c_str());
                if (ImGui::RadioButton(label.c_str(), w.into == w.folders[i]))
                    choose_install_window_folder(w.folders[i]);
            }
        }
        ImGui::Checkbox("Replace a mod of the same name (the old one goes to the trash)", &w.replace);
        // Another version installed: the new one takes its place, state and
        // choices, and the old one goes to the trash.
        for (size_t i = 0; i < w.updates.size(); ++i) {
            const UpdateOffer& offer = w.updates[i];
            bool chosen = offer.chosen;
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Checkbox(format_text("Update %s to %s", offer.old_name.c_str(), offer.new_name.c_str()).c_str(),
                                &chosen))
                choose_update_offer(i, chosen);
            ImGui::PopID();
        }
        if (ImGui::Button("Install"))
            start_install_from_window();
        if (was_running)
            ImGui::EndDisabled();
        if (w.running) {
            const float fraction = w.total == 0 ? 0.0f : static_cast<float>(static_cast<double>(w.done) / w.total);
            if (w.sources.size() > 1)
                ImGui::TextUnformatted(format_text("%s of %s: %s", std::to_string(w.source_index + 1).c_str(),
                                                   std::to_string(w.sources.size()).c_str(),
                                                   w.sources[w.source_index].c_str())
                                           .c_str());
            ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f));
            ImGui::TextUnformatted(w.current.c_str());
            if (ImGui::Button("Cancel"))
                cancel_install_from_window();
        }
        fit_window_to_content();
    }
    ImGui::End();
    if (!open)
        close_install_window();
}
