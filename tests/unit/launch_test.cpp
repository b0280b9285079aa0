// "Play": the stand-in loader records what it was started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/command_line.h"
#include "common/frame_thread.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/launch.h"
#include "mods/loader_report.h"
#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// `path` with the platform's separator in place of '/'.
std::string native(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = path_separator;
    }
    return path;
}

// One start of the stand-in loader: its working directory, its argv and (on
// Windows) the command line it was given.
struct LoaderCall {
    std::string cwd;
    std::vector<std::string> arguments;
    std::string command_line;
};

// The records in `file`, complete ones only.
std::vector<LoaderCall> read_loader_calls(const std::string& file)
{
    std::vector<LoaderCall> calls;
    LoaderCall current;
    const std::string text = read_text_file(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("cwd=", 0) == 0)
            current.cwd = line.substr(4);
        else if (line.rfind("arg=", 0) == 0)
            current.arguments.push_back(line.substr(4));
        else if (line.rfind("cmdline=", 0) == 0)
            current.command_line = line.substr(8);
        else if (line == "end") {
            calls.push_back(current);
            current = LoaderCall();
        }
    }
    return calls;
}

// Waits (at most ten seconds) until `count` records are in `file`.
std::vector<LoaderCall> wait_for_loader_calls(const std::string& file, size_t count)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<LoaderCall> calls = read_loader_calls(file);
    while (calls.size() < count && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        calls = read_loader_calls(file);
    }
    return calls;
}

// Checks that `call` received the four values. A Windows program gets one
// command line, which the loader splits by its own rules (a backslash before
// a quote escapes it there), so on Windows the text itself is compared; a
// POSIX program gets the items as they were.
void expect_loader_values(const LoaderCall& call, const std::string& exe, const std::string& cwd,
                          const std::string& game, const std::string& pack)
{
#ifdef _WIN32
    EXPECT_EQ(call.command_line, "--exe \"" + exe + "\" --cwd \"" + cwd + "\" --game \"" + game +
                                     "\" --modpack \"" + pack + "\"");
#else
    EXPECT_EQ(call.arguments,
              (std::vector<std::string>{"--exe", exe, "--cwd", cwd, "--game", game, "--modpack", pack}));
#endif
}

// The program's current directory is a fresh folder holding the stand-in
// loader as loader.exe; "Demo" with the pack "Extra" is loaded.
class LaunchTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        fs::create_directories(root() + "/work");
        // The program sees its current directory with links resolved.
        work_ = fs::canonical(root() + "/work").string();
        fs::copy_file(FAKE_LOADER_PATH, work_ + "/loader.exe");
        ASSERT_TRUE(platform_set_current_directory(work_));
        selection.game_name = "Demo";
        selection.game_path = "/games/Demo/demo.exe";
        selection.pack_name = "Extra";
    }

    void TearDown() override
    {
        // Every started loader's lines are in before the next test.
        finish_followed_loaders();
        set_environment("FAKE_LOADER_STDERR", "");
        set_environment("FAKE_LOADER_STATUS", "");
        set_environment("FAKE_LOADER_CUT_SHORT", "");
        TempDataDir::TearDown();
    }

    // Waits (at most ten seconds) until every loader has ended and runs what
    // their followers posted, as the next frame would.
    static void finish_followed_loaders()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loaders_being_followed() > 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run_posted_to_frame_thread();
    }

    std::string calls_file() const { return work_ + "/loader-calls.txt"; }

    std::string work_;
};

// The four values Play passes and the command line a Windows loader gets
// from them: each value between double quotes, unaltered and unescaped.
struct CommandLineCase {
    const char* label;
    std::string exe;
    std::string cwd;
    std::string game;
    std::string pack;
    std::string command_line;
};

class PlayCommandLine : public LaunchTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(PlayCommandLine, QuotesEachValueWithoutEscapingAndKeepsItWhole)
{
    const CommandLineCase& c = GetParam();
    selection.game_path = c.exe;
    selection.cwd = c.cwd;
    selection.game_name = c.game;
    selection.pack_name = c.pack;

    launch_game();

    const std::vector<LoaderCall> calls = wait_for_loader_calls(calls_file(), 1);
    ASSERT_EQ(calls.size(), 1u);
    expect_loader_values(calls[0], c.exe, c.cwd, c.game, c.pack);
    // What the Windows platform layer makes of the same arguments, on every
    // system (Linux passes the items as they are).
    EXPECT_EQ(join_option_pairs(loader_arguments(c.exe, c.cwd, c.game, c.pack)), c.command_line);
}

const std::string long_path(5000, 'p');

INSTANTIATE_TEST_SUITE_P(
    Values, PlayCommandLine,
    ::testing::Values(
        CommandLineCase{"WindowsPaths", "C:\\G\\g.exe", "C:\\G", "Demo", "Extra",
                        "--exe \"C:\\G\\g.exe\" --cwd \"C:\\G\" --game \"Demo\" --modpack \"Extra\""},
        CommandLineCase{"EmptyValues", "", "", "", "", "--exe \"\" --cwd \"\" --game \"\" --modpack \"\""},
        CommandLineCase{"QuoteAndPercent", "a\"b", "%s", "G", "P",
                        "--exe \"a\"b\" --cwd \"%s\" --game \"G\" --modpack \"P\""},
        CommandLineCase{"LongValue", long_path, "c", "g", "m",
                        "--exe \"" + long_path + "\" --cwd \"c\" --game \"g\" --modpack \"m\""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.label; });

// The working directory as stored, as passed, and as kept afterwards.
struct CwdCase {
    const char* label;
    std::string stored;
    std::string passed;
};

class LaunchCwd : public LaunchTest, public ::testing::WithParamInterface<CwdCase> {};

TEST_P(LaunchCwd, DropsOneTrailingSeparatorAndKeepsTheChange)
{
    selection.cwd = GetParam().stored;

    launch_game();

    EXPECT_EQ(selection.cwd, GetParam().passed);
    const std::vector<LoaderCall> calls = wait_for_loader_calls(calls_file(), 1);
    ASSERT_EQ(calls.size(), 1u);
    expect_loader_values(calls[0], "/games/Demo/demo.exe", GetParam().passed, "Demo", "Extra");
    EXPECT_TRUE(console_lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cwd, LaunchCwd,
    ::testing::Values(CwdCase{"TrailingSeparator", native("/games/X/"), native("/games/X")},
                      CwdCase{"NoTrailingSeparator", native("/games/X"), native("/games/X")},
                      CwdCase{"Empty", "", ""},
                      CwdCase{"TwoTrailingSeparators", native("/g//"), native("/g/")},
                      CwdCase{"RootOnly", native("/"), ""}),
    [](const ::testing::TestParamInfo<CwdCase>& info) { return info.param.label; });

TEST_F(LaunchTest, LoaderStartsInTheProgramsCurrentDirectory)
{
    selection.cwd = native("/games/Demo/");
    launch_game();
    const std::vector<LoaderCall> calls = wait_for_loader_calls(calls_file(), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(fs::equivalent(calls[0].cwd, work_)) << calls[0].cwd;
}

TEST_F(LaunchTest, ValuesWithSpacesAndQuotesStayOneItemEach)
{
    selection.game_path = "/my games/the \"best\" game.exe";
    selection.cwd = native("/my games/");
    selection.game_name = "A Game";
    selection.pack_name = "Pack %s";
    launch_game();
    const std::vector<LoaderCall> calls = wait_for_loader_calls(calls_file(), 1);
    ASSERT_EQ(calls.size(), 1u);
    expect_loader_values(calls[0], "/my games/the \"best\" game.exe", native("/my games"), "A Game",
                         "Pack %s");
}

TEST_F(LaunchTest, TwoPressesStartTwoLoadersAndShortenOnlyOnce)
{
    selection.cwd = native("/games/Demo/");
    launch_game();
    launch_game();
    const std::vector<LoaderCall> calls = wait_for_loader_calls(calls_file(), 2);
    ASSERT_EQ(calls.size(), 2u);
    for (const LoaderCall& call : calls)
        expect_loader_values(call, "/games/Demo/demo.exe", native("/games/Demo"), "Demo", "Extra");
    EXPECT_EQ(selection.cwd, native("/games/Demo"));
}

TEST_F(LaunchTest, LoaderLinesAndItsEndReachTheConsoleOnTheFrameThread)
{
    // Pieces written apart, a line split between two of them, an error line,
    // and a last line without its end.
    set_environment("FAKE_LOADER_STDERR", "loader: game \"De|mo\"\nloader: refused: no pack|\nwithout end");
    set_environment("FAKE_LOADER_STATUS", "65");
    selection.cwd = native("/games/Demo/");

    launch_game();
    finish_followed_loaders();

    EXPECT_EQ(console_lines,
              (std::vector<std::string>{
                  "[ INFO ] loader: game \"Demo\"", "[ ERROR ] loader: refused: no pack",
                  "[ INFO ] loader: without end",
                  "[ ERROR ] Loader for Demo with Extra refused: a name or folder did not pass its checks (status 65)"}));
}

// Killed, the Windows loader once reported status 0 as an ordinary ending
// while the game folder still held the pack: without the loader's closing
// line the ending is an error saying the Play was cut short, whatever the
// status.
class CutShortPlay : public LaunchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutShortPlay, SaysSoWhateverTheStatus)
{
    set_environment("FAKE_LOADER_STDERR", "loader: laying in|\n");
    set_environment("FAKE_LOADER_STATUS", GetParam());
    set_environment("FAKE_LOADER_CUT_SHORT", "1");
    selection.cwd = native("/games/Demo/");

    launch_game();
    finish_followed_loaders();

    ASSERT_EQ(console_lines.size(), 2u);
    EXPECT_EQ(console_lines[0], "[ INFO ] loader: laying in");
    EXPECT_EQ(console_lines[1].rfind("[ ERROR ] Loader for Demo with Extra: the Play was cut short (status " +
                                         std::string(GetParam()) + ")",
                                     0),
              0u)
        << console_lines[1];
#ifdef _WIN32
    EXPECT_NE(console_lines[1].find("the game folder still holds the pack; it is put back at the next start"),
              std::string::npos)
        << console_lines[1];
#endif
}

INSTANTIATE_TEST_SUITE_P(Statuses, CutShortPlay, ::testing::Values("0", "3", "65"));

// The closing line itself is no console line: the ending says the same.
TEST_F(LaunchTest, TheClosingLineGivesTheOrdinaryEnding)
{
    set_environment("FAKE_LOADER_STATUS", "3");
    selection.cwd = native("/games/Demo/");

    launch_game();
    finish_followed_loaders();

    EXPECT_EQ(console_lines,
              std::vector<std::string>{"[ INFO ] Loader for Demo with Extra: the game ended with status 3"});
}

TEST_F(LaunchTest, ASecondPlayIsReportedOnItsOwn)
{
    selection.cwd = native("/games/Demo/");
    launch_game();
    selection.pack_name = "Other";
    launch_game();
    finish_followed_loaders();

    std::vector<std::string> sorted = console_lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"[ INFO ] Loader for Demo with Extra: the game ended with status 0",
                                                "[ INFO ] Loader for Demo with Other: the game ended with status 0"}));
}

TEST_F(LaunchTest, AMissingLoaderIsLoggedWithItsPath)
{
    fs::remove(work_ + "/loader.exe");
    selection.cwd = native("/games/Demo/");

    launch_game();

    EXPECT_EQ(selection.cwd, native("/games/Demo"));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] ", 0), 0u);
    EXPECT_NE(console_lines[0].find(work_ + path_separator + "loader.exe"), std::string::npos)
        << console_lines[0];
    EXPECT_FALSE(fs::exists(calls_file()));
}

}  // namespace
