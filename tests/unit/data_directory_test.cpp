#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <SDL.h>

#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string separator(1, path_separator);

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// ------------------------------------------------------------- the paths

using DataDirectoryPaths = TempDataDir;

TEST_F(DataDirectoryPaths, LiveInTheUsersDataFolder)
{
    const std::string directory = data_directory();

#ifndef _WIN32
    // SDL follows XDG_DATA_HOME, which the fixture points at its own folder.
    EXPECT_EQ(directory.rfind(root(), 0), 0u) << directory;
#endif
    EXPECT_TRUE(ends_with(directory, "Quornhal" + separator + "tallowick" + separator)) << directory;
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_EQ(settings_path, directory + "config.ini");
    EXPECT_EQ(overwrite_directory(), directory + "overwrite" + separator);
    EXPECT_EQ(logs_directory(), directory + "logs" + separator);
}

TEST_F(DataDirectoryPaths, CurrentDirectoryEndsWithOneSeparator)
{
    fs::current_path(root());
    EXPECT_EQ(current_directory(), fs::current_path().string() + separator);

    // A root already ends with a separator and still gets one more.
    const std::string top = fs::current_path().root_path().string();
    fs::current_path(top);
    EXPECT_EQ(current_directory(), top + separator);
}

#ifndef _WIN32
// When SDL can give no data directory, no path is built from nothing: the
// preparation refuses and creates nothing in the working directory. SDL
// cannot create its folder below a file.
TEST_F(DataDirectoryPaths, AreEmptyWhenThereIsNoDataFolder)
{
    write_text_file(root() + separator + "blocker", "x");
    fs::current_path(root());
    set_environment("XDG_DATA_HOME", root() + separator + "blocker");
    refresh_settings_path();

    EXPECT_EQ(data_directory(), "");
    EXPECT_EQ(settings_path, "");
    try {
        prepare_data_directory();
        ADD_FAILURE() << "no error raised";
    } catch (const filesystem_error& error) {
        EXPECT_EQ(error.operation(), "SDL_GetPrefPath");
    }
    EXPECT_FALSE(fs::exists(root() + separator + "mods"));
}
#endif

// The program and loader.exe (which links no SDL) must find the very same
// folder: the platform's data folder against SDL's own answer, for every form
// of XDG_DATA_HOME SDL takes (unset, empty, relative, absolute, ending with
// "/", unusable). On Windows the fixture's application-data folder.
struct DataFolderCase {
    const char* label;
    bool set;
    std::string value;  // relative values are taken in root()
};

class PlatformDataFolder : public TempDataDir, public ::testing::WithParamInterface<DataFolderCase> {};

TEST_P(PlatformDataFolder, IsTheFolderSdlGives)
{
    fs::current_path(root());
#ifndef _WIN32
    const DataFolderCase& c = GetParam();
    write_text_file(root() + "/blocker", "x");
    const char* home = std::getenv("HOME");
    const std::string saved_home = home == nullptr ? std::string() : home;
    set_environment("HOME", root() + "/home");
    std::string value = c.value;
    if (value.rfind("ROOT", 0) == 0)
        value = root() + value.substr(4);
    if (c.set)
        set_environment("XDG_DATA_HOME", value);
    else
        unsetenv("XDG_DATA_HOME");
    // An empty value means the file system's root to SDL; tidy what it made.
    const bool root_folder_there = fs::exists("/Quornhal");
#endif
    char* sdl_path = SDL_GetPrefPath("Quornhal", "tallowick");
    const std::string sdl = sdl_path == nullptr ? std::string() : std::string(sdl_path);
    SDL_free(sdl_path);
    const std::string platform = platform_data_folder();
    const std::string program = data_directory();
#ifndef _WIN32
    if (!root_folder_there) {
        std::error_code ignored;
        fs::remove_all("/Quornhal", ignored);
    }
    set_environment("XDG_DATA_HOME", root());
    if (home != nullptr)
        set_environment("HOME", saved_home);
    else
        unsetenv("HOME");
#endif
    EXPECT_EQ(platform, sdl);
    EXPECT_EQ(program, sdl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformDataFolder,
#ifdef _WIN32
    ::testing::Values(DataFolderCase{"ApplicationData", false, ""}),
#else
    ::testing::Values(DataFolderCase{"Unset", false, ""}, DataFolderCase{"Empty", true, ""},
                      DataFolderCase{"Relative", true, "relative/data"},
                      DataFolderCase{"Absolute", true, "ROOT/absolute"},
                      DataFolderCase{"EndingWithASlash", true, "ROOT/absolute/"},
                      DataFolderCase{"BelowAFile", true, "blocker/data"}),
#endif
    [](const ::testing::TestParamInfo<DataFolderCase>& info) { return std::string(info.param.label); });

// ------------------------------------------------- preparation at start-up

// Each test runs in a working directory of its own (restored afterwards),
// where a "fonts" folder may wait to be moved.
class PrepareDataDirectory : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        work_ = root() + separator + "work" + separator;
        fs::create_directory(work_);
        fs::current_path(work_);
    }

    // Puts a file at `relative` (a '/' path) under `base`, making its folders.
    static void put(const std::string& base, const std::string& relative, const std::string& text)
    {
        const fs::path path = fs::path(base) / fs::path(relative).make_preferred();
        fs::create_directories(path.parent_path());
        write_text_file(path.string(), text);
    }

    std::string fonts() const { return data() + "fonts" + separator; }
    std::string mods() const { return data() + "mods" + separator; }

    std::string work_;
};

TEST_F(PrepareDataDirectory, CreatesTheModsFolder)
{
    prepare_data_directory();

    EXPECT_TRUE(fs::is_directory(mods()));
    EXPECT_FALSE(fs::exists(data() + "fonts"));
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(PrepareDataDirectory, LeavesAnExistingModsFolderUntouched)
{
    put(mods(), "Game/config.ini", "[game]\n");

    prepare_data_directory();

    EXPECT_EQ(read_text_file(mods() + "Game" + separator + "config.ini"), "[game]\n");
}

TEST_F(PrepareDataDirectory, MovesTheFontsReplacingOlderOnesAndRemovesTheSource)
{
    put(work_, "fonts/NotoSans-Regular.ttf", "new sans");
    put(work_, "fonts/NotoEmoji-Regular.ttf", "emoji");
    put(data(), "fonts/NotoSans-Regular.ttf", "old sans");
    put(data(), "fonts/Other.ttf", "other");

    prepare_data_directory();

    EXPECT_EQ(read_text_file(fonts() + "NotoSans-Regular.ttf"), "new sans");
    EXPECT_EQ(read_text_file(fonts() + "NotoEmoji-Regular.ttf"), "emoji");
    EXPECT_EQ(read_text_file(fonts() + "Other.ttf"), "other");
    EXPECT_FALSE(fs::exists(work_ + "fonts"));
    EXPECT_TRUE(console_lines.empty());
}

// A file manager's "Open with" starts the program in the user's folders: a
// "fonts" folder there is the user's own and must stay where it is.
TEST_F(PrepareDataDirectory, AStartWithFilesLeavesTheWorkingFoldersFontsAlone)
{
    put(work_, "fonts/Mine.ttf", "the user's");

    prepare_data_directory(false);

    EXPECT_EQ(read_text_file(work_ + "fonts" + separator + "Mine.ttf"), "the user's");
    EXPECT_FALSE(fs::exists(fonts() + "Mine.ttf"));
    EXPECT_TRUE(fs::is_directory(mods()));
}

TEST_F(PrepareDataDirectory, WithoutAFontsFolderKeepsTheInstalledFonts)
{
    put(data(), "fonts/NotoSans-Regular.ttf", "sans");

    prepare_data_directory();

    EXPECT_EQ(read_text_file(fonts() + "NotoSans-Regular.ttf"), "sans");
    EXPECT_FALSE(fs::exists(work_ + "fonts"));
}

// A fonts folder with sub-folders used to leave them behind after the move,
// so removing the top folder failed and start-up ended at every start.
TEST_F(PrepareDataDirectory, RemovesAFontsTreeWithNestedSubFolders)
{
    put(work_, "fonts/a.ttf", "a");
    put(work_, "fonts/x/y.ttf", "y");
    put(work_, "fonts/x/deeper/z.ttf", "z");
    fs::create_directories(work_ + "fonts" + separator + "empty");

    prepare_data_directory();

    EXPECT_EQ(read_text_file(fonts() + "a.ttf"), "a");
    EXPECT_EQ(read_text_file(fonts() + "x" + separator + "y.ttf"), "y");
    EXPECT_EQ(read_text_file(fonts() + "x" + separator + "deeper" + separator + "z.ttf"), "z");
    EXPECT_TRUE(fs::is_directory(fonts() + "empty"));
    EXPECT_FALSE(fs::exists(work_ + "fonts"));
    EXPECT_TRUE(console_lines.empty());

    // The next start finds nothing to move and nothing to complain about.
    EXPECT_NO_THROW(prepare_data_directory());
    EXPECT_TRUE(console_lines.empty());
    EXPECT_EQ(read_text_file(fonts() + "a.ttf"), "a");
}

#ifndef _WIN32
// A link inside the fonts folder is never followed (its folder's contents
// stay where they are) and never removed, so the folders around it stay.
// That is logged, and start-up goes on.
TEST_F(PrepareDataDirectory, LeavesALinkInsideTheFontsInPlaceAndLogsIt)
{
    put(root(), "elsewhere/linked.ttf", "linked");
    put(work_, "fonts/a.ttf", "a");
    fs::create_directories(work_ + "fonts/sub");
    fs::create_directory_symlink(root() + "/elsewhere", work_ + "fonts/sub/link");

    EXPECT_NO_THROW(prepare_data_directory());

    EXPECT_EQ(read_text_file(fonts() + "a.ttf"), "a");
    EXPECT_FALSE(fs::exists(fonts() + "sub/link"));
    EXPECT_EQ(read_text_file(root() + "/elsewhere/linked.ttf"), "linked");
    EXPECT_TRUE(fs::is_symlink(work_ + "fonts/sub/link"));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] ", 0), 0u) << console_lines[0];
    EXPECT_NE(console_lines[0].find(work_ + "fonts/sub/link"), std::string::npos) << console_lines[0];
}

// A folder that the system refuses to remove. Privileged users are not
// refused, so the case is skipped for them.
TEST_F(PrepareDataDirectory, LogsAFolderTheSystemRefusesToRemove)
{
    fs::create_directories(work_ + "fonts/locked/inner");
    fs::permissions(work_ + "fonts/locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::error_code probe;
    write_text_file(work_ + "fonts/locked/probe", "x");
    if (fs::remove(work_ + "fonts/locked/probe", probe)) {
        fs::permissions(work_ + "fonts/locked", fs::perms::owner_all);
        GTEST_SKIP() << "running with privileges that bypass folder permissions";
    }

    EXPECT_NO_THROW(prepare_data_directory());
    fs::permissions(work_ + "fonts/locked", fs::perms::owner_all);

    EXPECT_TRUE(fs::is_directory(fonts() + "locked/inner"));
    EXPECT_TRUE(fs::exists(work_ + "fonts/locked/inner"));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find(work_ + "fonts/locked/inner"), std::string::npos) << console_lines[0];
}
#endif

// Failures while preparing still end start-up: they are raised.
TEST_F(PrepareDataDirectory, RaisesWhenTheModsFolderCannotBeMade)
{
    write_text_file(data() + "mods", "in the way");
    try {
        prepare_data_directory();
        ADD_FAILURE() << "no error raised";
    } catch (const filesystem_error& error) {
        EXPECT_EQ(error.operation(), "create_directories");
    }
}

// The fonts are optional: a "fonts" file in the data directory ended the
// start; now it is a line, and the fonts stay where they were.
TEST_F(PrepareDataDirectory, AFontsFileInTheDataDirectoryIsALineAndStartUpGoesOn)
{
    put(work_, "fonts/a.ttf", "a");
    write_text_file(data() + "fonts", "in the way");

    EXPECT_NO_THROW(prepare_data_directory());

    EXPECT_TRUE(fs::is_directory(mods()));
    EXPECT_EQ(read_text_file(work_ + "fonts" + separator + "a.ttf"), "a");
    EXPECT_EQ(read_text_file(data() + "fonts"), "in the way");
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] The fonts folder was not moved: create_directory", 0), 0u)
        << console_lines[0];
}

#ifndef _WIN32
// What stands at "fonts" in the working directory, or inside it, that the
// move must not follow or take: each is left alone with an error line, the
// rest of the start goes on, and nothing outside the fonts folder moves.
struct HostileFontsCase {
    const char* name;
    std::function<void(const std::string& work, const std::string& root)> arrange;
    const char* line;  // the start of the one error line
};

class HostileFonts : public PrepareDataDirectory, public ::testing::WithParamInterface<HostileFontsCase> {};

TEST_P(HostileFonts, AreLeftAloneWithALine)
{
    put(work_, "documents/letter.txt", "mine");
    put(work_, "loader.exe", "loader");
    put(root(), "elsewhere/keep.txt", "keep");
    GetParam().arrange(work_, root());

    EXPECT_NO_THROW(prepare_data_directory());

    EXPECT_TRUE(fs::is_directory(mods()));
    EXPECT_EQ(read_text_file(work_ + "documents/letter.txt"), "mine");
    EXPECT_EQ(read_text_file(work_ + "loader.exe"), "loader");
    EXPECT_EQ(read_text_file(root() + "/elsewhere/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(fonts() + "letter.txt"));
    EXPECT_FALSE(fs::exists(fonts() + "keep.txt"));
    EXPECT_FALSE(fs::exists(fonts() + "loader.exe"));
    ASSERT_EQ(console_lines.size(), 1u) << ::testing::PrintToString(console_lines);
    EXPECT_EQ(console_lines[0].rfind(std::string("[ ERROR ] ") + GetParam().line, 0), 0u) << console_lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    FontsMove, HostileFonts,
    ::testing::Values(
        HostileFontsCase{"LinkToTheParentInside",
                         [](const std::string& work, const std::string&) {
                             fs::create_directory(work + "fonts");
                             fs::create_directory_symlink("..", work + "fonts/loop");
                         },
                         "The moved fonts folder still holds"},
        HostileFontsCase{"LinkLoopInside",
                         [](const std::string& work, const std::string&) {
                             fs::create_directory(work + "fonts");
                             fs::create_symlink("loop", work + "fonts/loop");
                         },
                         "The moved fonts folder still holds"},
        HostileFontsCase{"FifoInside",
                         [](const std::string& work, const std::string&) {
                             fs::create_directory(work + "fonts");
                             mkfifo((work + "fonts/pipe.ttf").c_str(), 0600);
                         },
                         "The moved fonts folder still holds"},
        HostileFontsCase{"FontsIsALinkToAFolder",
                         [](const std::string& work, const std::string& root) {
                             fs::create_directory_symlink(root + "/elsewhere", work + "fonts");
                         },
                         "\""},
        HostileFontsCase{"FontsIsAFile",
                         [](const std::string& work, const std::string&) { write_text_file(work + "fonts", "x"); },
                         "\""},
        HostileFontsCase{"FontsIsAFifo",
                         [](const std::string& work, const std::string&) { mkfifo((work + "fonts").c_str(), 0600); },
                         "\""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
