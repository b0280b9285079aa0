// The Install Mod window's actions: the install runs off the frame thread,
// its lines reach the console on it, and a Cancel or a reset leaves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/background_work.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "mods/load_order.h"
#include "log/log.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "support/test_archives.h"

namespace fs = std::filesystem;

namespace {

class InstallWindowTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        // The game folder, the "Main" set and the "_global" set are made before the game file is
        // written, so the selection below names a game and a pack that both exist on disk.
        fs::create_directories(root() + "/game/Data");
        fs::create_directories(mod_set_folder("Game", "Main"));
        fs::create_directories(mod_set_folder("Game", "_global"));
        write_text_file(game_file_path("Game"), game_file_text(root() + "/game/g.exe", root() + "/game"));
        selection.game_name = "Game";
        selection.pack_name = "Main";
        archive = root() + "/Tex.tar.gz";
        // One entry of 3,000,000 bytes: the success line in the first test expects "1 file, 3.0
        // MB" from exactly this archive.
        write_test_archive(archive, "tar.gz", {file_entry("Data/a.bin", std::string(3000000, 'a'))});
        open_install_window();
        // std::string::copy copies at most one less than the buffer's size and writes no
        // terminating null itself.
        archive.copy(install_window.path, sizeof install_window.path - 1);
    }

    void TearDown() override
    {
        // Background work is stopped before the posted tasks are run, so nothing the install posts
        // arrives after the last drain and before the temporary folder is removed.
        stop_background_work();
        run_posted_to_frame_thread();
        TempDataDir::TearDown();
    }

    // Runs the frame thread's share until the install ends.
    void finish()
    {
        // At most 1000 rounds of at least 5 ms, about five seconds; each round runs what the
        // install posted for the frame thread, which is how its console lines arrive.
        for (int i = 0; i < 1000 && install_window.running; ++i) {
            run_posted_to_frame_thread();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(install_window.running);
    }

    bool staging_empty() const
    {
        // A missing installs folder counts as empty, as does one that exists with nothing in it.
        return !fs::exists(installs_directory()) || fs::is_empty(installs_directory());
    }

    std::string archive;
};

TEST_F(InstallWindowTest, installs_off_the_frame_thread_and_logs_on_it)
{
    // The Load Order window is opened before the install, so the check at the end shows it picked
    // up the new mod without being reopened.
    open_load_order_window();
    ASSERT_TRUE(start_install_from_window());
    EXPECT_TRUE(install_window.running);
    finish();
    EXPECT_TRUE(fs::exists(mod_set_folder("Game", "Main") + "Tex/Data/a.bin"));
    ASSERT_FALSE(console_lines.empty());
    EXPECT_NE(console_lines.back().find("Installed Tex into Main (1 file, 3.0 MB)"), std::string::npos);
    EXPECT_TRUE(staging_empty());
    // The open Load Order window lists the new mod.
    bool listed = false;
    for (const SetEntry& entry : load_order_set(ModScope::pack).entries)
        listed = listed || entry.name == "Tex";
    EXPECT_TRUE(listed);
}

TEST_F(InstallWindowTest, cancel_and_reset_leave_no_mod_and_no_staging_folder)
{
    ASSERT_TRUE(start_install_from_window());
    cancel_install_from_window();
    finish();
    EXPECT_FALSE(fs::exists(mod_set_folder("Game", "Main") + "Tex"));
    EXPECT_TRUE(staging_empty());

    // The second start is ended by a reset instead of a Cancel, then drained in the same order as
    // TearDown.
    ASSERT_TRUE(start_install_from_window());
    reset_program_state();
    stop_background_work();
    run_posted_to_frame_thread();
    EXPECT_FALSE(fs::exists(mod_set_folder("Game", "Main") + "Tex"));
    EXPECT_TRUE(staging_empty());
}

TEST_F(InstallWindowTest, a_pack_that_is_gone_is_a_line_and_nothing_starts)
{
    // The game exists but its pack does not, so the start is refused with a console line and
    // nothing runs.
    selection.pack_name = "Gone";
    EXPECT_FALSE(start_install_from_window());
    EXPECT_FALSE(install_window.running);
    EXPECT_NE(console_lines.back().find("no pack \"Gone\""), std::string::npos);
}

}  // namespace
