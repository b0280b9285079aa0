// `tallowick --install ...`: its exit statuses and the lines it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install_command.h"
#include "log/log.h"
#include "storage/paths.h"
#include "support/printed_lines.h"
#include "support/temp_data_dir.h"
#include "support/test_archives.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a game "Game" with an existing pack "Main", plus four archives in the temp root,
// one for each outcome the command can meet.
class InstallCommandTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        fs::create_directories(root() + "/game/Data");
        fs::create_directories(mod_set_folder("Game", "Main"));
        // Registers "Game" with its executable at g.exe under root/game and its folder at
        // root/game; only root/game/Data is created, and g.exe is never written.
        write_text_file(game_file_path("Game"), game_file_text(root() + "/game/g.exe", root() + "/game"));
        good = root() + "/Good.zip";
        // A single one-byte file, which is why the lines checked later read "(1 file, 1 byte)".
        write_test_archive(good, "zip", {file_entry("Data/a.txt", "a")});
        other = root() + "/Other.tar.xz";
        write_test_archive(other, "tar.xz", {file_entry("Data/b.txt", "b")});
        damaged = root() + "/Damaged.tar.gz";
        write_test_archive(damaged, "tar.gz", {file_entry("Data/c.txt", std::string(100000, 'c'))});
        // The 100000 bytes of 'c' compress to a stream that is then cut to half its size, so it
        // ends partway through and reading fails while the archive is being read.
        fs::resize_file(damaged, fs::file_size(damaged) / 2);
        hostile = root() + "/Hostile.tar";
        // The entry's path climbs out of its folder with "../"; exit_statuses checks that no
        // up.txt appears in the root.
        write_test_archive(hostile, "tar", {file_entry("../up.txt", "u")});
    }

    // A substring match against every captured console line, so a test can check a line's fixed
    // start without its variable tail.
    bool printed(const std::string& part) const
    {
        for (const std::string& line : console_lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string good, other, damaged, hostile;
};

TEST_F(InstallCommandTest, exit_statuses)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // The first seven rows are malformed argument lists and all give 64: no archive, a different
    // command, neither --pack nor --global, both at once, --pack with no value, --global twice,
    // and an unknown flag. An unknown game or pack, the hostile entry and a missing file give 65;
    // the truncated archive gives 74.
    const Case cases[] = {
        {{"--install"}, 64},
        {{"--open", good}, 64},
        {{"--install", good, "--game", "Game"}, 64},
        {{"--install", good, "--game", "Game", "--pack", "Main", "--global"}, 64},
        {{"--install", good, "--game", "Game", "--pack"}, 64},
        {{"--install", good, "--game", "Game", "--global", "--global"}, 64},
        {{"--install", good, "--game", "Game", "--pack", "Main", "--verbose"}, 64},
        {{"--install", good, "--game", "Nope", "--pack", "Main"}, 65},
        {{"--install", good, "--game", "Game", "--pack", "Nope"}, 65},
        {{"--install", hostile, "--game", "Game", "--pack", "Main"}, 65},
        {{"--install", damaged, "--game", "Game", "--pack", "Main"}, 74},
        {{"--install", root() + "/missing.zip", "--game", "Game", "--pack", "Main"}, 65},
    };
    for (const Case& test : cases) {
        std::string text;
        for (const std::string& argument : test.arguments)
            text += argument + " ";
        // The argument list is streamed as the failure message, so a failing row names itself.
        EXPECT_EQ(run_install_command(test.arguments), test.status) << text;
    }
    // The only rows pairing Good with Main end in 64, so a refused argument list must leave
    // nothing installed.
    EXPECT_FALSE(fs::exists(mod_set_folder("Game", "Main") + "Good"));
    EXPECT_FALSE(fs::exists(root() + "/up.txt"));
}

TEST_F(InstallCommandTest, every_file_is_tried_and_the_first_failure_decides)
{
    // The damaged archive fails first (74), and the hostile one fails after it. The status is the
    // first failure's, and Other, which comes after both, is still installed.
    EXPECT_EQ(run_install_command({"--install", good, damaged, hostile, other, "--game", "Game", "--pack", "Main"}), 74);
    EXPECT_TRUE(printed("[ INFO ] Installed Good into Main (1 file, 1 byte)"));
    EXPECT_TRUE(printed("[ INFO ] Installed Other into Main (1 file, 1 byte)"));
    EXPECT_TRUE(printed("Hostile.tar"));
    EXPECT_TRUE(fs::exists(mod_set_folder("Game", "Main") + "Other/Data/b.txt"));
}

TEST_F(InstallCommandTest, global_and_replace)
{
    // The first global install succeeds. Repeating it gives 65 because Good is already in _global.
    // With --replace it succeeds again.
    EXPECT_EQ(run_install_command({"--install", good, "--game", "Game", "--global"}), 0);
    EXPECT_TRUE(fs::exists(mod_set_folder("Game", "_global") + "Good/Data/a.txt"));
    EXPECT_EQ(run_install_command({"--install", good, "--game", "Game", "--global"}), 65);
    EXPECT_EQ(run_install_command({"--install", good, "--game", "Game", "--global", "--replace"}), 0);
}

// Without --replace a new version installs beside the old one, with a line
// that says so; --replace updates it.
TEST_F(InstallCommandTest, replace_updates_another_version_of_the_mod)
{
    const std::string older = root() + "/Sky-1.zip";
    const std::string newer = root() + "/Sky-2.zip";
    write_test_archive(older, "zip", {file_entry("Data/sky.txt", "1")});
    write_test_archive(newer, "zip", {file_entry("Data/sky.txt", "2")});
    EXPECT_EQ(run_install_command({"--install", older, "--game", "Game", "--pack", "Main"}), 0);
    EXPECT_EQ(run_install_command({"--install", newer, "--game", "Game", "--pack", "Main"}), 0);
    EXPECT_TRUE(printed("[ WARNING ] Sky-1 stays installed beside Sky-2: an update (--replace on the command line) "
                        "would have taken its place."));
    EXPECT_TRUE(fs::exists(mod_set_folder("Game", "Main") + "Sky-1"));

    // Sky-2 is removed so that Sky-1 is the only other version when the --replace install runs.
    fs::remove_all(mod_set_folder("Game", "Main") + "Sky-2");
    EXPECT_EQ(run_install_command({"--install", newer, "--game", "Game", "--pack", "Main", "--replace"}), 0);
    // Matched only up to "went to"; the rest of the line names a place this test does not pin
    // down.
    EXPECT_TRUE(printed("[ INFO ] Updated Sky-1 to Sky-2 in Main (1 file, 1 byte): the old one went to"));
    EXPECT_FALSE(fs::exists(mod_set_folder("Game", "Main") + "Sky-1"));
    // Content "2" shows that the new archive's file took the old one's place.
    EXPECT_EQ(read_text_file(mod_set_folder("Game", "Main") + "Sky-2/Data/sky.txt"), "2");
}

// Names with line breaks and terminal escapes, from an archive's entries and
// from the command line, once printed forged lines and set the terminal.
TEST_F(InstallCommandTest, names_from_archives_and_arguments_print_one_line_each)
{
    const std::string forged = root() + "/Forged.tar";
    // The same forging_name() text is used as a symlink name, as a fifo name, and below as the
    // archive name, pack, game and a stray argument.
    write_test_archive(forged, "tar", {file_entry("Data/a.txt", "a"),
                                       TestEntry{TestEntry::symlink, "Data/" + forging_name(), "a.txt"},
                                       TestEntry{TestEntry::fifo, forging_name(), ""}});
    const std::vector<std::vector<std::string>> commands = {
        {"--install", forged, "--game", "Game", "--pack", "Main"},
        {"--install", root() + "/" + forging_name() + ".zip", "--game", "Game", "--pack", "Main"},
        {"--install", good, "--game", "Game", "--pack", forging_name()},
        {"--install", good, "--game", forging_name(), "--global"},
        {"--install", good, "--game", "Game", forging_name()},
    };
    for (const auto& command : commands) {
        // Cleared for each command, so expect_one_line_each sees only this run's lines.
        console_lines.clear();
        // Stdout is captured as well, because console_lines holds lines as logged, while
        // expect_no_forged_output must see the bytes actually written.
        testing::internal::CaptureStdout();
        run_install_command(command);
        const std::string written = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(console_lines.empty());
        expect_one_line_each(console_lines);
        expect_no_forged_output(written);
        // The written text must hold a backslash and an n right before "[ INFO ] Installed Fake",
        // so that text stays inside the line that printed the name.
        EXPECT_NE(written.find("\\n[ INFO ] Installed Fake"), std::string::npos) << written;
    }
}

TEST_F(InstallCommandTest, an_install_folder_that_cannot_be_made_is_73)
{
    // A file where the installs folder belongs.
    std::string folder = installs_directory();
    // installs_directory() ends in a separator; dropping it gives the folder's own path, and a
    // plain file written there keeps the folder from being created.
    folder.pop_back();
    write_text_file(folder, "in the way");
    EXPECT_EQ(run_install_command({"--install", good, "--game", "Game", "--pack", "Main"}), 73);
}

}  // namespace
