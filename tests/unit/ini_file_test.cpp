/*
 * Tests IniFile, which holds a file as one buffer of zero-terminated items running from data to
 * end. A section item is '[' followed by the name; a key item is followed by its value item.
 * from_text and read_file parse into that buffer and value looks items up. put edits the buffer
 * through splice, while to_text and write_file emit a normalised form: quoted values, one blank
 * line between sections, comments dropped. The helpers below walk the buffer with next_item, and
 * the tables run each group of cases in a fresh TempDataDir. Every store is owned by a unique_ptr
 * that calls IniFile::release.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/ini_file.h"
#include "support/temp_data_dir.h"

namespace {

using Store = std::unique_ptr<IniFile, void (*)(IniFile*)>;

// from_text gets the length as well as the pointer, so embedded zero bytes reach the parser; a
// null result makes the Store test false.
Store parse(const std::string& text)
{
    return Store(IniFile::from_text(text.data(), text.size()), &IniFile::release);
}

// The written form as a string.
std::string written(const IniFile& store)
{
    // to_text returns text the caller frees with std::free. Null becomes a marker string, so a
    // failed allocation shows up as a failed comparison.
    char* text = store.to_text();
    if (text == nullptr)
        return "<no memory>";
    std::string result(text);
    std::free(text);
    return result;
}

// Every item in buffer order, walked by position as the store pairs them:
// a key item is always followed by its value.
std::vector<std::string> items(const IniFile& store)
{
    std::vector<std::string> result;
    char* position = store.data;
    // A zero first byte is an empty leading item, skipped so it is not reported as an item.
    if (*position == 0)
        position = store.next_item(position);
    // The walk stops at end, not at the first zero byte, because every item is zero-terminated.
    while (position < store.end) {
        result.emplace_back(position);
        position = store.next_item(position);
    }
    return result;
}

// The store's own bookkeeping: the byte at end is zero, no item runs past it,
// and no key is left without a value.
void expect_consistent(const IniFile& store)
{
    // The checks run in order: a buffer exists, end does not precede data, and the terminator sits
    // at end.
    ASSERT_NE(store.data, nullptr);
    ASSERT_GE(store.end, store.data);
    EXPECT_EQ(*store.end, 0);
    char* position = store.data;
    if (*position == 0)
        position = store.next_item(position);
    while (position < store.end) {
        // A section item has no value after it, so the walk moves on by one item.
        if (*position == '[') {
            position = store.next_item(position);
            continue;
        }
        char* value = store.next_item(position);
        // A value that starts at or after end would mean the key's pair was cut off by an edit.
        ASSERT_LT(value, store.end) << "key without value: " << position;
        position = store.next_item(value);
    }
}

// A value that may be absent, for tables.
using Maybe = std::optional<std::string>;

std::optional<std::string> lookup(const IniFile& store, const char* section, const char* key)
{
    // value gives null when nothing matches, which is turned into nullopt so the tables can
    // compare Maybe values directly.
    const char* found = store.value(section, key);
    return found ? Maybe(found) : std::nullopt;
}

// Combines the data folder fixture with a case type, so each table gets a fresh folder.
template <class Case>
class IniTable : public TempDataDir, public ::testing::WithParamInterface<Case> {};

// The case's name is used as the test name.
std::string case_name(const std::string& name) { return name; }

// A file text with every kind of line the reader must cope with. The Key line
// begins and ends with two spaces; the last line has no line end.
const std::string sample_text =
    "[Sec]\n"
    "  Key  =   value  \n"
    "k1 = \"a\\\"b\\\\c\\td\"\n"
    "k2 = \"\"\n"
    "k3 =\n"
    "k4 = \" \"\n"
    "k5 = \"abc\n"
    "k6 = \"abc\" ; note\n"
    "k7 = a ; b\n"
    "k8 = \"x\"y\n"
    "#note\n"
    "no equals sign\n"
    "[a] k = v\n"
    "[ b ]\n"
    "k9 = [x]";

// Values always come out quoted. Empty values (k2, k3), comments and lines without '=' are gone.
// "[a] k = v" becomes a header plus a key, sections are separated by one blank line, and the last
// line gets its line end.
const std::string sample_written =
    "[Sec]\n"
    "Key = \"value\"\n"
    "k1 = \"a\\\"b\\\\c\\td\"\n"
    "k4 = \" \"\n"
    "k5 = \"abc\"\n"
    "k6 = \"abc\"\n"
    "k7 = \"a ; b\"\n"
    "k8 = \"x\"\n"
    "\n"
    "[a]\n"
    "k = \"v\"\n"
    "\n"
    "[ b ]\n"
    "k9 = \"[x]\"\n";

// Backslash paths written unquoted, as a plain value keeps every byte after '='.
const std::string wizard_text = "[game]\nPath=D:\\G\\x.exe\nCWD=D:\\G\\";
// Inside quotes each backslash is doubled, so reading it back gives the original path.
const std::string wizard_written = "[game]\nPath = \"D:\\\\G\\\\x.exe\"\nCWD = \"D:\\\\G\\\\\"\n";

// The text is already in written form except for its final blank line.
const std::string settings_default_text =
    "[core]\ndefault_game = \" \"\nversion = \"v0.4.0-alpha\"\n\n[colors]\n"
    "background_r = \"30\"\nbackground_g = \"30\"\nbackground_b = \"30\"\nbackground_a = \"255\"\n\n";
// Written out, the trailing blank line goes, leaving nine lines.
const std::string settings_default_written =
    "[core]\n"
    "default_game = \" \"\n"
    "version = \"v0.4.0-alpha\"\n"
    "\n"
    "[colors]\n"
    "background_r = \"30\"\n"
    "background_g = \"30\"\n"
    "background_b = \"30\"\n"
    "background_a = \"255\"\n";

}  // namespace

// ---------------------------------------------------------------------------
// Reading: what each kind of line leaves in the store.

using IniSampleReading = TempDataDir;

TEST_F(IniSampleReading, KeepsExactlyTheItemsOfTheUsableLines)
{
    Store store = parse(sample_text);
    ASSERT_TRUE(store);
    expect_consistent(*store);
    // k2 and k3 leave no items, and the header on "[a] k = v" and the key after it become separate
    // items.
    std::vector<std::string> expected = {
        "[Sec", "Key", "value", "k1", "a\"b\\c\td", "k4", " ", "k5", "abc", "k6", "abc",
        "k7", "a ; b", "k8", "x", "[a", "k", "v", "[ b ", "k9", "[x]"};
    EXPECT_EQ(items(*store), expected);
}

TEST_F(IniSampleReading, WritesTheNormalisedForm)
{
    Store store = parse(sample_text);
    EXPECT_EQ(written(*store), sample_written);
}

TEST_F(IniSampleReading, ValueStartingWithBracketIsChangedLikeAnyOther)
{
    Store store = parse(sample_text);
    // "[x]" starts with '[' like a section item, yet put still treats it as k9's value and
    // replaces it.
    ASSERT_EQ(store->put(" b ", "k9", "[longer value]"), 1);
    EXPECT_EQ(lookup(*store, " b ", "k9"), Maybe("[longer value]"));
    // Section and key match here despite the different letter case, and only the value's bytes
    // change in the written form.
    ASSERT_EQ(store->put(" B ", "K9", "[y]"), 1);
    std::string expected = sample_written;
    // The 5 bytes replaced are the quoted "[x]" including its quotes.
    expected.replace(expected.find("\"[x]\""), 5, "\"[y]\"");
    EXPECT_EQ(written(*store), expected);
}

struct LookupCase {
    std::string name;
    std::string text;
    const char* section;
    const char* key;
    Maybe expected;
};

using IniLookup = IniTable<LookupCase>;

TEST_P(IniLookup, FindsTheFirstMatchInFileOrder)
{
    const LookupCase& c = GetParam();
    Store store = parse(c.text);
    ASSERT_TRUE(store);
    // value returns the first match in file order, as the test name says.
    EXPECT_EQ(lookup(*store, c.section, c.key), c.expected);
}

// A null section matches any section. "b" does not match " b ", because the spaces are part of the
// section name. Keys with empty values (k2, k3) cannot be found at all.
INSTANTIATE_TEST_SUITE_P(
    IniSampleText, IniLookup,
    ::testing::Values(
        LookupCase{"KeyAnyCase", sample_text, "sec", "KEY", Maybe("value")},
        LookupCase{"SectionAnyCase", sample_text, "SEC", "key", Maybe("value")},
        LookupCase{"QuotedEscapes", sample_text, "Sec", "k1", Maybe("a\"b\\c\td")},
        LookupCase{"EmptyQuotesDropKey", sample_text, "Sec", "k2", std::nullopt},
        LookupCase{"NothingAfterEqualsDropsKey", sample_text, "Sec", "k3", std::nullopt},
        LookupCase{"QuotedSpace", sample_text, "Sec", "k4", Maybe(" ")},
        LookupCase{"UnclosedQuote", sample_text, "Sec", "k5", Maybe("abc")},
        LookupCase{"CommentAfterQuote", sample_text, "Sec", "k6", Maybe("abc")},
        LookupCase{"SemicolonInsidePlainValue", sample_text, "Sec", "k7", Maybe("a ; b")},
        LookupCase{"BytesAfterClosingQuote", sample_text, "Sec", "k8", Maybe("x")},
        LookupCase{"HashLineIsNotAKey", sample_text, nullptr, "#note", std::nullopt},
        LookupCase{"LineWithoutEquals", sample_text, nullptr, "no equals sign", std::nullopt},
        LookupCase{"KeyOnHeaderLine", sample_text, "a", "k", Maybe("v")},
        LookupCase{"SpacesBelongToSectionName", sample_text, "b", "k9", std::nullopt},
        LookupCase{"SectionNameWithSpaces", sample_text, " b ", "k9", Maybe("[x]")},
        LookupCase{"AnySection", sample_text, nullptr, "k9", Maybe("[x]")},
        LookupCase{"KeyInOtherSection", sample_text, "a", "k9", std::nullopt}),
    [](const auto& info) { return case_name(info.param.name); });

// Keys before the first header sit in a section that matches "" and null but no named section.
// Duplicate sections are all searched in order. A zero byte ends a plain value or a header, and
// one inside a quoted value still lets the next line be read. A backslash at a line end does not
// join the next line.
INSTANTIATE_TEST_SUITE_P(
    IniTexts, IniLookup,
    ::testing::Values(
        LookupCase{"EmptyText", "", nullptr, "k", std::nullopt},
        LookupCase{"BlanksOnly", " \t\r\n \n", nullptr, "k", std::nullopt},
        LookupCase{"CommentsOnly", "; a = b\n  ;[s]\n", nullptr, "a", std::nullopt},
        LookupCase{"KeyBeforeHeaderWithEmptySection", "k = 1\n[s]\nk = 2\n", "", "k", Maybe("1")},
        LookupCase{"KeyBeforeHeaderWithAnySection", "k = 1\n[s]\nk = 2\n", nullptr, "k", Maybe("1")},
        LookupCase{"KeyBeforeHeaderNotInNamedSection", "k = 1\n[s]\n", "s", "k", std::nullopt},
        LookupCase{"DuplicateSectionEarlierFirst", "[s]\nk = 1\n[t]\nk = 2\n[s]\nk = 3\n", "s", "k", Maybe("1")},
        LookupCase{"DuplicateSectionSearchedBoth", "[s]\na = 1\n[t]\nk = 2\n[S]\nk = 3\n", "s", "k", Maybe("3")},
        LookupCase{"DuplicateKeyFirstWins", "[s]\nk = 1\nK = 2\n", "s", "k", Maybe("1")},
        LookupCase{"CrLfLineEnds", "[s]\r\nk = v\r\nj = \"w\"\r\n", "s", "j", Maybe("w")},
        LookupCase{"PlainValueKeepsQuotesInside", "k = a\"b\\n\"\n", nullptr, "k", Maybe("a\"b\\n\"")},
        LookupCase{"InnerBlanksOfKeyStay", "my key\t = v\n", nullptr, "my key", Maybe("v")},
        LookupCase{"TrailingBlanksOfKeyGo", "k \t\r= v\n", nullptr, "k", Maybe("v")},
        LookupCase{"HeaderWithoutBracketTakesLine", "[open name\nk = v\n", "open name", "k", Maybe("v")},
        LookupCase{"CommentAfterHeader", "[s] ; note = x\nk = v\n", "s", "k", Maybe("v")},
        LookupCase{"HeaderAfterHeader", "[s][t]\nk = v\n", "t", "k", Maybe("v")},
        LookupCase{"EscapesInQuotes", "k = \"\\n\\r\\t\\q\\\\\"\n", nullptr, "k", Maybe("\n\r\tq\\")},
        LookupCase{"BackslashAtLineEndEndsValue", "k = \"ab\\\nj = v\n", nullptr, "k", Maybe("ab")},
        LookupCase{"BackslashAtLineEndLeavesNextLine", "k = \"ab\\\nj = v\n", nullptr, "j", Maybe("v")},
        LookupCase{"EmptyKeyLineDropped", "= a\nk = b\n", nullptr, "k", Maybe("b")},
        LookupCase{"EmptyKeyAfterHeaderDropped", "[s] = a\nk = b\n", "s", "k", Maybe("b")},
        LookupCase{"HighBytesAreText", "\xc3\xa9t\xc3\xa9 = \xe2\x82\xac\n", nullptr, "\xc3\xa9t\xc3\xa9",
                   Maybe("\xe2\x82\xac")},
        LookupCase{"ZeroByteEndsPlainValue", std::string("k = ab\0cd\nj = v\n", 16), nullptr, "k", Maybe("ab")},
        LookupCase{"ZeroByteEndsQuotedValue", std::string("k = \"ab\0cd\"\nj = v\n", 18), nullptr, "j",
                   Maybe("v")},
        LookupCase{"ZeroByteInKeyDropsLine", std::string("k\0x = 1\nj = v\n", 14), nullptr, "x", std::nullopt},
        LookupCase{"ZeroByteEndsHeader", std::string("[s\0t]\nk = v\n", 12), "s", "k", Maybe("v")}),
    [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// The written form: text in, exact bytes out, and the written bytes read back
// as the same items.

struct WrittenCase {
    std::string name;
    std::string text;
    std::string expected;
};

using IniWrittenForm = IniTable<WrittenCase>;

TEST_P(IniWrittenForm, IsExact)
{
    // The exact bytes are checked only after the buffer's bookkeeping has been verified.
    Store store = parse(GetParam().text);
    ASSERT_TRUE(store);
    expect_consistent(*store);
    EXPECT_EQ(written(*store), GetParam().expected);
}

TEST_P(IniWrittenForm, ReadsBackAsTheSameItems)
{
    Store store = parse(GetParam().text);
    // Reparsing the written text must give the same items and the same bytes, so writing a second
    // time changes nothing.
    std::string text = written(*store);
    Store again = parse(text);
    EXPECT_EQ(items(*again), items(*store));
    EXPECT_EQ(written(*again), text);
}

// Keys before the first header are written with no blank line before that header, while the other
// sections still get one. Empty and duplicate sections are kept. A plain value's backslashes and
// quotes are escaped when written, and zero bytes cut the items they fall in.
INSTANTIATE_TEST_SUITE_P(
    IniTexts, IniWrittenForm,
    ::testing::Values(
        WrittenCase{"Sample", sample_text, sample_written},
        WrittenCase{"EmptyText", "", ""},
        WrittenCase{"BlanksOnly", "  \t\r\n\n  ", ""},
        WrittenCase{"CommentsOnly", "; one\n;two = 2\n  ; three\n", ""},
        WrittenCase{"LeadingBlankLineAndComment", "\n  ; note\n\n[s]\nk=v\n", "[s]\nk = \"v\"\n"},
        WrittenCase{"LeadingBlank", " k=v", "k = \"v\"\n"},
        WrittenCase{"KeysBeforeFirstHeader", "a=1\n[s]\nb=2\n[t]\nc=3", "a = \"1\"\n[s]\nb = \"2\"\n\n[t]\nc = \"3\"\n"},
        WrittenCase{"CrLf", "[s]\r\nk = v\r\n\r\n[t]\r\nj = \"w\"\r\n", "[s]\nk = \"v\"\n\n[t]\nj = \"w\"\n"},
        WrittenCase{"EmptySectionsKept", "[a]\n[b]\n", "[a]\n\n[b]\n"},
        WrittenCase{"DuplicateSectionsKept", "[s]\nk=1\n[s]\nk=2\n", "[s]\nk = \"1\"\n\n[s]\nk = \"2\"\n"},
        WrittenCase{"EscapedValueBytes", "k = \"\\t\\n\\r\\\"\\\\\"\n", "k = \"\\t\\n\\r\\\"\\\\\"\n"},
        WrittenCase{"BlanksAroundQuotedValueKept", "k = \"  a b  \"\n", "k = \"  a b  \"\n"},
        WrittenCase{"PlainValueEscapedWhenWritten", "k = C:\\dir \"x\"\n", "k = \"C:\\\\dir \\\"x\\\"\"\n"},
        WrittenCase{"HeaderWithoutBracket", "[open\nk=v", "[open]\nk = \"v\"\n"},
        WrittenCase{"EmptyKeyLine", "[s]\n  = v\nk = w\n", "[s]\nk = \"w\"\n"},
        WrittenCase{"Wizard", wizard_text, wizard_written},
        WrittenCase{"SettingsDefault", settings_default_text, settings_default_written},
        WrittenCase{"ZeroBytes", std::string("[s\0]\nk = a\0b\n\0j = \"c\0\"\n", 23), "[s]\nk = \"a\"\nj = \"c\"\n"}),
    [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// Changing a key: every other item stays as it was.

struct PutCase {
    std::string name;
    std::string text;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;  // written form afterwards
};

using IniPutKeepsOtherItems = IniTable<PutCase>;

TEST_P(IniPutKeepsOtherItems, WritesExactlyTheChange)
{
    const PutCase& c = GetParam();
    Store store = parse(c.text);
    // Each put in these tables reports 1, even when there is nothing to remove.
    ASSERT_EQ(store->put(c.section, c.key, c.value), 1);
    expect_consistent(*store);
    EXPECT_EQ(written(*store), c.expected);
    // An empty value removes the key, so it is only looked up again when something was written.
    if (c.value[0] != 0) {
        EXPECT_EQ(lookup(*store, c.section, c.key), Maybe(c.value));
    }
}

// Two sections, both holding a key k, shared by the replace, remove and insert tables.
const std::string two_sections = "[a]\nx = 1\nk = abc\ny = 2\n\n[b]\nk = z\n";

// The buffer grows, shrinks or stays the same size around the value. Only the first of two
// duplicate sections is changed.
INSTANTIATE_TEST_SUITE_P(
    IniReplace, IniPutKeepsOtherItems,
    ::testing::Values(
        PutCase{"Longer", two_sections, "a", "k", "abcdefgh",
                "[a]\nx = \"1\"\nk = \"abcdefgh\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"Shorter", two_sections, "a", "k", "q", "[a]\nx = \"1\"\nk = \"q\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"SameLength", two_sections, "a", "k", "xyz",
                "[a]\nx = \"1\"\nk = \"xyz\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"AnyCase", two_sections, "A", "K", "v", "[a]\nx = \"1\"\nk = \"v\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"LastItemLonger", "[s]\nk=ab", "s", "k", "abcdef", "[s]\nk = \"abcdef\"\n"},
        PutCase{"LastItemShorter", "[s]\nk=abcdef", "s", "k", "a", "[s]\nk = \"a\"\n"},
        PutCase{"EscapedWhenWritten", "[s]\nk=1\n", "s", "k", "a\"b\\c\n", "[s]\nk = \"a\\\"b\\\\c\\n\"\n"},
        PutCase{"OnlyEarlierDuplicateSection", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "9",
                "[s]\nk = \"9\"\n\n[s]\nk = \"2\"\n"},
        PutCase{"DefaultGameOfSettings", settings_default_text, "core", "default_game", "Demo Game",
                "[core]\ndefault_game = \"Demo Game\"\nversion = \"v0.4.0-alpha\"\n\n[colors]\n"
                "background_r = \"30\"\nbackground_g = \"30\"\nbackground_b = \"30\"\nbackground_a = \"255\"\n"}),
    [](const auto& info) { return case_name(info.param.name); });

// Removing a section's only key also removes its header and the blank line before it. A missing
// key or section still returns 1 and leaves the text as it was.
INSTANTIATE_TEST_SUITE_P(
    IniRemove, IniPutKeepsOtherItems,
    ::testing::Values(
        PutCase{"KeyAmongOthers", two_sections, "a", "k", "", "[a]\nx = \"1\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"FirstKeyAmongOthers", two_sections, "a", "x", "", "[a]\nk = \"abc\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"OnlyKeyTakesHeader", "[a]\nk=1\n[b]\nj=2\n", "a", "k", "", "[b]\nj = \"2\"\n"},
        PutCase{"OnlyKeyOfLastSection", two_sections, "b", "k", "", "[a]\nx = \"1\"\nk = \"abc\"\ny = \"2\"\n"},
        PutCase{"OnlyKeyOfLastSectionNoLineEnd", "[a]\nx=1\n[b]\nk=z", "b", "k", "", "[a]\nx = \"1\"\n"},
        PutCase{"LastKeyOfSection", "[a]\nx=1\nk=2\n[b]\nj=3\n", "a", "k", "", "[a]\nx = \"1\"\n\n[b]\nj = \"3\"\n"},
        PutCase{"MissingKeyChangesNothing", two_sections, "a", "none", "",
                "[a]\nx = \"1\"\nk = \"abc\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"},
        PutCase{"MissingSectionChangesNothing", two_sections, "c", "k", "",
                "[a]\nx = \"1\"\nk = \"abc\"\ny = \"2\"\n\n[b]\nk = \"z\"\n"}),
    [](const auto& info) { return case_name(info.param.name); });

// A new key goes first in its section, right after the header. A missing section is appended at
// the end, after one blank line, unless only keys with no header come before it. Keys before the
// first header never count as part of a named section.
INSTANTIATE_TEST_SUITE_P(
    IniInsert, IniPutKeepsOtherItems,
    ::testing::Values(
        PutCase{"KeyBecomesFirstEntry", two_sections, "b", "new", "n",
                "[a]\nx = \"1\"\nk = \"abc\"\ny = \"2\"\n\n[b]\nnew = \"n\"\nk = \"z\"\n"},
        PutCase{"KeyIntoEmptyLastSection", "[a]\nx=1\n[b]", "b", "k", "v",
                "[a]\nx = \"1\"\n\n[b]\nk = \"v\"\n"},
        PutCase{"KeyIntoEmptyLastSectionWithLineEnd", "[a]\n[b]\n", "b", "k", "v", "[a]\n\n[b]\nk = \"v\"\n"},
        PutCase{"KeyIntoEmptyMiddleSection", "[a]\n[b]\nk=1\n", "a", "j", "v",
                "[a]\nj = \"v\"\n\n[b]\nk = \"1\"\n"},
        PutCase{"KeyIntoEarlierDuplicate", "[s]\nk=1\n[s]\nj=2\n", "s", "j", "9",
                "[s]\nj = \"9\"\nk = \"1\"\n\n[s]\nj = \"2\"\n"},
        PutCase{"KeysBeforeFirstHeaderNeverMatch", "k=1\n[s]\nj=2\n", "s", "k", "9",
                "k = \"1\"\n[s]\nk = \"9\"\nj = \"2\"\n"},
        PutCase{"SectionAppended", two_sections, "c", "k", "v",
                "[a]\nx = \"1\"\nk = \"abc\"\ny = \"2\"\n\n[b]\nk = \"z\"\n\n[c]\nk = \"v\"\n"},
        PutCase{"SectionAppendedNoFinalLineEnd", "[a]\nk=v", "c", "k", "w",
                "[a]\nk = \"v\"\n\n[c]\nk = \"w\"\n"},
        PutCase{"SectionAppendedAfterTrailingComment", "[a]\nk=v\n; end", "c", "k", "w",
                "[a]\nk = \"v\"\n\n[c]\nk = \"w\"\n"},
        PutCase{"SectionIntoEmptyText", "", "core", "default_game", " ", "[core]\ndefault_game = \" \"\n"},
        PutCase{"SectionAfterKeysOnly", "k=v", "s", "j", "w", "k = \"v\"\n[s]\nj = \"w\"\n"},
        PutCase{"ValueOfBlanksKept", "[s]\n", "s", "k", "  ", "[s]\nk = \"  \"\n"}),
    [](const auto& info) { return case_name(info.param.name); });

// A value taken from the store itself stays valid while the buffer moves.
using IniPutFromOwnValue = TempDataDir;

TEST_F(IniPutFromOwnValue, CopiesBeforeMoving)
{
    // The long value needs more room than "a", so writing it over short grows the buffer.
    Store store = parse("[s]\nshort = a\nlong = a rather long value that forces the buffer to grow\n");
    // The value passed to put points into the store's own buffer, so put must copy it before the
    // buffer grows or moves.
    ASSERT_EQ(store->put("s", "short", store->value("s", "long")), 1);
    // Appending section t grows the buffer again, still from a pointer into that buffer.
    ASSERT_EQ(store->put("t", "copy", store->value("s", "long")), 1);
    EXPECT_EQ(lookup(*store, "s", "short"), lookup(*store, "s", "long"));
    EXPECT_EQ(lookup(*store, "t", "copy"), lookup(*store, "s", "long"));
}

// Texts that would not read back as what was put are refused untouched.
struct RefusedCase {
    std::string name;
    const char* section;
    const char* key;
    const char* value;
};

using IniPutRefusesUnreadableTexts = IniTable<RefusedCase>;

TEST_P(IniPutRefusesUnreadableTexts, LeavesStoreUnchanged)
{
    const RefusedCase& c = GetParam();
    Store store = parse(two_sections);
    std::vector<std::string> before = items(*store);
    // A refused put returns 0 and leaves every item in place.
    EXPECT_EQ(store->put(c.section, c.key, c.value), 0);
    EXPECT_EQ(items(*store), before);
}

// A null argument, an empty section or key, ']' or a line break in a section, and '=' or a line
// break in a key are all refused. So are a key starting with '[' or ';' and a key with blanks at
// either end. A removal with a bad key is refused the same way, not treated as nothing to remove.
INSTANTIATE_TEST_SUITE_P(
    IniTexts, IniPutRefusesUnreadableTexts,
    ::testing::Values(
        RefusedCase{"NullSection", nullptr, "k", "v"},
        RefusedCase{"NullKey", "a", nullptr, "v"},
        RefusedCase{"NullValue", "a", "k", nullptr},
        RefusedCase{"EmptySection", "", "k", "v"},
        RefusedCase{"SectionWithBracket", "a]b", "k", "v"},
        RefusedCase{"SectionWithLineBreak", "a\nb", "k", "v"},
        RefusedCase{"EmptyKey", "a", "", "v"},
        RefusedCase{"KeyWithEquals", "a", "k=j", "v"},
        RefusedCase{"KeyWithLineBreak", "a", "k\nj", "v"},
        RefusedCase{"KeyStartingWithBracket", "a", "[k", "v"},
        RefusedCase{"KeyStartingWithSemicolon", "a", ";k", "v"},
        RefusedCase{"KeyWithLeadingSpace", "a", " k", "v"},
        RefusedCase{"KeyWithTrailingTab", "a", "k\t", "v"},
        RefusedCase{"KeyWithTrailingCr", "a", "k\r", "v"},
        RefusedCase{"RemovalWithBadKey", "a", "k=", ""}),
    [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// The buffer edit under put: the terminating zero and the length stay right.

struct SpliceCase {
    std::string name;
    std::string text;  // stored as is, without parsing
    size_t at;
    std::string bytes;
    size_t old_length;
    std::string expected;
};

using IniSpliceKeepsTerminator = IniTable<SpliceCase>;

TEST_P(IniSpliceKeepsTerminator, ReplacesTheBytes)
{
    const SpliceCase& c = GetParam();
    Store store = parse("");
    // The first splice stores the text raw into the empty store, so the table can start from bytes
    // the parser would never produce.
    ASSERT_EQ(store->splice(store->data, c.text.data(), 0, c.text.size()), 1);
    // Replaces old_length bytes at offset at with the new bytes. For Grow, "cd" at 2 becomes
    // "XYZW", so "abcdef" turns into "abXYZWef" and end moves 2 bytes on.
    ASSERT_EQ(store->splice(store->data + c.at, c.bytes.data(), c.old_length, c.bytes.size()), 1);
    EXPECT_EQ(std::string(store->data, store->end), c.expected);
    EXPECT_EQ(*store->end, 0);
}

// In ReplaceTerminatorRun the 2 bytes replaced run into the terminator, giving a length of 3 - 2 +
// 4 = 5. The range then reads "abXYZ", and the inserted zero lands at end.
INSTANTIATE_TEST_SUITE_P(
    IniEdits, IniSpliceKeepsTerminator,
    ::testing::Values(
        SpliceCase{"Grow", "abcdef", 2, "XYZW", 2, "abXYZWef"},
        SpliceCase{"Shrink", "abcdef", 1, "X", 4, "aXf"},
        SpliceCase{"Same", "abcdef", 2, "XY", 2, "abXYef"},
        SpliceCase{"InsertAtEnd", "abc", 3, "XY", 0, "abcXY"},
        SpliceCase{"RemoveAll", "abc", 0, "", 3, ""},
        SpliceCase{"ReplaceTerminatorRun", std::string("ab\0", 3), 2, std::string("XYZ\0", 4), 2,
                   std::string("abXYZ", 5)}),
    [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// Names compare without regard to ASCII case, and only whole.

struct CompareCase {
    std::string name;
    const char* a;
    const char* b;
    bool equal;
};

using IniCompareNoCase = IniTable<CompareCase>;

TEST_P(IniCompareNoCase, EqualOnlyWhenWholeTextsMatch)
{
    // compare_nocase returns 0 for equal names.
    EXPECT_EQ(compare_nocase(GetParam().a, GetParam().b) == 0, GetParam().equal);
}

// Only ASCII letters fold. '[' and '{' differ by the same bit as a letter's case but are not
// letters, and the two high bytes, which also differ by that bit, compare exactly.
INSTANTIATE_TEST_SUITE_P(
    IniNames, IniCompareNoCase,
    ::testing::Values(CompareCase{"Same", "core", "core", true}, CompareCase{"Case", "DeFault_Game", "default_GAME", true},
                      CompareCase{"Prefix", "core", "cor", false}, CompareCase{"Longer", "cor", "core", false},
                      CompareCase{"Empty", "", "", true}, CompareCase{"NonLetters", "[", "{", false},
                      CompareCase{"HighBytesExact", "\xc3\xa9", "\xc3\x89", false}),
    [](const auto& info) { return case_name(info.param.name); });

// ---------------------------------------------------------------------------
// Files.

using IniFiles = TempDataDir;

TEST_F(IniFiles, WizardTextIsWrittenEscapedAndReadsBack)
{
    std::string path = root() + "/config.ini";
    Store store = parse(wizard_text);
    // write_file returns 1 on success.
    ASSERT_EQ(store->write_file(path.c_str()), 1);
    EXPECT_EQ(read_text_file(path), wizard_written);

    Store again(IniFile::read_file(path.c_str()), &IniFile::release);
    ASSERT_TRUE(again);
    // The keys are read back in lower case, and the doubled backslashes come back as single ones.
    EXPECT_EQ(lookup(*again, "game", "path"), Maybe("D:\\G\\x.exe"));
    EXPECT_EQ(lookup(*again, "game", "cwd"), Maybe("D:\\G\\"));
}

TEST_F(IniFiles, SettingsDefaultIsWrittenAsNineLines)
{
    std::string path = root() + "/config.ini";
    Store store = parse(settings_default_text);
    ASSERT_EQ(store->write_file(path.c_str()), 1);
    EXPECT_EQ(read_text_file(path), settings_default_written);
}

TEST_F(IniFiles, WriteReplacesLongerFile)
{
    std::string path = root() + "/config.ini";
    // A longer file already sits at the path, so the write must truncate it rather than overwrite
    // only its start.
    write_text_file(path, std::string(1000, 'x'));
    Store store = parse("k=v");
    ASSERT_EQ(store->write_file(path.c_str()), 1);
    EXPECT_EQ(read_text_file(path), "k = \"v\"\n");
}

TEST_F(IniFiles, ReadKeepsEveryByteOfTheFile)
{
    std::string path = root() + "/config.ini";
    write_text_file(path, sample_text);
    Store store(IniFile::read_file(path.c_str()), &IniFile::release);
    ASSERT_TRUE(store);
    // Reading the file gives the same store as parsing the same text.
    EXPECT_EQ(written(*store), sample_written);
}

TEST_F(IniFiles, EmptyFileGivesEmptyStore)
{
    std::string path = root() + "/empty.ini";
    write_text_file(path, "");
    Store store(IniFile::read_file(path.c_str()), &IniFile::release);
    ASSERT_TRUE(store);
    // An empty file gives a store, not null, with end equal to data.
    EXPECT_EQ(store->end, store->data);
    EXPECT_EQ(written(*store), "");
}

TEST_F(IniFiles, MissingFileGivesNull)
{
    std::string path = root() + "/missing.ini";
    // A missing file gives null, unlike a null or empty path below.
    EXPECT_EQ(IniFile::read_file(path.c_str()), nullptr);
}

TEST_F(IniFiles, FolderGivesNull)
{
    // A folder cannot be read as a file, so it also gives null.
    EXPECT_EQ(IniFile::read_file(root().c_str()), nullptr);
}

TEST_F(IniFiles, NoPathGivesEmptyStore)
{
    // A null and an empty path both give an empty, zero-terminated store rather than null.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        Store store(IniFile::read_file(path), &IniFile::release);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->end, store->data);
        EXPECT_EQ(*store->data, 0);
    }
}

TEST_F(IniFiles, UnwritablePathGivesZeroAndCreatesNothing)
{
    Store store = parse(wizard_text);
    std::string inside_missing = root() + "/no such folder/config.ini";
    // Writing under a missing folder fails with 0 and does not create that folder.
    EXPECT_EQ(store->write_file(inside_missing.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(root() + "/no such folder"));
    // A folder, a null path and an empty path all fail with 0.
    EXPECT_EQ(store->write_file(root().c_str()), 0);
    EXPECT_EQ(store->write_file(nullptr), 0);
    EXPECT_EQ(store->write_file(""), 0);
}

// The test passes as long as release accepts null without crashing.
TEST_F(IniFiles, ReleaseOfNothingIsAllowed) { IniFile::release(nullptr); }

TEST_F(IniFiles, FromTextLeavesCallerBytesAlone)
{
    const std::string text = "[s]\n k = v ; x\n";
    std::string copy = text;
    Store store = parse(copy);
    // from_text copies the text, so the caller's bytes stay unchanged.
    EXPECT_EQ(copy, text);
    // A null text gives an empty store whatever length is passed.
    Store empty(IniFile::from_text(nullptr, 5), &IniFile::release);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->end, empty->data);
}
