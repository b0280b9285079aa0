// Mods dropped on the program window and the files it was started with
// ("Open with"), in real headless frames: where a drop lands decides the set,
// and the opened files wait for a pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "games/selection.h"
#include "install/install_drop.h"
#include "install/install_window.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"
#include "support/printed_lines.h"
#include "support/test_archives.h"
#include "ui/install_ui_fixture.h"
#include "ui/views.h"

namespace fs = std::filesystem;

namespace {

const char* const opened_title = "Install Opened Files###opened files";

// The mod windows shown.
class InstallDropUi : public InstallUi {
protected:
    void SetUp() override
    {
        InstallUi::SetUp();
        rebuild_mod_lists();
        show_mod_windows = true;
        frame();
        frame();
    }

    // The middle of the window drawn as `name`; `name` empty: a place on the
    // main window that no other window covers.
    ImVec2 point_on(const std::string& name)
    {
        if (name.empty())
            return ImVec2(1200.0f, 650.0f);
        const ImGuiWindow* drawn = window(name);
        EXPECT_NE(drawn, nullptr) << name;
        return drawn == nullptr ? ImVec2() : ImVec2(drawn->Pos.x + drawn->Size.x / 2, drawn->Pos.y + drawn->Size.y / 2);
    }
};

struct DropCase {
    const char* onto;  // the window under the pointer, "" for the main window
    const char* set;   // where the mod lands
};

class DropOnto : public InstallDropUi, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropOnto, the_window_under_the_pointer_decides_the_set)
{
    const ImVec2 point = point_on(GetParam().onto);
    ASSERT_TRUE(drop_files_at({root() + "/Loose"}, point.x, point.y));
    finish();
    EXPECT_EQ(read_text_file(mod_set_folder("G", GetParam().set) + "Loose/Data/a.txt"), "a");
    const std::string other = std::string(GetParam().set) == "P" ? "_global" : "P";
    EXPECT_FALSE(fs::exists(mod_set_folder("G", other) + "Loose"));
    EXPECT_NE(console_lines.back().find("Installed Loose into"), std::string::npos) << console_lines.back();
    // The window the mod went into lists it.
    const std::vector<std::string> shown = texts(std::string(GetParam().set) == "P" ? "Pack Mods" : "Global Mods");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Loose"), shown.end());
}

INSTANTIATE_TEST_SUITE_P(Targets, DropOnto,
                         ::testing::Values(DropCase{"Global Mods", "_global"}, DropCase{"Pack Mods", "P"},
                                           DropCase{"", "P"}));

TEST_F(InstallDropUi, several_files_in_one_drop_are_installed_in_turn)
{
    fs::create_directories(root() + "/Other");
    write_text_file(root() + "/Other/b.txt", "b");
    const ImVec2 point = point_on("Pack Mods");
    ASSERT_TRUE(drop_files_at({root() + "/Loose", root() + "/Other"}, point.x, point.y));
    frame();
    EXPECT_TRUE(window_exists("Install Mod###install mod"));
    finish();
    EXPECT_TRUE(fs::exists(mod_set_folder("G", "P") + "Loose/Data/a.txt"));
    EXPECT_TRUE(fs::exists(mod_set_folder("G", "P") + "Other/b.txt"));
}

TEST_F(InstallDropUi, without_a_pack_a_line_says_to_load_one_first)
{
    selection.pack_name.clear();
    show_mod_windows = false;
    frame();
    EXPECT_FALSE(drop_files_at({root() + "/Loose"}, 600.0f, 400.0f));
    EXPECT_FALSE(install_window.running);
    EXPECT_EQ(console_lines.back(), "[ WARNING ] Load a pack first, then drop \"" +
                                        path_for_line(root() + "/Loose") + "\" again: dropped mods go into the loaded pack, or into the "
                                        "global mods on \"Global Mods\".");
    EXPECT_FALSE(fs::exists(mod_set_folder("G", "P") + "Loose"));
}

// Started with files: they wait, with a line, until a pack is loaded; then a
// window of its own offers to install them.
class OpenedFilesUi : public InstallDropUi {
protected:
    void SetUp() override
    {
        InstallDropUi::SetUp();
        selection.pack_name.clear();
        show_mod_windows = false;
        fs::current_path(root());
        wait_with_opened_files({"Loose"});
        frame();
    }
    void TearDown() override
    {
        fs::current_path(fs::temp_directory_path());
        InstallDropUi::TearDown();
    }
};

TEST_F(OpenedFilesUi, wait_for_a_pack_and_then_install_into_it)
{
    // Made absolute against the folder the program was started in.
    ASSERT_EQ(opened_files.files.size(), 1u);
    const std::string file = opened_files.files[0];
    EXPECT_TRUE(fs::path(file).is_absolute());
    EXPECT_TRUE(fs::equivalent(file, root() + "/Loose"));
    EXPECT_EQ(console_lines.back(), "[ INFO ] Load a pack to install \"" + file + "\" into it.");
    EXPECT_FALSE(window_exists(opened_title));

    selection.pack_name = "P";
    frame();
    frame();
    ASSERT_TRUE(window_exists(opened_title));
    ASSERT_TRUE(click("Install##opened files"));
    finish();
    EXPECT_FALSE(window_exists(opened_title));
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
    EXPECT_NE(console_lines.back().find("Installed Loose into P"), std::string::npos);
}

TEST_F(OpenedFilesUi, cancel_lets_them_go_with_a_line)
{
    selection.pack_name = "P";
    frame();
    frame();
    const std::string file = opened_files.files.at(0);
    ASSERT_TRUE(click("Cancel##opened files"));
    EXPECT_FALSE(window_exists(opened_title));
    EXPECT_TRUE(opened_files.files.empty());
    EXPECT_EQ(console_lines.back(), "[ INFO ] Not installed: \"" + file + "\".");
    EXPECT_FALSE(fs::exists(mod_set_folder("G", "P") + "Loose"));
}

// Files a later start of the program handed over join those waiting, each
// once, and wait for a pack as the start's own do.
TEST_F(OpenedFilesUi, handed_over_files_join_the_waiting_ones_once)
{
    const std::string waiting = opened_files.files.at(0);
    const std::string other = root() + "/Other";
    take_handed_over_files({other, waiting});
    EXPECT_EQ(opened_files.files, (std::vector<std::string>{waiting, other}));
    ASSERT_GE(console_lines.size(), 2u);
    EXPECT_EQ(console_lines[console_lines.size() - 2],
              "[ INFO ] Another start of the program opened \"" + path_for_line(other) + "\" and \"" +
                  path_for_line(waiting) + "\".");
    EXPECT_EQ(console_lines.back(),
              "[ INFO ] Load a pack to install \"" + path_for_line(waiting) + "\" and \"" + path_for_line(other) +
                  "\" into it.");
    frame();
    EXPECT_FALSE(window_exists(opened_title));
}

// With a pack loaded the offer shows the handed-over files at once, and
// installs them into it.
TEST_F(OpenedFilesUi, handed_over_files_are_offered_at_once_with_a_pack)
{
    opened_files.files.clear();
    selection.pack_name = "P";
    frame();
    const std::string file = root() + "/Loose";
    take_handed_over_files({file});
    EXPECT_EQ(console_lines.back(), "[ INFO ] Another start of the program opened \"" + path_for_line(file) + "\".");
    frame();
    frame();
    ASSERT_TRUE(window_exists(opened_title));
    ASSERT_TRUE(click("Install##opened files"));
    finish();
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
}

// Names with line breaks and terminal escapes, in an archive's entries and in
// the archive's own name, once printed forged lines through every way a mod
// comes in.
enum class WayIn { window, drop, opened };

class ForgedNames : public InstallDropUi, public ::testing::WithParamInterface<WayIn> {};

TEST_P(ForgedNames, print_one_line_each)
{
    const std::string forged = root() + "/Forged.tar";
    write_test_archive(forged, "tar", {file_entry("Data/a.txt", "a"),
                                       TestEntry{TestEntry::symlink, "Data/" + forging_name(), "a.txt"},
                                       TestEntry{TestEntry::fifo, forging_name(), ""}});
    std::vector<std::string> sources = {forged};
#ifndef _WIN32
    // Windows allows no control characters in a file's name.
    const std::string named = root() + "/" + forging_name() + ".tar";
    fs::copy_file(forged, named);
    sources.push_back(named);
#endif
    console_lines.clear();
    testing::internal::CaptureStdout();
    if (GetParam() == WayIn::drop) {
        const ImVec2 point = point_on("Pack Mods");
        ASSERT_TRUE(drop_files_at(sources, point.x, point.y));
        finish();
    } else if (GetParam() == WayIn::opened) {
        wait_with_opened_files(sources);
        frame();
        frame();
        ASSERT_TRUE(click("Install##opened files"));
        finish();
    } else {
        for (const std::string& source : sources) {
            ASSERT_TRUE(open_menu("Manage"));
            ASSERT_TRUE(click("Install Mod..."));
            std::fill(std::begin(install_window.path), std::end(install_window.path), '\0');
            source.copy(install_window.path, sizeof install_window.path - 1);
            frame();
            ASSERT_TRUE(click("Install"));
            finish();
            remove_path(mod_set_folder("G", "P") + "Forged", true);
        }
    }
    for (int i = 0; i < 3; ++i)
        frame();
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_GE(console_lines.size(), sources.size());
    expect_one_line_each(console_lines);
    expect_no_forged_output(written);
    expect_one_line_each(texts("Console"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ForgedNames, ::testing::Values(WayIn::window, WayIn::drop, WayIn::opened),
                         [](const ::testing::TestParamInfo<WayIn>& info) {
                             return std::string(info.param == WayIn::window ? "InstallModWindow"
                                                : info.param == WayIn::drop ? "Drop"
                                                                            : "OpenedFiles");
                         });

}  // namespace
