// A mod's name split into its base and the version at its end.
#include <gtest/gtest.h>

#include <string>

#include "modset/mod_version.h"

namespace {

struct NameCase {
    const char* fault;
    std::string name;
    std::string base;
    std::string version;
};

class ModVersionTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModVersionTest, SplitsTheName)
{
    const ModVersion split = split_mod_version(GetParam().name);
    EXPECT_EQ(split.base, GetParam().base);
    EXPECT_EQ(split.version, GetParam().version);
}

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

}  // namespace
