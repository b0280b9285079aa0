// The installer wizard's window: one step of an installer script at a time.
#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/format_text.h"
#include "install/install_wizard.h"
#include "ui/dialog_window.h"
#include "ui/picture_textures.h"
#include "ui/views.h"

namespace {

// The hint shown after a group's name; the empty string after the switch covers a value that none
// of the cases names.
const char* group_hint(GroupType type)
{
    switch (type) {
    case GroupType::exactly_one: return "choose one";
    case GroupType::at_most_one: return "choose one or none";
    case GroupType::at_least_one: return "choose one or more";
    case GroupType::all: return "all are installed";
    case GroupType::any: return "choose any";
    }
    return "";
}

// The picture at `path`, fitted into `room`; its texture made on first show.
void draw_picture(const std::string& path, ImVec2 room)
{
    WizardPicture* picture = wizard_picture(path);
    if (picture == nullptr)
        return;
    if (picture->state == WizardPicture::loading) {
        ImGui::TextDisabled("Loading the picture...");
        return;
    }
    if (picture->state == WizardPicture::failed)
        return;
    // The texture is made on the frame thread the first time a ready picture is drawn, then the
    // pixels are freed; without a create function the pixels stay and nothing is drawn.
    if (picture->texture == nullptr && !picture->pixels.empty() && picture_textures.create != nullptr) {
        picture->texture = picture_textures.create(picture->pixels.data(), picture->width, picture->height);
        // Kept with the picture so that reset_wizard and eviction can free the texture without
        // going through the view.
        picture->release = picture_textures.destroy;
        picture->pixels.clear();
        picture->pixels.shrink_to_fit();
    }
    if (picture->texture == nullptr || picture->width <= 0 || picture->height <= 0)
        return;
    // Fits both sides and never enlarges: a 960 by 480 picture in a 480 by 90 room gets min(0.5,
    // 0.1875, 1) = 0.1875, drawn at 180 by 90.
    const float scale = std::min({room.x / picture->width, room.y / picture->height, 1.0f});
    // A room of zero or negative size draws no image.
    if (scale <= 0.0f)
        return;
    ImGui::Image(picture->texture, ImVec2(picture->width * scale, picture->height * scale));
}

void draw_option(const InstallWizard& w, const ScriptGroup& group, size_t g, size_t o, const ScriptFlags& flags)
{
    // Groups that allow at most one choice draw radio buttons; the others draw checkboxes.
    const bool radio = group.type == GroupType::exactly_one || group.type == GroupType::at_most_one;
    const ScriptOption& option = group.options[o];
    // The type depends on the flags set by earlier steps and on the target's files, so it is
    // worked out every frame.
    const OptionType type = current_option_type(option, flags, w.file_state);
    // A locked option is drawn disabled, but hovering it still shows its description.
    const bool locked = option_locked(group, type);
    // The choices hold one flag for each step, group and option of the script.
    const bool chosen = w.choices.chosen[w.step][g][o] != 0;
    // The part after ## makes each option's ID unique by group and index, so two options with the
    // same name do not clash.
    const std::string label = format_text("%s##option %zu %zu", option.name.c_str(), g, o);
    ImGui::Indent();
    if (locked)
        ImGui::BeginDisabled();
    bool clicked = false;
    if (radio) {
        clicked = ImGui::RadioButton(label.c_str(), chosen);
    } else {
        // A copy: the checkbox toggles only the copy, and the real change goes through
        // wizard_click so the group's rules decide it.
        bool value = chosen;
        clicked = ImGui::Checkbox(label.c_str(), &value);
    }
    // Read before EndDisabled so it refers to this button; AllowWhenDisabled lets a locked option
    // be described.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (locked)
        ImGui::EndDisabled();
    if (type == OptionType::required || type == OptionType::recommended || type == OptionType::not_usable) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", type == OptionType::required      ? "(required)"
                                  : type == OptionType::recommended ? "(recommended)"
                                                                    : "(not usable)");
    }
    ImGui::Unindent();
    // The click is applied after drawing, so this frame shows the choices as they were when it
    // began.
    if (clicked)
        wizard_click(g, o);
    else if (hovered)
        wizard_focus(g, o);
}

// The step's groups as rows of one height (a group's name, then its
// options), only those in view drawn: a script of thousands of options
// costs no more a frame than one of a few.
void draw_groups(const InstallWizard& w, const ScriptStep& step)
{
    // The flags from earlier steps' choices are worked out once per frame and shared by every
    // option of the step.
    const ScriptFlags flags = flags_before(w.probe->script, w.choices, w.step, w.file_state);
    // Example: groups of 2 and 3 options give 7 rows: a name, 2 options, a name, 3 options.
    std::vector<std::pair<size_t, size_t>> rows;  // group, option (npos: the group's name)
    for (size_t g = 0; g < step.groups.size(); ++g) {
        rows.emplace_back(g, std::string::npos);
        for (size_t o = 0; o < step.groups[g].options.size(); ++o)
            rows.emplace_back(g, o);
    }
    ImGuiListClipper clipper;
    // Because every row has the same height, the clipper can skip the rows out of view without
    // drawing them.
    clipper.Begin(static_cast<int>(rows.size()), ImGui::GetFrameHeightWithSpacing());
    while (clipper.Step())
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const auto [g, o] = rows[static_cast<size_t>(r)];
            const ScriptGroup& group = step.groups[g];
            if (o != std::string::npos) {
                draw_option(w, group, g, o, flags);
                continue;
            }
            // Aligned like the buttons, so a group's name row keeps the same height as an option
            // row.
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(format_text("%s (%s)", group.name.c_str(), group_hint(group.type)).c_str());
        }
    clipper.End();
}

// The option described: the focused one, else the first chosen.
const ScriptOption* described_option(const InstallWizard& w, const ScriptStep& step)
{
    // A focus from hover or click wins while it is in range; -1 fails the check, because the group
    // test is signed and -1 cast to size_t is the largest value.
    if (w.focus_group >= 0 && static_cast<size_t>(w.focus_group) < step.groups.size() &&
        static_cast<size_t>(w.focus_option) < step.groups[static_cast<size_t>(w.focus_group)].options.size())
        return &step.groups[static_cast<size_t>(w.focus_group)].options[static_cast<size_t>(w.focus_option)];
    // Otherwise the first chosen option, by group then option; with nothing chosen, nothing is
    // described.
    for (size_t g = 0; g < step.groups.size(); ++g)
        for (size_t o = 0; o < step.groups[g].options.size(); ++o)
            if (w.choices.chosen[w.step][g][o])
                return &step.groups[g].options[o];
    return nullptr;
}

}  // namespace

void draw_install_wizard()
{
    InstallWizard& w = install_wizard;
    if (!w.open || !w.probe)
        return;
    const InstallScript& script = w.probe->script;
    // ImGuiCond_Appearing places and sizes the window each time it appears, so every new wizard
    // opens in the same place.
    ImGui::SetNextWindowPos(ImVec2(200, 70), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(860, 560), ImGuiCond_Appearing);
    // A window of our own over the others: nothing shows through.
    ImGui::SetNextWindowBgAlpha(1.0f);
    bool open = true;
    // The script's module name, else the mod's name; the part after ### keeps one window ID
    // whatever the title shows.
    const std::string name = script.module_name.empty() ? w.probe->mod_name : script.module_name;
    const std::string title = format_text("Installer: %s###install wizard", name.c_str());
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        ImGui::TextUnformatted(name.c_str());
        // ", by " joins version and author only when both are present, so one of them alone shows
        // without it.
        if (!w.probe->info.version.empty() || !w.probe->info.author.empty()) {
            ImGui::SameLine();
            ImGui::TextDisabled("%s", format_text("%s%s%s", w.probe->info.version.c_str(),
                                                  w.probe->info.version.empty() || w.probe->info.author.empty() ? ""
                                                                                                                  : ", by ",
                                                  w.probe->info.author.c_str())
                                          .c_str());
        }
        // The module image is fitted into a band 90 high across the window.
        draw_picture(script.module_image, ImVec2(ImGui::GetContentRegionAvail().x, 90.0f));
        if (!w.vanished.empty()) {
            // Many scroll in a list of their own, so that the steps and the
            // buttons keep their room.
            ImGui::BeginChild("##vanished choices",
                              ImVec2(0.0f, list_height(w.vanished.size(), ImGui::GetTextLineHeightWithSpacing(), 3)),
                              false);
            for (const NamedChoice& gone : w.vanished)
                ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.3f, 1.0f), "%s",
                                   format_text("No longer offered: %s / %s / %s", gone.step.c_str(),
                                               gone.group.c_str(), gone.option.c_str())
                                       .c_str());
            ImGui::EndChild();
        }
        ImGui::Separator();
        // No shown step leaves step at the count, and only the note and Install are offered.
        const bool has_step = w.step < script.steps.size();
        // Room is kept below for the one row of buttons; the panes take the rest, but never less
        // than 100.
        const float buttons = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
        const float height = std::max(100.0f, ImGui::GetContentRegionAvail().y - buttons);
        const float width = ImGui::GetContentRegionAvail().x;
        if (has_step) {
            const ScriptStep& step = script.steps[w.step];
            // The options take 55% of the width and the description pane takes the rest.
            ImGui::BeginChild("options", ImVec2(width * 0.55f, height), true);
            ImGui::TextUnformatted(step.name.c_str());
            ImGui::Separator();
            draw_groups(w, step);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("description", ImVec2(0, height), true);
            if (const ScriptOption* option = described_option(w, step)) {
                ImGui::TextUnformatted(option->name.c_str());
                ImGui::TextWrapped("%s", option->description.c_str());
                // The picture is given at least 60 in height below the description, even when the
                // text fills the pane.
                draw_picture(option->image, ImVec2(ImGui::GetContentRegionAvail().x,
                                                   std::max(60.0f, ImGui::GetContentRegionAvail().y)));
            }
            ImGui::EndChild();
        } else {
            ImGui::BeginChild("options", ImVec2(width, height), true);
            ImGui::TextUnformatted("Nothing to choose: Install installs the mod's files.");
            ImGui::EndChild();
        }
        const bool back = wizard_has_back();
        const bool next = wizard_has_next();
        // Back and Next follow the wizard's state; Install is enabled only when Next is not, so
        // exactly one of them leads on.
        if (!back)
            ImGui::BeginDisabled();
        const bool back_clicked = ImGui::Button("Back##wizard");
        if (!back)
            ImGui::EndDisabled();
        ImGui::SameLine();
        if (!next)
            ImGui::BeginDisabled();
        const bool next_clicked = ImGui::Button("Next##wizard");
        if (!next)
            ImGui::EndDisabled();
        ImGui::SameLine();
        if (next)
            ImGui::BeginDisabled();
        const bool install_clicked = ImGui::Button("Install##wizard");
        if (next)
            ImGui::EndDisabled();
        ImGui::SameLine();
        const bool cancel_clicked = ImGui::Button("Cancel##wizard");
        // The actions run after all four buttons are drawn, because each one changes the record
        // the buttons were drawn from.
        if (back_clicked)
            wizard_back();
        else if (next_clicked)
            wizard_next();
        else if (install_clicked)
            wizard_install();
        else if (cancel_clicked)
            wizard_cancel();
        else
            // Enter goes on as the one button that leads on would.
            answer_dialog_keys(wizard_cancel, [] {
                if (wizard_has_next())
                    wizard_next();
                else
                    wizard_install();
            });
    }
    ImGui::End();
    // Closing the window from its title bar cancels the install, as Cancel does.
    if (!open)
        wizard_cancel();
}
