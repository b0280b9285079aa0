#pragma once
// The game G with its pack P loaded (and its global mods), and a folder
// "Loose" holding Data/a.txt to install, for the headless tests of the ways
// a mod comes in (the Install Mod window, a drop, the files the program was
// started with).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/background_work.h"
#include "common/frame_thread.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "storage/paths.h"
#include "ui/ui_harness.h"
#include "unit/game_folders.h"

class InstallUi : public UiHarness {
protected:
    void SetUp() override
    {
        UiHarness::SetUp();
        namespace fs = std::filesystem;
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

    void TearDown() override
    {
        stop_background_work();
        run_posted_to_frame_thread();
        UiHarness::TearDown();
    }

    // Runs the frame thread's share until the install ends, then a frame.
    void finish()
    {
        for (int i = 0; i < 2000 && install_window.running; ++i) {
            run_posted_to_frame_thread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        frame();
        ASSERT_FALSE(install_window.running);
    }
};
