// A mod's name split into its base and the version at its end.
#include <gtest/gtest.h>

#include <string>

#include "modset/mod_set.h"
#include "modset/mod_version.h"

namespace {

// One split case: fault becomes the test's name through the lambda at the end of the
// instantiation, so each must be unique and usable as an identifier; an empty version means the
// whole name is expected back as the base.
struct NameCase {
    const char* fault;
    std::string name;
    std::string base;
    std::string version;
};

// Stateless value-parameterized fixture: each NameCase runs SplitsTheName once.
class ModVersionTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModVersionTest, SplitsTheName)
{
    // Both halves are compared, so the separator and any v or V prefix must be dropped from each,
    // as in "Sky Fix v2" giving "Sky Fix" and "2".
    const ModVersion split = split_mod_version(GetParam().name);
    EXPECT_EQ(split.base, GetParam().base);
    EXPECT_EQ(split.version, GetParam().version);
}

// The cases pin the rule: a version follows '-', '_' or ' ', may start with v or V, is dot-joined
// digit groups and may end in one letter. A leading, trailing or doubled dot, two letters, a '+'
// separator, no separator, or an empty base ("-1.2") all leave the name whole. "Dev-2" shows that
// the v ending the word Dev stays in the base.
INSTANTIATE_TEST_SUITE_P(
    Names, ModVersionTest,
    ::testing::Values(NameCase{"Dash", "RedMenu-1.3", "RedMenu", "1.3"},
                      NameCase{"UnderscoreThreeParts", "Trees_1.2.3", "Trees", "1.2.3"},
                      NameCase{"SpaceV", "Sky Fix v2", "Sky Fix", "2"},
                      NameCase{"CapitalV", "Sky-V10", "Sky", "10"},
                      NameCase{"TrailingLetter", "Fix-2.0b", "Fix", "2.0b"},
                      NameCase{"NoVersion", "Better Textures", "Better Textures", ""},
                      NameCase{"DigitsWithoutSeparator", "Mod2", "Mod2", ""},
                      NameCase{"OnlyAVersion", "-1.2", "-1.2", ""},
                      NameCase{"TrailingDot", "Mod-1.", "Mod-1.", ""},
                      NameCase{"DoubleDot", "Mod-1..2", "Mod-1..2", ""},
                      NameCase{"LeadingDot", "Mod-.5", "Mod-.5", ""},
                      NameCase{"TwoLetters", "Mod-1.0rc", "Mod-1.0rc", ""},
                      NameCase{"WordEndingInV", "Dev-2", "Dev", "2"},
                      NameCase{"OtherSeparator", "Mod+1.2", "Mod+1.2", ""},
                      NameCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.fault); });

// Whether installing `incoming` over a set holding `installed` updates it.
struct UpdateCase {
    // Names the case in test output, as in NameCase.
    const char* fault;
    std::string installed;
    std::string incoming;
    // Expected result of is_other_version(installed, incoming).
    bool updates;
};

class OtherVersionTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(OtherVersionTest, TellsTwoVersionsOfOneModApart)
{
    // Argument order is installed first, then incoming, matching the field names.
    EXPECT_EQ(is_other_version(GetParam().installed, GetParam().incoming), GetParam().updates);
}

// Base letter case is ignored, including the folded non-ASCII pair, and so is the separator's
// spelling. A version missing on one side still counts as another version. Equal versions do not
// count, even with a differently cased version letter, and neither does a pair where both lack a
// version. Bases must match whole: "RedMenuHD" is not "RedMenu".
INSTANTIATE_TEST_SUITE_P(
    Names, OtherVersionTest,
    ::testing::Values(UpdateCase{"NewerVersion", "RedMenu-1.2", "RedMenu-1.3", true},
                      UpdateCase{"OlderVersion", "RedMenu-1.3", "RedMenu-1.2", true},
                      UpdateCase{"LetterCaseOfTheBase", "redmenu-1.2", "RedMenu-1.3", true},
                      UpdateCase{"OtherSeparator", "RedMenu_1.2", "RedMenu v2", true},
                      UpdateCase{"InstalledWithoutVersion", "RedMenu", "RedMenu-1.3", true},
                      UpdateCase{"IncomingWithoutVersion", "RedMenu-1.3", "RedMenu", true},
                      UpdateCase{"TrailingLetter", "Fix-2.0a", "Fix-2.0b", true},
                      UpdateCase{"UnicodeBaseFolded", "\xc3\x84rger-1", "\xc3\xa4rger-2", true},
                      UpdateCase{"SameName", "RedMenu-1.2", "RedMenu-1.2", false},
                      UpdateCase{"SameVersionOtherSpelling", "RedMenu-1.2", "RedMenu_1.2", false},
                      UpdateCase{"VersionLetterCase", "Fix-2.0b", "Fix-2.0B", false},
                      UpdateCase{"NeitherHasAVersion", "Better Textures", "better textures", false},
                      UpdateCase{"OtherBase", "RedMenu-1.2", "BlueMenu-1.3", false},
                      UpdateCase{"BaseThatOnlyStartsAlike", "RedMenu-1.2", "RedMenuHD-1.3", false},
                      UpdateCase{"DigitsWithoutSeparator", "Mod2", "Mod3", false}),
    [](const auto& info) { return std::string(info.param.fault); });

// Defaults make a present folder, so each entry below passes only the field it changes.
SetEntry entry(const std::string& name, SetEntryKind kind = SetEntryKind::folder, bool present = true)
{
    SetEntry made;
    made.name = name;
    made.kind = kind;
    made.present = present;
    return made;
}

// Which installed mod a new version updates: the winning folder mod of that
// base, never a file, a line naming nothing on disk, or the same name.
TEST(ModUpdatedBy, TakesTheOtherVersionHighestInTheOrder)
{
    ModSet set;
    // List order decides the winner: of the RedMenu entries, 1.1 comes after 1.0, 0.9 is absent,
    // 0.8 is a file, and 1.3 carries the incoming name itself, so only 1.0 and 1.1 qualify.
    set.entries = {entry("RedMenu-1.0"),
                   entry("Sky-2"),
                   entry("RedMenu-1.1"),
                   entry("RedMenu-0.9", SetEntryKind::folder, false),
                   entry("RedMenu-0.8", SetEntryKind::file),
                   entry("RedMenu-1.3")};
    EXPECT_EQ(mod_updated_by(set, "RedMenu-1.3"), "RedMenu-1.1");
    EXPECT_EQ(mod_updated_by(set, "Sky-3"), "Sky-2");
    // No entry shares the base Trees, so the result is the empty string.
    EXPECT_EQ(mod_updated_by(set, "Trees-1"), "");
    // Removes index 2, "RedMenu-1.1"; the later 0.9 and 0.8 are still skipped, so the answer falls
    // back to 1.0.
    set.entries.erase(set.entries.begin() + 2);
    EXPECT_EQ(mod_updated_by(set, "RedMenu-1.3"), "RedMenu-1.0");
}

}  // namespace
