/*
 * Checks the reader and writer of Steam's key-value text. Each table case feeds one text to
 * parse_key_values: an accepted text must write back through key_values_text as the expected form
 * and read again to the same form, while a refused text must give the exact error and leave the
 * caller's vector as it was. The last test covers lookups on a parsed tree, by key in any letter
 * case and by the text of a leaf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/key_values.h"

namespace {

// A text as Steam writes it or as a damaged file holds it, and what it reads
// as: the pairs in the written form, or the reason it is refused.
struct KeyValuesCase {
    const char* label;
    const char* text;
    // The canonical form: each key and value quoted and separated by two tabs, each block on lines
    // of its own, indented with tabs.
    const char* read;    // key_values_text of the pairs; nullptr when refused
    // Every reason starts with the line where the reader stopped, counted from 1.
    const char* reason;  // the error when refused
};

class KeyValuesRead : public ::testing::TestWithParam<KeyValuesCase> {};

}  // namespace

TEST_P(KeyValuesRead, GivesThePairsOrTheReason)
{
    // The vector is seeded with one pair. In the "Empty" case the accepted result writes as "", so
    // a successful parse replaces what was there; a refused one must leave this pair alone.
    std::vector<KeyValue> pairs{KeyValue{"untouched", "yes", false, {}}};
    std::string error;
    const bool read = parse_key_values(GetParam().text, pairs, error);
    if (GetParam().read != nullptr) {
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(key_values_text(pairs), GetParam().read);
        // The written form reads back as the same pairs.
        std::vector<KeyValue> again;
        // Reading the written form again must give the same text, so what the writer produces is
        // always readable by the parser.
        ASSERT_TRUE(parse_key_values(key_values_text(pairs), again, error)) << error;
        EXPECT_EQ(key_values_text(again), GetParam().read);
    } else {
        EXPECT_FALSE(read);
        EXPECT_EQ(error, GetParam().reason);
        // A refused text leaves no partial pairs behind, only the seed.
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].key, "untouched");
    }
}

// In the Escapes case the unknown escape in "C:\Games" is kept as a backslash and written back
// doubled, while comments, conditions and CRLF line ends do not appear in the written form.
INSTANTIATE_TEST_SUITE_P(
    Steam, KeyValuesRead,
    ::testing::Values(
        KeyValuesCase{"Empty", "", "", nullptr},
        KeyValuesCase{"LibraryFolders",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
                      "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n}\n",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
                      "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n}\n",
                      nullptr},
        // Windows paths as Steam writes them, and an unknown escape kept.
        KeyValuesCase{"Escapes", "\"path\" \"D:\\\\Steam \\\"Library\\\"\" \"odd\" \"C:\\Games\"",
                      "\"path\"\t\t\"D:\\\\Steam \\\"Library\\\"\"\n\"odd\"\t\t\"C:\\\\Games\"\n", nullptr},
        KeyValuesCase{"BareWordsCommentsCrlf", "AppState // the game\r\n{\r\n appid 70 name \"Half-Life\"\r\n}\r\n",
                      "\"AppState\"\n{\n\t\"appid\"\t\t\"70\"\n\t\"name\"\t\t\"Half-Life\"\n}\n", nullptr},
        KeyValuesCase{"ConditionIgnored", "\"a\" \"1\" [$WIN32]\n\"b\" { } [$LINUX]",
                      "\"a\"\t\t\"1\"\n\"b\"\n{\n}\n", nullptr},
        KeyValuesCase{"EmptyValueAndLineInValue", "\"label\" \"\" \"note\" \"two\nlines\"",
                      "\"label\"\t\t\"\"\n\"note\"\t\t\"two\nlines\"\n", nullptr},
        KeyValuesCase{"CutInAQuote", "\"AppState\"\n{\n\"name\" \"Half", nullptr,
                      "line 3: a quoted text is not closed"},
        KeyValuesCase{"BlockNotClosed", "\"AppState\"\n{\n\"appid\" \"70\"\n", nullptr,
                      "line 4: the block \"AppState\" is not closed"},
        KeyValuesCase{"KeyWithoutValue", "\"AppState\"\n{\n\"appid\"\n}", nullptr,
                      "line 4: the key \"appid\" has no value"},
        KeyValuesCase{"CloseWithoutOpen", "\"a\" \"1\"\n}", nullptr,
                      "line 2: a block is closed that was never opened"},
        KeyValuesCase{"BlockWithoutKey", "{ \"a\" \"1\" }", nullptr, "line 1: a block has no key"},
        KeyValuesCase{"ConditionNotClosed", "\"a\" \"1\" [$WIN", nullptr, "line 1: a condition is not closed"},
        KeyValuesCase{"TooDeep",
                      "a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{"
                      "a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{a{",
                      nullptr, "line 1: blocks are nested too deep"}),
    [](const auto& info) { return std::string(info.param.label); });

// Lookup ignores letter case but needs the whole key ("AppStat" finds nothing), and key_value_text
// gives "" for a block and for a missing key alike, so "" cannot tell those apart.
TEST(KeyValuesFind, MatchesKeysInEitherCaseAndGivesNoTextForABlock)
{
    std::vector<KeyValue> pairs;
    std::string error;
    ASSERT_TRUE(parse_key_values("\"AppState\" { \"AppID\" \"70\" \"UserConfig\" { } }", pairs, error));
    const KeyValue* state = find_key_value(pairs, "appstate");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(key_value_text(state->children, "appid"), "70");
    EXPECT_EQ(key_value_text(state->children, "userconfig"), "");
    EXPECT_EQ(key_value_text(state->children, "name"), "");
    EXPECT_EQ(find_key_value(pairs, "AppStat"), nullptr);
}
