// What installs leave when they are killed: the next start removes their
// folders, but never the folder of an install still running.
#include <gtest/gtest.h>

#include <filesystem>

#include "log/log.h"
#include "storage/install_folders.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

using UnfinishedInstalls = TempDataDir;

TEST_F(UnfinishedInstalls, a_killed_installs_folder_goes_and_a_running_ones_stays)
{
    // A kill leaves the folder and its lock file, the lock released.
    const std::string killed = installs_directory() + "0123456789abcdef";
    fs::create_directories(killed + "/Mod/Data");
    write_text_file(killed + "/Mod/Data/part.txt", "half");
    write_text_file(killed + ".lock", "");
    // A lock file alone (a kill between the lock and the folder).
    write_text_file(installs_directory() + "fedcba9876543210.lock", "");

    InstallFolder running;
    std::string error;
    ASSERT_TRUE(open_install_folder(running, error)) << error;
    write_text_file(running.path + "/extracting.txt", "busy");

    remove_install_leftovers();

    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killed + ".lock"));
    EXPECT_FALSE(fs::exists(installs_directory() + "fedcba9876543210.lock"));
    EXPECT_EQ(read_text_file(running.path + "/extracting.txt"), "busy");
    ASSERT_FALSE(console_lines.empty());
    EXPECT_NE(console_lines.back().find("Removed 1 unfinished install folder."), std::string::npos);

    const std::string running_path = running.path;
    close_install_folder(running);
    EXPECT_FALSE(fs::exists(running_path));
    EXPECT_TRUE(fs::is_empty(installs_directory()));
}
