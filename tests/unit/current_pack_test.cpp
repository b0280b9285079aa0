/*
 * Tests the file that records a game's current pack at current_pack_path. The fixture makes the
 * game Demo and settings that name it as the default game, and record writes raw bytes to that
 * file. Start-up cases run load_settings and compare selection and console_lines. Later tests
 * check that pick_pack and finish_new_pack rewrite the record while the settings file stays the
 * same, that load_picked_game brings no pack, and that a failed write is logged while the pack
 * stays chosen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "games/game_loading.h"
#include "games/packs.h"
#include "games/registered_games.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/current_pack.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace fs = std::filesystem;

namespace {

// The game Demo with the packs Night and Day; the settings name it the
// default game unless a test says otherwise.
class CurrentPack : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        make_game_folder("Demo", {"_global", "Night", "Day"}, game_file_text("d.exe", "d"));
        write_text_file(settings_path, settings_text_with_default("Demo"));
    }

    // The bytes are written exactly as given, so cases can test a missing line break, "\r\n", an
    // empty file or more than one line.
    void record(const std::string& bytes)
    {
        fs::create_directories(fs::path(current_pack_path("Demo")).parent_path());
        write_text_file(current_pack_path("Demo"), bytes);
    }
};

// What the current pack file holds at start-up, and what start-up makes of it.
struct StartUpCase {
    // An empty pack means no pack is chosen after start-up.
    const char* label;
    const char* recorded;  // nullptr: no file
    const char* pack;      // the pack chosen after start-up
    const char* line;      // the line after the game's, nullptr for none
};

// Combining the fixture with the parameter interface gives each case the fixture's SetUp.
class CurrentPackAtStartUp : public CurrentPack, public ::testing::WithParamInterface<StartUpCase> {};

}  // namespace

TEST_P(CurrentPackAtStartUp, IsLoadedWithTheGameOrSaysWhyNot)
{
    if (GetParam().recorded != nullptr)
        record(GetParam().recorded);

    load_settings();

    EXPECT_EQ(selection.game_name, "Demo");
    EXPECT_EQ(selection.pack_name, GetParam().pack);
    // The game line always comes first. It counts 2 packs for the three folders made, so _global
    // is not counted.
    std::vector<std::string> expected{"[ INFO ] Default game Demo (2 packs) loaded!"};
    if (GetParam().line != nullptr)
        expected.push_back(GetParam().line);
    EXPECT_EQ(console_lines, expected);
}

// A trailing "\n" or "\r\n" is dropped from the name. A recorded "_global" is refused with the
// same line as a pack that no longer exists.
INSTANTIATE_TEST_SUITE_P(
    Packs, CurrentPackAtStartUp,
    ::testing::Values(
        StartUpCase{"NothingRecorded", nullptr, "", nullptr},
        StartUpCase{"RecordedPack", "Day\n", "Day", "[ INFO ] Pack Day loaded!"},
        StartUpCase{"WrittenByHandWithoutLineBreak", "Night", "Night", "[ INFO ] Pack Night loaded!"},
        StartUpCase{"WrittenOnWindows", "Night\r\n", "Night", "[ INFO ] Pack Night loaded!"},
        StartUpCase{"EmptyFile", "", "", nullptr},
        StartUpCase{"PackDeletedSince", "Gone\n", "",
                    "[ ERROR ] No pack loaded for Demo: its current pack Gone no longer exists."},
        StartUpCase{"TheGlobalSet", "_global\n", "",
                    "[ ERROR ] No pack loaded for Demo: its current pack _global no longer exists."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CurrentPack, ADamagedFileIsALineAndNoPack)
{
    // Two lines are refused as a whole: neither Night nor Day is chosen.
    record("Night\nDay\n");
    load_settings();
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_EQ(console_lines.back(),
              "[ ERROR ] No pack loaded for Demo: \"" + current_pack_path("Demo") + "\" holds more than one line.");

    console_lines.clear();
    fs::remove(current_pack_path("Demo"));
    // A folder at the record's path is reported as not a regular file.
    fs::create_directory(current_pack_path("Demo"));
    load_settings();
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_EQ(console_lines.back(),
              "[ ERROR ] No pack loaded for Demo: \"" + current_pack_path("Demo") + "\" is not a regular file.");
}

TEST_F(CurrentPack, EveryPackLoadedOrCreatedIsRecordedAndTheSettingsFileIsNotWritten)
{
    load_settings();
    // Snapshot of the settings file, compared after the three picks below.
    const std::string settings_before = read_text_file(settings_path);

    pick_pack("Night");
    EXPECT_EQ(read_text_file(current_pack_path("Demo")), "Night\n");
    pick_pack("Day");
    EXPECT_EQ(read_text_file(current_pack_path("Demo")), "Day\n");
    std::strcpy(new_pack_name, "Dusk");
    ASSERT_TRUE(finish_new_pack());
    EXPECT_EQ(read_text_file(current_pack_path("Demo")), "Dusk\n");

    EXPECT_EQ(read_text_file(settings_path), settings_before);
    std::string pack, error;
    // Reading back gives "Dusk" without the line break that was written.
    EXPECT_EQ(read_current_pack("Demo", pack, error), CurrentPackRead::read);
    EXPECT_EQ(pack, "Dusk");
}

TEST_F(CurrentPack, AGamePickedFromTheFileMenuComesWithoutAPack)
{
    record("Day\n");
    // Other also has a Day pack, and the record for Demo names Day.
    make_game_folder("Other", {"_global", "Day"}, game_file_text("o.exe", "o"));
    load_settings();
    ASSERT_EQ(selection.pack_name, "Day");

    // Picking the game from the File menu clears the pack that start-up chose.
    ASSERT_TRUE(load_picked_game("Demo"));

    EXPECT_EQ(selection.pack_name, "");
    EXPECT_EQ(console_lines.back(), "[ INFO ] Demo (2 packs) loaded!");
}

TEST_F(CurrentPack, ARecordThatCannotBeWrittenIsALineAndThePackStaysChosen)
{
    load_settings();
    // A file where the records' folder should be.
    write_text_file(data() + "current-packs", "in the way");

    pick_pack("Night");

    EXPECT_EQ(selection.pack_name, "Night");
    // The three lines are the game line, the pack line and the error. The pack stays chosen
    // despite the error.
    ASSERT_EQ(console_lines.size(), 3u);
    EXPECT_EQ(console_lines[1], "[ INFO ] Pack Night loaded!");
    EXPECT_EQ(console_lines[2].rfind("[ ERROR ] Could not keep pack Night as the current pack of Demo: ", 0), 0u)
        << console_lines[2];
}
