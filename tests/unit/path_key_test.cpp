// The path key: Unicode's simple case folding of UTF-8 names, as Windows and
// Wine compare them, and a path's key with and without it.
#include <gtest/gtest.h>

#include <string>

#include "modset/path_key.h"

namespace {

// One row of the folding table. The instantiation's name generator turns `label` into the test's
// name, so each label must be unique and hold only letters, digits and underscores, as gtest
// requires of parameter names.
struct FoldCase {
    const char* label;
    std::string name;
    std::string folded;
};

// Runs the single check below once for each FoldCase row.
class FoldLetterCase : public ::testing::TestWithParam<FoldCase> {};

// The whole result is compared byte for byte. A row therefore also checks that bytes which are not
// letters, malformed UTF-8 included, come back unchanged and in the same place.
TEST_P(FoldLetterCase, GivesEachNameTheKeyWindowsComparesItBy)
{
    EXPECT_EQ(fold_letter_case(GetParam().name), GetParam().folded);
}

// The rows cover four groups: ASCII, multi-byte letters that fold, letters that fold only under
// full or Turkic rules and so stay, and malformed sequences. In every malformed row the expected
// output still folds the letter after the bad bytes, so reading must go on right after a byte it
// cannot decode. The lambda makes each label the test's name.
INSTANTIATE_TEST_SUITE_P(
    Names, FoldLetterCase,
    ::testing::Values(
        FoldCase{"AsciiMeets", "Data/TEXTURES/Sky.DDS", "data/textures/sky.dds"},
        FoldCase{"DigitsAndSignsStay", "A-1_b.2 [x]", "a-1_b.2 [x]"},
        FoldCase{"UmlautMeetsItsSmallLetter", "\xc3\x84pfel", "\xc3\xa4pfel"},                 // Äpfel
        FoldCase{"SmallUmlautStays", "\xc3\xa4pfel", "\xc3\xa4pfel"},
        FoldCase{"SharpSStaysSharpS", "Stra\xc3\x9f" "e", "stra\xc3\x9f" "e"},                // no "ss"
        FoldCase{"CapitalSharpSMeetsSharpS", "\xe1\xba\x9e", "\xc3\x9f"},                      // ẞ, status S
        FoldCase{"CapitalIIsSmallIEverywhere", "INI", "ini"},                                  // not dotless
        FoldCase{"DottedCapitalIStays", "\xc4\xb0", "\xc4\xb0"},                               // İ: F and T only
        FoldCase{"DotlessSmallIStays", "\xc4\xb1", "\xc4\xb1"},                                // ı
        FoldCase{"SigmaAndFinalSigmaMeet", "\xce\xa3\xcf\x82", "\xcf\x83\xcf\x83"},            // Σς
        FoldCase{"Cyrillic", "\xd0\x94\xd0\xb0\xd0\x9d", "\xd0\xb4\xd0\xb0\xd0\xbd"},          // ДаН
        FoldCase{"KelvinSignIsK", "\xe2\x84\xaa", "k"},
        FoldCase{"FullWidthLetters", "\xef\xbc\xa1", "\xef\xbd\x81"},                          // Ａ
        FoldCase{"FourByteLetters", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},                   // Deseret
        FoldCase{"JapaneseStays", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"},
        FoldCase{"InvalidByteKept", "A\xffZ", "a\xffz"},
        FoldCase{"LoneContinuationKept", "\x80" "B", "\x80" "b"},
        FoldCase{"OverlongKept", "\xc0\xaf" "C", "\xc0\xaf" "c"},
        FoldCase{"CutOffSequenceKept", "D\xc3", "d\xc3"},
        FoldCase{"CutOffBeforeALetter", "\xc3" "E", "\xc3" "e"},
        FoldCase{"SurrogateKept", "\xed\xa0\x80" "F", "\xed\xa0\x80" "f"},
        FoldCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.label); });

// One path_key row. With fold_case true the key folds letter case and writes a backslash as a
// slash. With it false the path is expected back unchanged.
struct KeyCase {
    const char* label;
    std::string path;
    bool fold_case;
    std::string key;
};

class PathKey : public ::testing::TestWithParam<KeyCase> {};

// Folding and separator rewriting go together. The folded row turns a backslash into a slash,
// while the exact rows keep both letter case and backslashes, so under exact rules "a\\b" stays
// one name with a backslash in it.
TEST_P(PathKey, FoldsAndReadsBackslashesOnlyUnderWindowsRules)
{
    EXPECT_EQ(path_key(GetParam().path, GetParam().fold_case), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathKey,
    ::testing::Values(KeyCase{"Folded", "Data\\Textures/\xc3\x84.dds", true, "data/textures/\xc3\xa4.dds"},
                      KeyCase{"ExactKeepsLetterCase", "Data/Textures/\xc3\x84.dds", false,
                              "Data/Textures/\xc3\x84.dds"},
                      KeyCase{"ExactKeepsABackslashAsALetter", "a\\b", false, "a\\b"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

}  // namespace
