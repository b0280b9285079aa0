// The rule book's check of the game folders no pack is laid over or into,
// under both systems' rules, and its one "lies within".
#include <gtest/gtest.h>

#include <string>

#include "modset/game_folders.h"

namespace {

struct RefusalCase {
    const char* name;
    const char* folder;
    bool fold_case;
    // Matched with find, so a case fixes only a piece of the message.
    const char* error_part;  // "" when accepted
};

class RefusedGameFolder : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedGameFolder, RefusesTheFoldersAPackMustNotReach)
{
    // The home, data and Windows folders that refused_game_folder checks the given folder against.
    KeptFolders kept;
    kept.home = "/home/ann";
    kept.data = "/home/ann/.local/share/Quornhal/tallowick/";
    kept.windows = "/windows";
    const std::string problem = refused_game_folder(GetParam().folder, kept, GetParam().fold_case);
    if (*GetParam().error_part == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(GetParam().error_part), std::string::npos) << problem;
}

// Folding case decides both ways: the home folder spelt in other letter case is accepted without
// folding and refused with it. A parent of the data folder is refused as holding it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedGameFolder,
    ::testing::Values(RefusalCase{"Root", "/", false, "root folder"},
                      RefusalCase{"HomeInOtherLetterCaseOnLinux", "/Home/Ann", false, ""},
                      RefusalCase{"HomeInOtherLetterCaseUnderWindowsRules", "/Home/Ann", true, "home folder"},
                      RefusalCase{"DataInOtherLetterCaseUnderWindowsRules",
                                  "/home/ann/.local/share/Quornhal/Tallowick/mods", true, "inside the data"},
                      RefusalCase{"WindowsFolder", "/Windows/System32", true, "Windows folder"},
                      RefusalCase{"HoldsTheData", "/home/ann/.local", true, "holds the data"},
                      RefusalCase{"Relative", "games/G", true, "absolute"},
                      RefusalCase{"Game", "/home/ann/Games/Demo", true, ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Backslashes are separators and case is ignored only with the flag. A prefix must end at a
// separator, so /ab is not within /a, while every absolute path is within /.
TEST(PathIsWithin, ReadsBackslashesAndLetterCaseOnlyUnderWindowsRules)
{
    EXPECT_TRUE(path_is_within("C:\\Games\\Demo\\Data", "c:/games/demo", true));
    EXPECT_FALSE(path_is_within("/Games/Demo/Data", "/games/demo", false));
    EXPECT_FALSE(path_is_within("/a\\b", "/a", false));
    EXPECT_TRUE(path_is_within("/a/b", "/", false));
    EXPECT_FALSE(path_is_within("/ab", "/a", true));
}

}  // namespace
