/*
 * Runs expand_home over a table of typed paths and homes, one test per row named by its label.
 * Only a tilde that stands alone or is followed by a separator at the start is replaced with the
 * home; anything else passes unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "storage/typed_path.h"

namespace {

const std::string sep(1, path_separator);

// label names the generated test; typed and home are the inputs; expected is what expand_home must
// return.
struct HomeCase {
    const char* label;
    std::string typed;
    std::string home;
    std::string expected;
};

class ExpandHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(ExpandHome, ReplacesOnlyALeadingTilde)
{
    // A "~/x" with home "/" gives "/x", so a separator ending the home is not doubled.
    EXPECT_EQ(expand_home(GetParam().typed, GetParam().home), GetParam().expected);
}

// Built with the platform separator, so the rows hold on Windows and POSIX alike.
const std::string home = sep + "home" + sep + "ann";

// The rows that expect "/" keep the separator the user typed, and only the home part uses the
// platform separator.
INSTANTIATE_TEST_SUITE_P(
    TypedPath, ExpandHome,
    ::testing::Values(HomeCase{"TildeSlash", "~/Games/x", home, home + "/Games/x"},
                      HomeCase{"TildeAlone", "~", home, home},
                      HomeCase{"TildeSlashAlone", "~/", home, home + "/"},
                      HomeCase{"HomeWithTrailingSeparator", "~/x", home + sep, home + "/x"},
                      HomeCase{"HomeAtTheRoot", "~/x", sep, "/x"},
                      HomeCase{"OtherUsersHome", "~bob/x", home, "~bob/x"},
                      HomeCase{"TildeInTheMiddle", "a/~/b", home, "a/~/b"},
                      HomeCase{"TildeInAName", "~x", home, "~x"},
                      HomeCase{"NoTilde", sep + "usr" + sep + "games", home, sep + "usr" + sep + "games"},
                      HomeCase{"Empty", "", home, ""},
                      HomeCase{"NoHomeKnown", "~/x", "", "~/x"},
#ifdef _WIN32
                      HomeCase{"TildeBackslash", "~\\Games", home, home + "\\Games"}
#else
                      // A backslash is part of a name on POSIX.
                      HomeCase{"TildeBackslash", "~\\Games", home, "~\\Games"}
#endif
                      ),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
