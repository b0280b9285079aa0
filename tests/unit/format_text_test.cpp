/*
 * Checks that format_text, a printf-style formatter returning std::string, fills the standard
 * conversions, gives empty text for empty output, returns results of any length, and passes
 * non-ASCII bytes and argument percent signs through unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/format_text.h"

namespace {

TEST(FormatText, FillsTheStandardConversions)
{
    EXPECT_EQ(format_text("mods\\%s\\config.ini", "Game"), "mods\\Game\\config.ini");
    EXPECT_EQ(format_text("%s-%i", "a", -12), "a--12");
    // %x gives lowercase hex (255 becomes ff), %5s pads "ab" to three spaces plus ab, and %%
    // yields one percent sign.
    EXPECT_EQ(format_text("%d|%u|%x|%c|%.2f|%5s|%%", 7, 8u, 255, 'z', 1.5, "ab"), "7|8|ff|z|1.50|   ab|%");
    EXPECT_EQ(format_text("--exe \"%s\" --cwd \"%s\"", "C:\\g.exe", "C:"), "--exe \"C:\\g.exe\" --cwd \"C:\"");
}

TEST(FormatText, GivesEmptyTextForEmptyResults)
{
    EXPECT_EQ(format_text("%s", ""), "");
    EXPECT_EQ(format_text("%s", "") + "x", "x");
}

// Messages carry user paths of any length; nothing may be cut off.
TEST(FormatText, ReturnsTheWholeResultHoweverLong)
{
    const std::string long_name(100000, 'n');
    const std::string result = format_text("Game %s loaded!", long_name.c_str());

    // The 13 extra characters are "Game " (5) plus " loaded!" (8).
    EXPECT_EQ(result.size(), long_name.size() + 13);
    EXPECT_EQ(result, "Game " + long_name + " loaded!");
}

TEST(FormatText, KeepsBytesOutsideAsciiAndArgumentPercents)
{
    // A percent sign inside an argument is copied as text and is not read as a conversion.
    EXPECT_EQ(format_text("%s", "caf\xc3\xa9 100%"), "caf\xc3\xa9 100%");
}

}  // namespace
