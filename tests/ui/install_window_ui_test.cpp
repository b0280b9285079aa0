// "Install Mod..." in the Manage menu and its window, in real headless
// frames: the install runs off the frame thread and shows its result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "games/selection.h"
#include "install/install_window.h"
#include "log/log.h"
#include "storage/paths.h"
#include "ui/install_ui_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const install_title = "Install Mod###install mod";

using InstallWindowUi = InstallUi;

TEST_F(InstallWindowUi, installs_the_chosen_folder_into_the_pack)
{
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    ASSERT_TRUE(window_exists(install_title));
    const std::string source = root() + "/Loose";
    source.copy(install_window.path, sizeof install_window.path - 1);
    frame();
    ASSERT_TRUE(click("Install"));
    finish();
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
    EXPECT_NE(console_lines.back().find("Installed Loose into P (1 file, 1 byte)"), std::string::npos);
}

#ifndef _WIN32
// "Browse..." runs the platform's file dialog (a stand-in zenity first on
// PATH): it starts in the typed path's folder, offers the archive types, and
// its choice replaces the path; the install then takes it.
TEST_F(InstallWindowUi, browse_puts_the_chosen_archive_into_the_field)
{
    const std::string stand_ins = root() + "/bin";
    fs::create_directories(stand_ins);
    const std::string archive = root() + "/Downloads/Tex.zip";
    const std::string args = root() + "/zenity-args.txt";
    write_text_file(stand_ins + "/zenity", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + args +
                                               "'; done\necho '" + archive + "'\n");
    fs::permissions(stand_ins + "/zenity", fs::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    set_environment("PATH", stand_ins + ":" + saved_path);
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    const std::string typed = root() + "/Loose/old.zip";
    typed.copy(install_window.path, sizeof install_window.path - 1);
    frame();

    const bool clicked = click("Browse...##install");
    set_environment("PATH", saved_path);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(std::string(install_window.path), archive);
    const std::string given = read_text_file(args);
    EXPECT_NE(given.find("--title=Select the mod archive\n"), std::string::npos) << given;
    EXPECT_NE(given.find("*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 *.tar.xz *.tar.zst"), std::string::npos);
    EXPECT_NE(given.find("--filename=" + root() + "/Loose/\n"), std::string::npos) << given;
}

TEST_F(InstallWindowUi, browse_without_a_dialog_program_is_a_line)
{
    const std::string empty = root() + "/nothing";
    fs::create_directories(empty);
    const std::string saved_path = std::getenv("PATH");
    set_environment("PATH", empty);
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    const bool clicked = click("Browse...##install");
    set_environment("PATH", saved_path);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(console_lines.back(),
              "[ ERROR ] Unable to open the file dialog: no file dialog program found (install zenity)");
    EXPECT_EQ(std::string(install_window.path), "");
}
#endif

}  // namespace
