/*
 * Tests load_settings, which reads the settings file in the data directory, puts back the default
 * file when the one it finds is stale, loads the default game into selection, sets
 * background_color and builds game_list from the mods folder. Each problem ends up as a line in
 * console_lines, and the cases check both that line and the file left behind. A file that cannot
 * be read is left as it is while the defaults apply. write_default_game rewrites only the
 * default_game value and needs an existing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/shell_values.h"
#include "games/selection.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "games/registered_games.h"
#include "storage/settings.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace {

// Compares the four components field by field.
bool same_colour(const Color& a, const Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The background components and alpha of the default file. A colour that fails to load leaves all
// four of these.
const Color default_colour{30, 30, 30, 255};

// A data directory as start-up leaves it: the mods folder exists.
class SettingsLoad : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        // Tests that need no mods folder remove it again themselves.
        std::filesystem::create_directories(mods_folder());
    }
};

}  // namespace

TEST_F(SettingsLoad, FirstStartWritesTheDefaultFileAndLoadsNothing)
{
    load_settings();

    // With no file present, the defaults are written, and nothing is loaded or logged.
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
    EXPECT_TRUE(same_colour(background_color, default_colour));
    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_TRUE(game_list.empty());
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(SettingsLoad, SecondStartKeepsTheFileAsItIs)
{
    load_settings();
    load_settings();

    // A second load finds the file current and leaves it byte for byte.
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
    EXPECT_TRUE(console_lines.empty());
}

// A settings file that must be replaced by the defaults; its default game,
// which exists, must not be loaded.
struct StaleSettingsCase {
    const char* label;
    const char* text;
};

class StaleSettingsAreReplaced : public SettingsLoad, public ::testing::WithParamInterface<StaleSettingsCase> {};

TEST_P(StaleSettingsAreReplaced, ByTheDefaultFile)
{
    make_game_folder("Demo");
    write_text_file(settings_path, GetParam().text);

    load_settings();

    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
    // Demo exists, yet it is not loaded from a stale file; the list of games is still built.
    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_TRUE(console_lines.empty());
    EXPECT_EQ(game_list, std::vector<std::string>{"Demo"});
}

// The version check is case-sensitive, so "V0.4.0-ALPHA" is stale while "v0.4.0-alpha" is current.
// DEFAULT_GAME in capitals does not count as the key.
INSTANTIATE_TEST_SUITE_P(
    Settings, StaleSettingsAreReplaced,
    ::testing::Values(
        StaleSettingsCase{"OlderVersion", "[core]\ndefault_game = \"Demo\"\nversion = \"v0.3.9\"\n"},
        StaleSettingsCase{"VersionInOtherCase", "[core]\ndefault_game = \"Demo\"\nversion = \"V0.4.0-ALPHA\"\n"},
        StaleSettingsCase{"NoVersion", "[core]\ndefault_game = \"Demo\"\n"},
        StaleSettingsCase{"DefaultGameKeyInUpperCase",
                          "[core]\nDEFAULT_GAME = \"Demo\"\nversion = \"v0.4.0-alpha\"\n"},
        StaleSettingsCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsLoad, DefaultGameTextAnywhereCountsAsPresent)
{
    // The check looks for the text, not the key: this file is current.
    const std::string text = "[core]\nversion = \"v0.4.0-alpha\"\n\n[default_game]\nk = \"v\"\n";
    write_text_file(settings_path, text);

    load_settings();

    // Because "[default_game]" contains the text, the file is kept as written.
    EXPECT_EQ(read_text_file(settings_path), text);
}

TEST_F(SettingsLoad, SingleSpaceLoadsNoGame)
{
    make_game_folder("Demo");
    // A single space means no default game, silently.
    write_text_file(settings_path, settings_text_with_default(" "));

    load_settings();

    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(SettingsLoad, DefaultGameIsLoadedBeforeTheListIsBuilt)
{
    make_game_folder("Demo", {"_global", "P1"}, game_file_text("C:/d.exe", "C:/"));
    write_text_file(settings_path, settings_text_with_default("Demo"));

    load_settings();

    EXPECT_EQ(selection.game_name, "Demo");
    EXPECT_EQ(selection.game_path, "C:/d.exe");
    EXPECT_EQ(selection.cwd, "C:/");
    // The game has two packs, but the count is 1 because "_global" is not counted.
    EXPECT_EQ(console_lines, std::vector<std::string>{"[ INFO ] Default game Demo (1 packs) loaded!"});
    EXPECT_EQ(game_list, std::vector<std::string>{"Demo"});
}

TEST_F(SettingsLoad, TwoSpacesArePassedOnAsAName)
{
    write_text_file(settings_path, settings_text_with_default("  "));

    load_settings();

    // Not a usable folder name: refused, and the setting is reset.
    ASSERT_EQ(console_lines.size(), 1u);
    // The name is two spaces, set between the spaces around it, so the line shows four spaces in a
    // row.
    EXPECT_NE(console_lines[0].find("[ ERROR ] Default game    not loaded!"), std::string::npos);
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
}

TEST_F(SettingsLoad, MissingDefaultGameIsReportedAndReset)
{
    write_text_file(settings_path, settings_text_with_default("Gone"));

    load_settings();

    EXPECT_EQ(console_lines, std::vector<std::string>{
                                 "[ ERROR ] Default game Gone not loaded! Unable to find path. Resetting default game."});
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());

    console_lines.clear();
    // The reset file names no game, so the second load logs nothing.
    load_settings();
    EXPECT_TRUE(console_lines.empty());
}

// One colour value and the background colour it gives, or an error.
struct ColourCase {
    const char* label;
    const char* red;
    Color expected;
    bool error;
};

class BackgroundColour : public SettingsLoad, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(BackgroundColour, IsConvertedLikeStoi)
{
    std::string text = default_settings_text();
    // The 19 characters replaced are `background_r = "30"`: 12 for the key, 3 for " = ", 4 for the
    // quoted value.
    text.replace(text.find("background_r = \"30\""), 19, std::string("background_r = \"") + GetParam().red + "\"");
    write_text_file(settings_path, text);
    // A game folder shows that a bad colour value does not stop the list of games from being
    // built.
    make_game_folder("Demo");

    load_settings();

    EXPECT_TRUE(same_colour(background_color, GetParam().expected))
        << background_color.red << "," << background_color.green << "," << background_color.blue << ","
        << background_color.alpha;
    if (GetParam().error) {
        ASSERT_EQ(console_lines.size(), 1u);
        EXPECT_NE(console_lines[0].find("[ ERROR ]"), std::string::npos);
        EXPECT_NE(console_lines[0].find("background_r"), std::string::npos);
        // The error line names both the key and the value it could not read.
        EXPECT_NE(console_lines[0].find(GetParam().red), std::string::npos);
    } else {
        EXPECT_TRUE(console_lines.empty());
    }
    EXPECT_EQ(game_list, std::vector<std::string>{"Demo"});
}

// Leading blanks and a sign are accepted and trailing letters are ignored. Values outside 0 to 255
// are kept as they are. No digits, or a value outside int's range, gives an error, and all four
// components stay at the defaults. The smallest value is written as -2147483647 - 1 because
// 2147483648 alone is not an int literal.
INSTANTIATE_TEST_SUITE_P(
    Settings, BackgroundColour,
    ::testing::Values(ColourCase{"AboveByteRange", "300", {300, 30, 30, 255}, false},
                      ColourCase{"Negative", "-1", {-1, 30, 30, 255}, false},
                      ColourCase{"TrailingLetters", "12px", {12, 30, 30, 255}, false},
                      ColourCase{"LeadingBlankAndSign", " \t+42", {42, 30, 30, 255}, false},
                      ColourCase{"Largest", "2147483647", {2147483647, 30, 30, 255}, false},
                      ColourCase{"Smallest", "-2147483648", {-2147483647 - 1, 30, 30, 255}, false},
                      ColourCase{"NoDigits", "red", default_colour, true},
                      ColourCase{"SignOnly", "-", default_colour, true},
                      ColourCase{"TooLarge", "2147483648", default_colour, true},
                      ColourCase{"TooSmall", "-2147483649", default_colour, true},
                      ColourCase{"FarTooLarge", "99999999999999999999999", default_colour, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsLoad, MissingColourKeyKeepsEveryComponent)
{
    std::string text = default_settings_text();
    text.replace(text.find("background_r = \"30\""), 19, "background_r = \"1\"");
    text.erase(text.find("background_g"), std::string("background_g = \"30\"\n").size());
    write_text_file(settings_path, text);
    make_game_folder("Demo");

    load_settings();

    // Even though red was set to 1, the missing green key leaves every component at its default.
    EXPECT_TRUE(same_colour(background_color, default_colour));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find("background_g"), std::string::npos);
    EXPECT_EQ(game_list, std::vector<std::string>{"Demo"});
}

TEST_F(SettingsLoad, GamesAreListedInByteOrder)
{
    // Capitals before small letters, whatever the letter: "C" comes first.
    // (No two names differ in case only: Windows would take them as one.)
    for (const char* name : {"b", "C", "a1", "a", "ab", "\xC3\xA9"})
        make_game_folder(name);
    make_game_folder("NoGameFile", {}, "");

    load_settings();

    // Under byte order capitals come before small letters, "a" comes before "a1", and the last
    // name sorts after all of them. The folder without a game file is still listed.
    EXPECT_EQ(game_list, (std::vector<std::string>{"C", "NoGameFile", "a", "a1", "ab", "b", "\xC3\xA9"}));
}

TEST_F(SettingsLoad, UnreadableFileIsLeftAloneAndDefaultsApply)
{
    // A folder where the file should be: it exists but cannot be read as one.
    std::filesystem::create_directories(settings_path);
    make_game_folder("Demo");

    load_settings();

    // The folder in the file's place is neither removed nor overwritten.
    EXPECT_TRUE(std::filesystem::is_directory(settings_path));
    EXPECT_TRUE(same_colour(background_color, default_colour));
    ASSERT_FALSE(console_lines.empty());
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
    EXPECT_EQ(game_list, std::vector<std::string>{"Demo"});
}

TEST_F(SettingsLoad, MissingModsFolderLeavesAnEmptyListAndALogLine)
{
    // With no mods folder there is nothing to list, and one error line says so.
    std::filesystem::remove(mods_folder());

    load_settings();

    EXPECT_TRUE(game_list.empty());
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
}

TEST_F(SettingsLoad, WriteBackChangesOnlyTheDefaultGame)
{
    write_text_file(settings_path, "; hand edited\n[core]\nversion = v0.4.0-alpha\nextra = kept\n"
                                   "default_game = \" \"\n[colors]\nbackground_r = 1\n[mine]\nk = \"v\"\n");

    ASSERT_TRUE(write_default_game("Demo"));

    // The hand-written comment line is dropped, every value is quoted, and a blank line separates
    // the sections. Only default_game gets a new value; the other keys and the section [mine] are
    // kept.
    EXPECT_EQ(read_text_file(settings_path), "[core]\nversion = \"v0.4.0-alpha\"\nextra = \"kept\"\n"
                                             "default_game = \"Demo\"\n\n[colors]\nbackground_r = \"1\"\n\n"
                                             "[mine]\nk = \"v\"\n");
}

TEST_F(SettingsLoad, WriteBackWithoutASettingsFileWritesNothing)
{
    EXPECT_FALSE(write_default_game("Demo"));

    // Writing back never creates a missing file; it reports an error instead.
    EXPECT_FALSE(std::filesystem::exists(settings_path));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ]", 0), 0u);
}
