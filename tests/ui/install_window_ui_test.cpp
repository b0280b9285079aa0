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

// Drives the Install Mod window in headless frames of the InstallUi fixture: a test opens it from
// the Manage menu, writes a source path straight into install_window.path, clicks Install and
// calls finish() to run the install's posted work until it ends, then checks the mod set folder,
// the order file and the last console line. InstallWindowUpdate first installs an older version so
// the window offers an update. InstallWindowBrowse puts a script named zenity first on PATH, so
// Browse... runs it in place of a dialog, and reads back the arguments it recorded.
const char* const install_title = "Install Mod###install mod";

using InstallWindowUi = InstallUi;

TEST_F(InstallWindowUi, installs_the_chosen_folder_into_the_pack)
{
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    ASSERT_TRUE(window_exists(install_title));
    const std::string source = root() + "/Loose";
    // std::string::copy adds no terminating zero and stops at sizeof - 1 characters, so the
    // field's last byte is never overwritten.
    source.copy(install_window.path, sizeof install_window.path - 1);
    // A frame with the new path in the field before the click; in InstallWindowUpdate the same
    // frame is what brings up the update offer.
    frame();
    ASSERT_TRUE(click("Install"));
    finish();
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
    // "1 file, 1 byte" follows from Loose holding only Data/a.txt with the one-character text "a".
    EXPECT_NE(console_lines.back().find("Installed Loose into P (1 file, 1 byte)"), std::string::npos);
}

// A folder "RedMenu-1.3" while "RedMenu-1.2" is installed, off, between two
// others: the window offers the update, chosen; installed, the new version
// is where the old one was, off as it was, and the old one is in the trash.
class InstallWindowUpdate : public InstallUi {
protected:
    void SetUp() override
    {
        InstallUi::SetUp();
        // Three installed mods, each with its own Data/x.txt, so the new version has neighbours on
        // both sides in the order.
        for (const char* name : {"Before", "RedMenu-1.2", "After"}) {
            fs::create_directories(mod_set_folder("G", "P") + name + "/Data");
            write_text_file(mod_set_folder("G", "P") + name + "/Data/x.txt", name);
        }
        fs::create_directories(fs::path(order_file_path("G", "P")).parent_path());
        // In the order file "+" marks a mod on and "-" a mod off; RedMenu-1.2 sits in the middle
        // and is off.
        write_text_file(order_file_path("G", "P"), "+Before\n-RedMenu-1.2\n+After\n");
        fs::create_directories(root() + "/RedMenu-1.3/Data");
        write_text_file(root() + "/RedMenu-1.3/Data/x.txt", "1.3");
        ASSERT_TRUE(open_menu("Manage"));
        ASSERT_TRUE(click("Install Mod..."));
        const std::string source = root() + "/RedMenu-1.3";
        source.copy(install_window.path, sizeof install_window.path - 1);
        // This frame lets the window read the typed path and match "RedMenu-1.3" against the
        // installed "RedMenu-1.2".
        frame();
    }
};

TEST_F(InstallWindowUpdate, offers_the_update_chosen_and_keeps_place_and_state)
{
    const UiItem* offer = find("Update RedMenu-1.2 to RedMenu-1.3");
    ASSERT_NE(offer, nullptr) << "the offer, by its label";
    ASSERT_EQ(install_window.updates.size(), 1u);
    EXPECT_TRUE(install_window.updates[0].chosen) << "chosen by default";

    ASSERT_TRUE(click("Install"));
    finish();

    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "RedMenu-1.3/Data/x.txt"), "1.3");
    // Only absence from the pack is checked here, not where the old folder went.
    EXPECT_FALSE(fs::exists(mod_set_folder("G", "P") + "RedMenu-1.2"));
    // Same middle place, same "-" state, new name.
    EXPECT_EQ(read_text_file(order_file_path("G", "P")), "+Before\n-RedMenu-1.3\n+After\n");
    EXPECT_NE(console_lines.back().find("Updated RedMenu-1.2 to RedMenu-1.3 in P"), std::string::npos)
        << console_lines.back();
    // Once the old version is gone, the window has no matching installed mod left to offer.
    EXPECT_EQ(find("Update RedMenu-1.2 to RedMenu-1.3"), nullptr) << "nothing left to update";
}

TEST_F(InstallWindowUpdate, a_declined_update_installs_beside_the_old_version)
{
    // Clicking the offer toggles its chosen flag, which starts out set.
    ASSERT_TRUE(click("Update RedMenu-1.2 to RedMenu-1.3"));
    EXPECT_FALSE(install_window.updates[0].chosen);

    ASSERT_TRUE(click("Install"));
    finish();

    // Declined, the install goes in under its own name and leaves the old folder untouched.
    EXPECT_TRUE(fs::exists(mod_set_folder("G", "P") + "RedMenu-1.2/Data/x.txt"));
    EXPECT_TRUE(fs::exists(mod_set_folder("G", "P") + "RedMenu-1.3/Data/x.txt"));
}

TEST_F(InstallWindowUpdate, the_global_mods_offer_nothing_of_the_pack)
{
    // Switching the target to the global mods drops the offer, since RedMenu-1.2 lives only in
    // pack P.
    ASSERT_TRUE(click("Global mods"));
    EXPECT_EQ(find("Update RedMenu-1.2 to RedMenu-1.3"), nullptr);
    EXPECT_TRUE(install_window.updates.empty());
}

// A game whose mods reach more than one folder: the window offers its
// folders, the mods folder first and chosen; the one chosen wraps the mod in
// its "@NAME" folder, and the next opening starts from the mods folder again.
TEST_F(InstallWindowUi, installs_for_the_folder_chosen)
{
    fs::create_directories(root() + "/documents");
    // A [folders] section with three entries gives the game more than one folder; ini_value turns
    // each path into its ini form.
    write_text_file(game_file_path("G"), game_file_text(root() + "/game/g.exe", root() + "/game") +
                                             "\n[folders]\nMods = " + ini_value(root() + "/game/Data/") +
                                             "\nRoot = " + ini_value(root() + "/game/") +
                                             "\nSettings = " + ini_value(root() + "/documents/") + "\n");
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    // The mods folder's label has no index; the other folders are numbered from 0 in the order the
    // file lists them.
    for (const char* label : {"Mods##install_into", "Root##install_into_0", "Settings##install_into_1"})
        ASSERT_NE(find(label), nullptr) << label;
    // An empty into means the mods folder, the default choice.
    EXPECT_EQ(install_window.into, "");
    const std::string source = root() + "/Loose";
    source.copy(install_window.path, sizeof install_window.path - 1);

    ASSERT_TRUE(click("Root##install_into_0"));
    EXPECT_EQ(install_window.into, "Root");
    ASSERT_TRUE(click("Install"));
    finish();

    // The chosen folder's name becomes an "@Root" folder inside the mod's own folder.
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/@Root/Data/a.txt"), "a")
        << "the root holds Data: the mod's own folder, no wrapper";
    close_install_window();
    frame();
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    // Reopening after a close resets the choice to the mods folder.
    EXPECT_EQ(install_window.into, "");
}

TEST_F(InstallWindowUi, a_game_of_one_folder_offers_no_choice)
{
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    // With a single folder neither the choice buttons nor their "For the folder:" label are drawn.
    EXPECT_EQ(find("Mods##install_into"), nullptr);
    const std::vector<std::string> shown = texts(install_title);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "For the folder:"), shown.end());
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
        // The script appends every argument it gets, one a line, to zenity-args.txt, then prints
        // each chosen path on its own line as the dialog's answer.
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + root() + "/zenity-args.txt'; done\n";
        for (const std::string& path : chosen)
            script += "echo '" + path + "'\n";
        write_text_file(stand_ins + "/zenity", script);
        // owner_all includes the execute bit, which the shell needs to run the script.
        fs::permissions(stand_ins + "/zenity", fs::perms::owner_all);
        const std::string saved_path = std::getenv("PATH");
        set_environment("PATH", stand_ins + ":" + saved_path);
        const bool clicked = click("Browse...##install");
        // PATH is restored before the assertion, so a failed click still leaves the test process
        // with its own PATH.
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
    // A path to a file that need not exist: only its folder matters to the dialog.
    typed.copy(install_window.path, sizeof install_window.path - 1);
    frame();

    browse({root() + "/Downloads/Tex.zip"});

    EXPECT_EQ(std::string(install_window.path), root() + "/Downloads/Tex.zip");
    // With one archive chosen, it goes into the path field and the picked list stays empty.
    EXPECT_TRUE(install_window.picked.empty());
    const std::string given = read_text_file(root() + "/zenity-args.txt");
    EXPECT_NE(given.find("--title=Select the mod archives\n"), std::string::npos) << given;
    EXPECT_NE(given.find("--multiple\n"), std::string::npos) << given;
    EXPECT_NE(given.find("*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 *.tar.xz *.tar.zst"), std::string::npos);
    // The dialog starts in the typed path's folder, given with a trailing slash.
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

    // With two chosen, they are kept in picked in the dialog's order instead of going into the
    // field.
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
    // Telechargements is only used once user-dirs.dirs names it as the download folder.
    fs::create_directories(home + "/Telechargements");
    fs::create_directories(home + "/.config");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Saved so the variable can be put back, or removed if it was unset, at the end.
    const std::string saved_config = config != nullptr ? config : "";
    set_environment("XDG_CONFIG_HOME", home + "/.config");
    HomeFolderAt at(home);
    open_window();

    // The first browse runs with no user-dirs.dirs file, so the home folder's Downloads is
    // expected.
    browse({root() + "/Loose"});
    // The first browse put Loose into the field; clearing it makes the second browse start from
    // nothing typed again.
    install_window.path[0] = '\0';
    write_text_file(home + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    browse({root() + "/Loose"});

    if (config != nullptr)
        set_environment("XDG_CONFIG_HOME", saved_config);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Both browses appended to the same file, so the first --filename belongs to the first browse.
    const std::string given = read_text_file(root() + "/zenity-args.txt");
    const size_t first = given.find("--filename=");
    ASSERT_NE(first, std::string::npos) << given;
    // Cuts the first --filename argument at its newline, so it is compared alone.
    EXPECT_EQ(given.substr(first, given.find('\n', first) - first), "--filename=" + home + "/Downloads/") << given;
    EXPECT_NE(given.find("--filename=" + home + "/Telechargements/\n"), std::string::npos) << given;
}

TEST_F(InstallWindowUi, browse_without_a_dialog_program_is_a_line)
{
    const std::string empty = root() + "/nothing";
    fs::create_directories(empty);
    const std::string saved_path = std::getenv("PATH");
    // PATH names only an empty folder, so no dialog program can be found.
    set_environment("PATH", empty);
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    const bool clicked = click("Browse...##install");
    set_environment("PATH", saved_path);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(console_lines.back(),
              "[ ERROR ] Unable to open the file dialog: no file dialog program found (install zenity)");
    // After the error the field is left as it was: empty.
    EXPECT_EQ(std::string(install_window.path), "");
}
#endif

}  // namespace
