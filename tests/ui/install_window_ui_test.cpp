// "Install Mod..." in the Manage menu and its window, in real headless
// frames: the install runs off the frame thread and shows its result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
// "Browse..." runs the platform's file dialog: a stand-in zenity first on
// PATH records its arguments and prints `chosen`, one path a line.
class InstallWindowBrowse : public InstallUi {
protected:
    void browse(const std::vector<std::string>& chosen)
    {
        const std::string stand_ins = root() + "/bin";
        fs::create_directories(stand_ins);
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + root() + "/zenity-args.txt'; done\n";
        for (const std::string& path : chosen)
            script += "echo '" + path + "'\n";
        write_text_file(stand_ins + "/zenity", script);
        fs::permissions(stand_ins + "/zenity", fs::perms::owner_all);
        const std::string saved_path = std::getenv("PATH");
        set_environment("PATH", stand_ins + ":" + saved_path);
        const bool clicked = click("Browse...##install");
        set_environment("PATH", saved_path);
        ASSERT_TRUE(clicked);
    }

    void open_window()
    {
        ASSERT_TRUE(open_menu("Manage"));
        ASSERT_TRUE(click("Install Mod..."));
    }
};

// It starts in the typed path's folder and offers the archive types; one
// archive chosen replaces the path.
TEST_F(InstallWindowBrowse, puts_one_chosen_archive_into_the_field)
{
    open_window();
    const std::string typed = root() + "/Loose/old.zip";
    typed.copy(install_window.path, sizeof install_window.path - 1);
    frame();

    browse({root() + "/Downloads/Tex.zip"});

    EXPECT_EQ(std::string(install_window.path), root() + "/Downloads/Tex.zip");
    EXPECT_TRUE(install_window.picked.empty());
    const std::string given = read_text_file(root() + "/zenity-args.txt");
    EXPECT_NE(given.find("--title=Select the mod archives\n"), std::string::npos) << given;
    EXPECT_NE(given.find("--multiple\n"), std::string::npos) << given;
    EXPECT_NE(given.find("*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 *.tar.xz *.tar.zst"), std::string::npos);
    EXPECT_NE(given.find("--filename=" + root() + "/Loose/\n"), std::string::npos) << given;
}

// Several chosen are listed in the window and installed in turn; typing a
// path drops them.
TEST_F(InstallWindowBrowse, installs_several_chosen_in_turn)
{
    fs::create_directories(root() + "/Other");
    write_text_file(root() + "/Other/b.txt", "b");
    open_window();

    browse({root() + "/Loose", root() + "/Other"});

    ASSERT_EQ(install_window.picked, (std::vector<std::string>{root() + "/Loose", root() + "/Other"}));
    const std::vector<std::string> shown = texts(install_title);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2 archives, installed in turn:"), shown.end());
    ASSERT_TRUE(click("Install"));
    finish();
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Other/b.txt"), "b");
}

// With nothing typed it starts in the user's downloads folder: the one the
// user's folders name (xdg-user-dir), else the home folder's Downloads.
TEST_F(InstallWindowBrowse, starts_in_the_users_downloads_folder)
{
    const std::string home = root() + "/home";
    fs::create_directories(home + "/Downloads");
    fs::create_directories(home + "/Telechargements");
    fs::create_directories(home + "/.config");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = config != nullptr ? config : "";
    set_environment("XDG_CONFIG_HOME", home + "/.config");
    HomeFolderAt at(home);
    open_window();

    browse({root() + "/Loose"});
    install_window.path[0] = '\0';
    write_text_file(home + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    browse({root() + "/Loose"});

    if (config != nullptr)
        set_environment("XDG_CONFIG_HOME", saved_config);
    else
        unsetenv("XDG_CONFIG_HOME");
    const std::string given = read_text_file(root() + "/zenity-args.txt");
    const size_t first = given.find("--filename=");
    ASSERT_NE(first, std::string::npos) << given;
    EXPECT_EQ(given.substr(first, given.find('\n', first) - first), "--filename=" + home + "/Downloads/") << given;
    EXPECT_NE(given.find("--filename=" + home + "/Telechargements/\n"), std::string::npos) << given;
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
