// "Install Mod..." in the Manage menu and its window, in real headless
// frames: the install runs off the frame thread and shows its result.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/frame_thread.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "log/log.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

const char* const install_title = "Install Mod###install mod";

class InstallWindowUi : public UiHarness {
protected:
    void SetUp() override
    {
        UiHarness::SetUp();
        fs::create_directories(root() + "/game/Data");
        fs::create_directories(mod_set_folder("G", "P"));
        fs::create_directories(mod_set_folder("G", "_global"));
        write_text_file(game_file_path("G"), game_file_text(root() + "/game/g.exe", root() + "/game"));
        fs::create_directories(root() + "/Loose/Data");
        write_text_file(root() + "/Loose/Data/a.txt", "a");
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
        frame();
    }
};

TEST_F(InstallWindowUi, installs_the_chosen_folder_into_the_pack)
{
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Install Mod..."));
    ASSERT_TRUE(window_exists(install_title));
    const std::string source = root() + "/Loose";
    source.copy(install_window.path, sizeof install_window.path - 1);
    frame();
    ASSERT_TRUE(click("Install"));
    for (int i = 0; i < 2000 && install_window.running; ++i) {
        run_posted_to_frame_thread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frame();
    EXPECT_FALSE(install_window.running);
    EXPECT_EQ(read_text_file(mod_set_folder("G", "P") + "Loose/Data/a.txt"), "a");
    EXPECT_NE(console_lines.back().find("Installed Loose into P (1 file, 1 byte)"), std::string::npos);
}

}  // namespace
