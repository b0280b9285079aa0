// Paths as the system gives them. The resolved form, as the loaders' checks
// compare folders: "." and ".." gone, a path past Windows' old 260-character
// limit resolved like any other (the Windows loader's game folder may lie
// that deep), and on POSIX a link resolved to what it leads to. And a path
// ready for a line: one kind of separator, the system's.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace {

const std::string sep(1, path_separator);

// A name of 60 letters: five of them pass 260 characters.
std::string long_name(char letter)
{
    return std::string(60, letter);
}

struct RealPathCase {
    const char* label;
    std::string given;     // below the case's folder
    std::string expected;  // below the case's folder; empty: nothing resolves
    bool folder;
};

class PlatformRealPath : public TempDataDir, public ::testing::WithParamInterface<RealPathCase> {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        base_ = make_temp_folder();
        std::string deep = base_;
        for (char letter : {'a', 'b', 'c', 'd', 'e'})
            deep += sep + long_name(letter);
        make_directories(deep + sep + "Game");
        write_text_file(deep + sep + "Game" + sep + "game.exe", "x");
        make_directories(base_ + sep + "Games" + sep + "Demo");
        write_text_file(base_ + sep + "Games" + sep + "Demo" + sep + "settings.ini", "x");
        // The base itself as the system names it (a temporary folder may
        // lie below a link, /tmp on some systems).
        bool folder = false;
        std::string error;
        real_base_ = platform_real_path(base_, folder, error);
        ASSERT_FALSE(real_base_.empty()) << error;
    }
    void TearDown() override
    {
        remove_path(base_, true);
        TempDataDir::TearDown();
    }
    std::string base_, real_base_;
};

TEST_P(PlatformRealPath, ResolvesAsTheSystemDoes)
{
    const RealPathCase& c = GetParam();
    bool folder = !c.folder;
    std::string error;
    const std::string real = platform_real_path(base_ + sep + c.given, folder, error);
    if (c.expected.empty()) {
        EXPECT_EQ(real, "") << c.label;
        EXPECT_FALSE(error.empty()) << c.label << ": no reason given";
        return;
    }
    EXPECT_EQ(real, real_base_ + sep + c.expected) << c.label << ": " << error;
    EXPECT_EQ(folder, c.folder) << c.label;
}

std::string deep_path(const std::string& last)
{
    std::string path;
    for (char letter : {'a', 'b', 'c', 'd', 'e'})
        path += long_name(letter) + sep;
    return path + last;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformRealPath,
    ::testing::Values(
        RealPathCase{"a folder", "Games" + sep + "Demo", "Games" + sep + "Demo", true},
        RealPathCase{"a file", "Games" + sep + "Demo" + sep + "settings.ini",
                     "Games" + sep + "Demo" + sep + "settings.ini", false},
        RealPathCase{"dot and dot-dot parts", "Games" + sep + "." + sep + "Demo" + sep + ".." + sep + "Demo",
                     "Games" + sep + "Demo", true},
        RealPathCase{"a folder past 260 characters", deep_path("Game"), deep_path("Game"), true},
        RealPathCase{"a file past 260 characters", deep_path("Game" + sep + "game.exe"),
                     deep_path("Game" + sep + "game.exe"), false},
        RealPathCase{"dot-dot past 260 characters", deep_path("Game" + sep + ".." + sep + "Game"),
                     deep_path("Game"), true},
        RealPathCase{"nothing there", "Games" + sep + "Gone", "", false},
        RealPathCase{"nothing there, past 260 characters", deep_path("Gone"), "", false}));

#ifndef _WIN32
// POSIX resolves a link on the way to what it leads to.
TEST_F(PlatformRealPath, ALinkOnTheWayIsResolved)
{
    ASSERT_EQ(symlink((base_ + "/Games").c_str(), (base_ + "/Library").c_str()), 0);
    bool folder = false;
    std::string error;
    EXPECT_EQ(platform_real_path(base_ + "/Library/Demo", folder, error), real_base_ + "/Games/Demo") << error;
    EXPECT_TRUE(folder);
}
#endif

struct LineCase {
    const char* label;
    const char* path;
    const char* on_windows;
    const char* elsewhere;
};

class PathForLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PathForLine, ShowsOneSeparator)
{
    const LineCase& c = GetParam();
#ifdef _WIN32
    EXPECT_EQ(path_for_line(c.path), c.on_windows) << c.label;
#else
    EXPECT_EQ(path_for_line(c.path), c.elsewhere) << c.label;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathForLine,
    ::testing::Values(
        LineCase{"a data directory's path joined with slashes", "C:\\Users\\me\\tallowick\\overwrite/Demo/Night",
                 "C:\\Users\\me\\tallowick\\overwrite\\Demo\\Night",
                 "C:\\Users\\me\\tallowick\\overwrite/Demo/Night"},
        LineCase{"slashes only", "/home/me/Games/Demo", "\\home\\me\\Games\\Demo", "/home/me/Games/Demo"},
        LineCase{"the long-path form", "\\\\?\\C:\\Games\\Demo", "\\\\?\\C:\\Games\\Demo",
                 "\\\\?\\C:\\Games\\Demo"},
        LineCase{"a share", "\\\\server\\share/Games", "\\\\server\\share\\Games", "\\\\server\\share/Games"},
        LineCase{"no separator", "Demo", "Demo", "Demo"}, LineCase{"nothing", "", "", ""}));

}  // namespace
