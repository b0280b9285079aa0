// The installer wizard in real headless frames: a folder with an installer
// script installed through start_install_of (as a drop, Install Mod and
// Open with do) opens it; its group rules, Back and Next, steps hidden by a
// choice and shown again, Install, Cancel, and the remembered choices
// preselected by name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/imgui_compat.h"
#include "install/install_window.h"
#include "install/install_wizard.h"
#include "log/log.h"
#include "storage/paths.h"
#include "ui/install_ui_fixture.h"
#include "ui/picture_textures.h"

#include "support/test_pictures.h"

namespace fs = std::filesystem;

namespace {

const char* const wizard_title = "Installer: Colours###install wizard";

std::string plugin(const std::string& name, const std::string& type, const std::string& source,
                   const std::string& flag = std::string(), const std::string& image = std::string())
{
    return "<plugin name=\"" + name + "\"><description>About " + name + "</description>" + image +
           "<files><file source=\"" +
           source + "\" destination=\"Data\\" + name + ".txt\"/></files>" +
           (flag.empty() ? "" : "<conditionFlags><flag name=\"" + flag + "\">on</flag></conditionFlags>") +
           "<typeDescriptor><type name=\"" + type + "\"/></typeDescriptor></plugin>";
}

// Step "Look": a one-of group (Red sets the flag "red"; Blue), a group of
// any with a Required, a Recommended and a NotUsable option. Step "Shade",
// shown only while "red" is set.
std::string colours_script()
{
    return "<config><moduleName>Colours</moduleName><installSteps order=\"Explicit\">"
           "<installStep name=\"Look\"><optionalFileGroups order=\"Explicit\">"
           "<group name=\"Colour\" type=\"SelectExactlyOne\"><plugins order=\"Explicit\">" +
           plugin("Red", "Optional", "files/x.txt", "red", "<image path=\"Images\\red.png\"/>") + plugin("Blue", "Optional", "files/x.txt") +
           "</plugins></group><group name=\"Extras\" type=\"SelectAny\"><plugins order=\"Explicit\">" +
           plugin("Core", "Required", "files/x.txt") + plugin("Shine", "Recommended", "files/x.txt") +
           plugin("Broken", "NotUsable", "files/x.txt") +
           "</plugins></group></optionalFileGroups></installStep>"
           "<installStep name=\"Shade\"><visible><flagDependency flag=\"red\" value=\"on\"/></visible>"
           "<optionalFileGroups><group name=\"Depth\" type=\"SelectExactlyOne\"><plugins order=\"Explicit\">" +
           plugin("Dark", "Optional", "files/x.txt") + plugin("Light", "Optional", "files/x.txt") +
           "</plugins></group></optionalFileGroups></installStep></installSteps></config>";
}

class InstallWizardUi : public InstallUi {
protected:
    void SetUp() override
    {
        InstallUi::SetUp();
        source = root() + "/Colours";
        fs::create_directories(source + "/fomod");
        fs::create_directories(source + "/files");
        write_text_file(source + "/files/x.txt", "x");
        write_text_file(source + "/fomod/ModuleConfig.xml", colours_script());
        fs::create_directories(source + "/images");
        write_text_file(source + "/images/red.png", test_picture("png", 2, 2));
    }

    // Starts the install and runs the frame thread's share until the
    // wizard opens, then a frame.
    void start()
    {
        ASSERT_TRUE(start_install_of({source}, ModScope::pack));
        for (int i = 0; i < 2000 && !install_wizard.open; ++i) {
            run_posted_to_frame_thread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(install_wizard.open);
        frame();
        ASSERT_TRUE(window_exists(wizard_title));
    }

    bool chosen(size_t group, size_t option) const
    {
        return install_wizard.choices.chosen[install_wizard.step][group][option] != 0;
    }

    bool texts_contain(const std::string& window_name, const std::string& part)
    {
        for (const std::string& text : texts(window_name))
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string step_name() const { return install_wizard.probe->script.steps[install_wizard.step].name; }

    std::string mod(const std::string& path) const { return mod_set_folder("G", "P") + "Colours/" + path; }

    std::string source;
};

TEST_F(InstallWizardUi, keeps_the_group_rules_and_installs_the_choices)
{
    start();
    EXPECT_EQ(step_name(), "Look");
    // Defaults: the first of the one-of group, the Required and Recommended.
    EXPECT_TRUE(chosen(0, 0));
    EXPECT_TRUE(chosen(1, 0));
    EXPECT_TRUE(chosen(1, 1));
    EXPECT_FALSE(chosen(1, 2));
    // A Required option stays, a NotUsable one cannot be chosen.
    EXPECT_TRUE(click("Core##option 1 0"));
    EXPECT_TRUE(chosen(1, 0));
    EXPECT_TRUE(click("Broken##option 1 2"));
    EXPECT_FALSE(chosen(1, 2));
    // Radio buttons: one at a time.
    ASSERT_TRUE(click("Blue##option 0 1"));
    EXPECT_FALSE(chosen(0, 0));
    EXPECT_TRUE(chosen(0, 1));
    ASSERT_TRUE(click("Shine##option 1 1"));
    EXPECT_FALSE(chosen(1, 1));
    EXPECT_TRUE(texts_contain(wizard_title, "About Shine"));

    // Blue sets no flag: "Shade" is hidden, this is the last step.
    EXPECT_FALSE(wizard_has_next());
    ASSERT_TRUE(click("Install##wizard"));
    EXPECT_FALSE(install_wizard.open);
    finish();
    EXPECT_EQ(read_text_file(mod("Data/Blue.txt")), "x");
    EXPECT_EQ(read_text_file(mod("Data/Core.txt")), "x");
    EXPECT_FALSE(fs::exists(mod("Data/Red.txt")));
    EXPECT_FALSE(fs::exists(mod("Data/Shine.txt")));
    EXPECT_FALSE(fs::exists(mod("fomod")));
    const std::string remembered = read_text_file(choices_file_path("G", "P", "Colours"));
    EXPECT_NE(remembered.find("Look\tColour\tBlue\n"), std::string::npos) << remembered;
    EXPECT_EQ(remembered.find("Shine"), std::string::npos) << remembered;
}

TEST_F(InstallWizardUi, back_and_next_skip_the_hidden_step_and_show_it_again)
{
    start();
    // Red sets the flag: Next leads to "Shade".
    ASSERT_TRUE(wizard_has_next());
    ASSERT_TRUE(click("Next##wizard"));
    EXPECT_EQ(step_name(), "Shade");
    ASSERT_TRUE(click("Light##option 0 1"));
    ASSERT_TRUE(click("Back##wizard"));
    EXPECT_EQ(step_name(), "Look");
    // Blue hides it...
    ASSERT_TRUE(click("Blue##option 0 1"));
    EXPECT_FALSE(wizard_has_next());
    // ...and Red shows it again, with the choice made there.
    ASSERT_TRUE(click("Red##option 0 0"));
    ASSERT_TRUE(click("Next##wizard"));
    EXPECT_EQ(step_name(), "Shade");
    EXPECT_TRUE(chosen(0, 1));
    ASSERT_TRUE(click("Install##wizard"));
    finish();
    EXPECT_EQ(read_text_file(mod("Data/Light.txt")), "x");
    EXPECT_EQ(read_text_file(mod("Data/Red.txt")), "x");
    EXPECT_FALSE(fs::exists(mod("Data/Dark.txt")));
}

TEST_F(InstallWizardUi, cancel_installs_nothing)
{
    start();
    ASSERT_TRUE(click("Cancel##wizard"));
    finish();
    EXPECT_FALSE(fs::exists(mod("")));
    EXPECT_NE(console_lines.back().find("Cancelled the install of"), std::string::npos) << console_lines.back();
    EXPECT_FALSE(fs::exists(choices_file_path("G", "P", "Colours")));
}

TEST_F(InstallWizardUi, preselects_the_remembered_choices_by_name_and_names_the_vanished)
{
    fs::create_directories(choices_folder("G", "P"));
    write_text_file(choices_file_path("G", "P", "Colours"),
                    "# earlier\nLook\tColour\tBlue\nLook\tExtras\tCore\nLook\tExtras\tSparkle\n");
    start();
    EXPECT_FALSE(chosen(0, 0));
    EXPECT_TRUE(chosen(0, 1));
    // The group was named: its Recommended option is not added back.
    EXPECT_FALSE(chosen(1, 1));
    ASSERT_EQ(install_wizard.vanished.size(), 1u);
    EXPECT_EQ(install_wizard.vanished[0].option, "Sparkle");
    EXPECT_TRUE(texts_contain(wizard_title, "No longer offered: Look / Extras / Sparkle"));
    ASSERT_TRUE(click("Install##wizard"));
    finish();
    EXPECT_EQ(read_text_file(mod("Data/Blue.txt")), "x");
}

// Forty remembered choices the script no longer offers scroll in a list of
// their own: the steps keep their room and the buttons stay in the window.
TEST_F(InstallWizardUi, many_vanished_choices_keep_the_buttons_in_view)
{
    fs::create_directories(choices_folder("G", "P"));
    std::string remembered = "Look\tColour\tBlue\n";
    for (int i = 0; i < 40; ++i)
        remembered += "Look\tExtras\tGone " + std::to_string(i) + "\n";
    write_text_file(choices_file_path("G", "P", "Colours"), remembered);
    start();
    ASSERT_EQ(install_wizard.vanished.size(), 40u);
    const ImGuiWindow* shown = window(wizard_title);
    ASSERT_NE(shown, nullptr);
    const ImRect inside(shown->Pos, ImVec2(shown->Pos.x + shown->Size.x, shown->Pos.y + shown->Size.y));
    for (const char* label : {"Back##wizard", "Install##wizard", "Cancel##wizard"}) {
        const UiItem* button = find(label);
        ASSERT_NE(button, nullptr) << label;
        EXPECT_TRUE(inside.Contains(button->rect)) << label;
    }
    ASSERT_NE(window("##vanished choices"), nullptr);
    ASSERT_TRUE(click("Cancel##wizard"));
}

// Enter goes on as the button that leads on (Next, then Install); Escape is
// Cancel.
class WizardKeysUi : public InstallWizardUi {
protected:
    void press(ProgramKey key)
    {
        ImGuiIO& io = ImGui::GetIO();
        compat_set_key(io, key, true);
        frame();
        compat_set_key(io, key, false);
        frame();
    }
};

TEST_F(WizardKeysUi, enter_goes_to_the_next_step_then_installs)
{
    start();
    ASSERT_TRUE(wizard_has_next());
    press(ProgramKey::enter);
    EXPECT_EQ(step_name(), "Shade");
    press(ProgramKey::enter);
    EXPECT_FALSE(install_wizard.open);
    finish();
    EXPECT_EQ(read_text_file(mod("Data/Red.txt")), "x");
}

TEST_F(WizardKeysUi, escape_cancels_the_install)
{
    start();
    press(ProgramKey::escape);
    EXPECT_FALSE(install_wizard.open);
    finish();
    EXPECT_FALSE(fs::exists(mod("")));
}

// The Install Mod window is one of the ways in; a Cancel there (the whole
// install) closes the wizard too.
TEST_F(InstallWizardUi, opens_from_the_install_mod_window_and_closes_with_its_cancel)
{
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    source.copy(install_window.path, sizeof install_window.path - 1);
    frame();
    ASSERT_TRUE(click("Install"));
    for (int i = 0; i < 2000 && !install_wizard.open; ++i) {
        run_posted_to_frame_thread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(install_wizard.open);
    frame();
    ASSERT_TRUE(window_exists(wizard_title));
    // (The wizard lies over the Install Mod window's Cancel: its action.)
    cancel_install_from_window();
    finish();
    EXPECT_FALSE(install_wizard.open);
    EXPECT_FALSE(window_exists(wizard_title));
    EXPECT_FALSE(fs::exists(mod("")));
}

// Pictures: decoded off the frame thread, made a texture through the
// shell's hook when the view shows them, freed when the wizard closes.
int textures_made = 0;
int textures_freed = 0;

void* make_texture(const unsigned char*, int width, int height)
{
    ++textures_made;
    return width == 2 && height == 2 ? &textures_made : nullptr;
}

void free_texture(void*)
{
    ++textures_freed;
}

TEST_F(InstallWizardUi, shows_the_options_picture_through_the_shells_hook)
{
    textures_made = textures_freed = 0;
    picture_textures = {make_texture, free_texture};
    start();
    ASSERT_TRUE(hover("Red##option 0 0"));
    for (int i = 0; i < 2000 && textures_made == 0; ++i) {
        run_posted_to_frame_thread();
        frame();
    }
    picture_textures = PictureTextures();
    EXPECT_EQ(textures_made, 1);
    ASSERT_EQ(install_wizard.pictures.size(), 1u);
    EXPECT_EQ(install_wizard.pictures.front().state, WizardPicture::ready);
    EXPECT_TRUE(install_wizard.pictures.front().pixels.empty());
    ASSERT_TRUE(click("Cancel##wizard"));
    EXPECT_EQ(textures_freed, 1);
    finish();
}

}  // namespace
