// The POSIX platform layer: processes, the file dialog and shell requests,
// driven through stand-in programs put first on PATH.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Polls `done` for at most ten seconds; returns its last answer.
template <typename Check>
bool eventually(Check done)
{
    // The deadline comes from the steady clock, so a change to the wall clock during a test
    // neither shortens nor stretches the wait.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline is checked only after `done` answers false, and the sleep is 10 ms between
    // asks. A check that is already true returns at once, and the last answer before giving up
    // decides the result.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The lines of `path`; empty when it is missing.
std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    // On a missing file the stream fails to open and getline fails at once, giving the empty
    // vector. Lines come without their newline characters.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Children of this process that have ended but were not waited for.
int zombie_children()
{
    // The /proc/self link's target is this process's id as text, the same form as the parent-id
    // field in each stat file.
    const std::string self = fs::read_symlink("/proc/self").string();
    int zombies = 0;
    std::error_code ignored;
    // An error opening /proc is swallowed through `ignored`, leaving no entries and a count of
    // zero.
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string stat = read_text_file(entry.path().string() + "/stat");
        // "pid (name) S ppid ...": the name may hold spaces and parentheses.
        const size_t close = stat.rfind(')');
        // The last ')' ends the name. After it come a space, the one-letter state and another
        // space, so ppid starts at close + 4. For "42 (a) b) Z 7", close is 8, the state at 10 is
        // 'Z', and ppid at 12 is "7".
        if (close == std::string::npos || close + 4 > stat.size())
            continue;
        const char state = stat[close + 2];
        const size_t ppid_start = close + 4;
        // If no space follows, find gives npos and the subtraction wraps, so substr takes the rest
        // of the text.
        const std::string ppid = stat.substr(ppid_start, stat.find(' ', ppid_start) - ppid_start);
        // Only ended children of this very process count; zombies with other parents are left out.
        if (ppid == self && state == 'Z')
            ++zombies;
    }
    return zombies;
}

// A temporary folder first on PATH, for stand-in programs; PATH is put back
// afterwards.
class StandInPrograms : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        const char* path = std::getenv("PATH");
        // A missing PATH is saved as empty, so TearDown later sets PATH to an empty string rather
        // than removing it.
        saved_path_ = path ? path : "";
        bin_ = root() + "/bin";
        fs::create_directories(bin_);
        setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    }

    void TearDown() override
    {
        // PATH is put back even when the test replaced it entirely through use_only_stand_ins.
        setenv("PATH", saved_path_.c_str(), 1);
        TempDataDir::TearDown();
    }

    // A shell script `name` in the stand-in folder.
    void add_program(const std::string& name, const std::string& body)
    {
        const std::string file = bin_ + "/" + name;
        write_text_file(file, "#!/bin/sh\n" + body);
        // Without the execute bit the script could not be started. owner_all grants it to the
        // owner, and the "#!/bin/sh" line makes the system run the file with sh.
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }

    // Only the stand-in folder on PATH.
    void use_only_stand_ins() { setenv("PATH", bin_.c_str(), 1); }

    std::string bin_;
    std::string saved_path_;
};

using PlatformStartProcess = StandInPrograms;

TEST_F(PlatformStartProcess, PassesArgvAndDirectoryAsGiven)
{
    // The canonical form matches the folder the child reports as its working directory, and the
    // space in "work dir" checks that the folder is passed as one path.
    const std::string work = fs::canonical(root()).string() + "/work dir";
    fs::create_directories(work);
    // The arguments include a space inside a value, an empty string and a double quote. Each must
    // reach the child as its own argument, neither split nor dropped.
    const std::vector<std::string> arguments = {"--exe", "/a b/c.exe", "--cwd", "", "x\"y"};
    std::string error;

    ASSERT_TRUE(platform_start_process(FAKE_LOADER_PATH, arguments, work, error)) << error;

    const std::string calls = work + "/loader-calls.txt";
    // The child may still be writing after the call returns, so the test polls for all seven lines
    // (cwd, five arguments, end) instead of reading once.
    ASSERT_TRUE(eventually([&] { return lines_of(calls).size() == 7; }));
    EXPECT_EQ(lines_of(calls), (std::vector<std::string>{"cwd=" + work, "arg=--exe", "arg=/a b/c.exe",
                                                         "arg=--cwd", "arg=", "arg=x\"y", "end"}));
}

TEST_F(PlatformStartProcess, LeavesNoZombieBehind)
{
    const std::string work = fs::canonical(root()).string();
    std::string error;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(platform_start_process(FAKE_LOADER_PATH, {"--exe"}, work, error)) << error;
    // Three starts with one argument each record three lines apiece, nine in all. Only after they
    // have all written is the count of unreaped children expected to fall to zero.
    ASSERT_TRUE(eventually([&] { return lines_of(work + "/loader-calls.txt").size() == 9; }));
    EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
}

TEST_F(PlatformStartProcess, EnvironmentIsInherited)
{
    add_program("print-env", "echo \"$TALLOWICK_TEST_MARK\" > \"$1\"\n");
    // The variable is set in this process just before the start. Finding "inherited" in the file
    // shows the child received this process's environment.
    setenv("TALLOWICK_TEST_MARK", "inherited", 1);
    const std::string out = root() + "/env.txt";
    std::string error;
    ASSERT_TRUE(platform_start_process(bin_ + "/print-env", {"print-env", out}, root(), error));
    EXPECT_TRUE(eventually([&] { return lines_of(out) == std::vector<std::string>{"inherited"}; }));
    unsetenv("TALLOWICK_TEST_MARK");
}

struct UnstartableProgram {
    const char* label;
    std::string file;      // relative to the temporary folder
    bool make_it;          // a plain, non-executable file
    std::string reason;
};

class PlatformStartFailure : public StandInPrograms,
                             public ::testing::WithParamInterface<UnstartableProgram> {};

TEST_P(PlatformStartFailure, ReportsTheReason)
{
    // A missing file gives ENOENT. A plain text file written without execute permission gives
    // EACCES.
    const std::string file = root() + "/" + GetParam().file;
    if (GetParam().make_it)
        write_text_file(file, "not a program");
    std::string error;
    EXPECT_FALSE(platform_start_process(file, {"x"}, root(), error));
    // Both the plain and the watched start must fail with the same strerror text, so the message
    // matches this system's wording.
    EXPECT_EQ(error, GetParam().reason);
    WatchedProcess watched;
    // Cleared so the next check sees only the watched start's message.
    error.clear();
    EXPECT_FALSE(platform_start_watched_process(file, {"x"}, root(), watched, error));
    EXPECT_EQ(error, GetParam().reason);
    // The output descriptor stays -1 after a failed start, so no pipe is left to read or close.
    EXPECT_EQ(watched.output, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PlatformStartFailure,
    ::testing::Values(UnstartableProgram{"Missing", "loader.exe", false, std::strerror(ENOENT)},
                      UnstartableProgram{"NotExecutable", "loader.exe", true, std::strerror(EACCES)}),
    [](const ::testing::TestParamInfo<UnstartableProgram>& info) { return info.param.label; });

// A watched child: what it writes on stderr comes through the pipe; its
// stdout and the descriptor named for the game stay the program's own.
struct WatchedCase {
    const char* label;
    std::string script;
    // What the child writes on its stderr, as read back through the watched output.
    std::string through_pipe;
    // What lands in the file that stands in for this program's own stderr.
    std::string to_program_stderr;
    // The value expected from platform_wait_watched_process.
    std::int64_t status;
};

class PlatformWatchedProcess : public StandInPrograms, public ::testing::WithParamInterface<WatchedCase> {};

TEST_P(PlatformWatchedProcess, PipesOnlyStderrAndGivesTheStatus)
{
    add_program("child", GetParam().script);
    const std::string program_stderr = root() + "/stderr.txt";
    write_text_file(program_stderr, "");
    // The program's standard error is a file for the time of the start.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    std::FILE* file = std::fopen(program_stderr.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    // Descriptor 2 now refers to the file, opened for appending. fclose closes only the FILE's own
    // descriptor, and the copy at 2 stays open.
    dup2(fileno(file), STDERR_FILENO);
    std::fclose(file);
    WatchedProcess watched;
    std::string error;
    const bool started = platform_start_watched_process(bin_ + "/child", {"child"}, root(), watched, error);
    // The real stderr is put back right after the start and before any ASSERT can return, so a
    // failed start does not leave the test runner writing into the file.
    dup2(saved, STDERR_FILENO);
    close(saved);
    ASSERT_TRUE(started) << error;

    std::string through_pipe;
    // With 3-byte reads, "to-pipe\n" (8 bytes) arrives as 3, 3 and 2 bytes, so the loop must join
    // partial reads. A read of 0 ends it.
    char chunk[3];  // small reads: lines arrive in pieces
    for (size_t got; (got = platform_read_watched_output(watched, chunk, sizeof chunk)) > 0;)
        through_pipe.append(chunk, got);
    EXPECT_EQ(through_pipe, GetParam().through_pipe);
    EXPECT_EQ(platform_wait_watched_process(watched), GetParam().status);
    // After the wait the process handle is expected to be -1.
    EXPECT_EQ(watched.process, -1);
    // Only text sent to the descriptor named in the script's environment reaches this file.
    // "to-stdout" shows up neither here nor in the pipe.
    EXPECT_EQ(read_text_file(program_stderr), GetParam().to_program_stderr);
}

// "exit 3" gives a status of 3. In the Signal case the shell ends itself with TERM, signal 15,
// which is expected as 128 + 15 = 143. Output without a trailing newline must still come through
// whole.
INSTANTIATE_TEST_SUITE_P(
    Children, PlatformWatchedProcess,
    ::testing::Values(
        WatchedCase{"ExitStatus",
                    "echo to-pipe >&2\necho to-stdout\necho game >&\"$TALLOWICK_GAME_STDERR_FD\"\nexit 3\n",
                    "to-pipe\n", "game\n", 3},
        WatchedCase{"Signal", "printf 'no newline' >&2\nkill -TERM $$\n", "no newline", "", 128 + 15}),
    [](const ::testing::TestParamInfo<WatchedCase>& info) { return info.param.label; });

using PlatformChooseExecutable = StandInPrograms;

TEST_F(PlatformChooseExecutable, WithoutZenityReportsIt)
{
    use_only_stand_ins();
    char buffer[260] = "typed";
    std::string error;
    EXPECT_FALSE(platform_choose_executable(buffer, sizeof buffer, "/games/", error));
    EXPECT_EQ(error, "no file dialog program found (install zenity)");
    // On failure the buffer keeps what was typed.
    EXPECT_STREQ(buffer, "typed");
}

// The dialog as Linux games need it: opened in the folder asked for (New
// Game's start folder), else in the home folder, never in the program's own
// (where it selected loader.exe), every file shown first.
class PlatformChooseExecutableHere : public StandInPrograms {
protected:
    void SetUp() override
    {
        StandInPrograms::SetUp();
        const char* home = std::getenv("HOME");
        // Whether HOME existed at all is kept, so TearDown can remove it again instead of setting
        // it to an empty string.
        had_home_ = home != nullptr;
        saved_home_ = had_home_ ? home : "";
        args_ = root() + "/zenity-args.txt";
        add_program("zenity", "for a in \"$@\"; do echo \"$a\" >> '" + args_ +
                                  "'; done\necho '/games/My Game/game.exe'\n");
    }

    void TearDown() override
    {
        if (had_home_)
            setenv("HOME", saved_home_.c_str(), 1);
        else
            unsetenv("HOME");
        StandInPrograms::TearDown();
    }

    // The dialog's arguments when the program runs in `working_folder`.
    std::vector<std::string> dialog_arguments(const std::string& working_folder)
    {
        // 260 bytes easily hold the 23-character answer and its terminator.
        char buffer[260] = "typed";
        std::string error;
        EXPECT_TRUE(platform_choose_executable(buffer, sizeof buffer, working_folder, error));
        EXPECT_STREQ(buffer, "/games/My Game/game.exe");
        EXPECT_EQ(error, "");
        return lines_of(args_);
    }

    // The --filename value always ends in a slash, whether it came from HOME or from the folder
    // asked for. "All files" is the first filter.
    static std::vector<std::string> expected(const std::string& home)
    {
        return {"--file-selection", "--title=Select your game executable", "--file-filter=All files | *",
                "--file-filter=Executable (.exe) | *.exe", "--filename=" + home};
    }

    std::string args_;
    bool had_home_ = false;
    std::string saved_home_;
};

TEST_F(PlatformChooseExecutableHere, OpensInTheHomeFolderShowingAllFiles)
{
    setenv("HOME", "/home/player", 1);
    // An empty working folder falls back to HOME, with a slash added.
    EXPECT_EQ(dialog_arguments(""), expected("/home/player/"));
}

TEST_F(PlatformChooseExecutableHere, OpensInTheFolderAskedFor)
{
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(dialog_arguments("/games/steamapps/common"), expected("/games/steamapps/common/"));
}

TEST_F(PlatformChooseExecutableHere, WithoutHomeTheUsersEntryNamesIt)
{
    unsetenv("HOME");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    std::string home = entry->pw_dir;
    // The password entry's folder gets a slash only when it lacks one, as the expected arguments
    // always end in one.
    if (home.back() != '/')
        home += '/';
    EXPECT_EQ(dialog_arguments(""), expected(home));
}

TEST_F(PlatformChooseExecutable, ChosenFolderFillsTheBuffer)
{
    const std::string args = root() + "/zenity-args.txt";
    // The answer contains a space and must fill the buffer whole.
    add_program("zenity", "for a in \"$@\"; do echo \"$a\" >> '" + args +
                              "'; done\necho '/usr/share/games/my game'\n");
    char buffer[260] = "typed";
    std::string error;

    EXPECT_TRUE(platform_choose_folder(buffer, sizeof buffer, "/usr/games", error));

    EXPECT_STREQ(buffer, "/usr/share/games/my game");
    EXPECT_EQ(error, "");
    // The folder dialog adds --directory and gives the start folder with a trailing slash.
    EXPECT_EQ(lines_of(args), (std::vector<std::string>{"--file-selection", "--directory",
                                                        "--title=Select the folder the mods go over",
                                                        "--filename=/usr/games/"}));
}

struct DialogOutcome {
    const char* label;
    std::string script;
};

class PlatformDialogLeavesBuffer : public StandInPrograms,
                                   public ::testing::WithParamInterface<DialogOutcome> {};

TEST_P(PlatformDialogLeavesBuffer, ReturnsFalse)
{
    add_program("zenity", GetParam().script);
    // The 16-byte buffer holds at most 15 characters, so the 26-character path in
    // TooLongForTheBuffer cannot fit.
    char buffer[16] = "typed";
    std::string error;
    EXPECT_FALSE(platform_choose_executable(buffer, sizeof buffer, "/", error));
    EXPECT_STREQ(buffer, "typed");
    // An empty error separates a cancel, an answer that does not fit, or an empty answer from a
    // missing dialog program, which reports a reason.
    EXPECT_EQ(error, "");
    EXPECT_FALSE(platform_choose_folder(buffer, sizeof buffer, "/", error));
    EXPECT_STREQ(buffer, "typed");
    EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PlatformDialogLeavesBuffer,
    ::testing::Values(DialogOutcome{"Cancelled", "exit 1\n"},
                      DialogOutcome{"TooLongForTheBuffer", "echo /a/very/long/path/game.exe\n"},
                      DialogOutcome{"NothingChosen", "echo\n"}),
    [](const ::testing::TestParamInfo<DialogOutcome>& info) { return info.param.label; });

using PlatformShellRequests = StandInPrograms;

TEST_F(PlatformShellRequests, OpenAndExploreHandThePathToXdgOpen)
{
    const std::string record = root() + "/xdg-open.txt";
    // The script records the number of arguments and the first one. "1:" therefore shows each
    // path, spaces included, arrived as exactly one argument.
    add_program("xdg-open", "echo \"$#:$1\" >> '" + record + "'\n");

    EXPECT_TRUE(platform_explore_folder("/mods/G/_global/"));
    // Each request is awaited before the next, so the recorded lines follow the order of the
    // calls.
    ASSERT_TRUE(eventually([&] { return lines_of(record).size() == 1; }));
    EXPECT_TRUE(platform_open_file("/mods/G/P/my settings.ini"));
    ASSERT_TRUE(eventually([&] { return lines_of(record).size() == 2; }));

    EXPECT_EQ(lines_of(record), (std::vector<std::string>{"1:/mods/G/_global/",
                                                          "1:/mods/G/P/my settings.ini"}));
}

TEST_F(PlatformShellRequests, WithoutXdgOpenTheRequestFails)
{
    use_only_stand_ins();
    EXPECT_FALSE(platform_explore_folder("/"));
    EXPECT_FALSE(platform_open_file("/x.ini"));
}

TEST_F(StandInPrograms, SetCurrentDirectory)
{
    EXPECT_TRUE(platform_set_current_directory(root()));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root()));
    // A failed change to a missing folder leaves the current directory where the first call put
    // it.
    EXPECT_FALSE(platform_set_current_directory(root() + "/missing"));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root()));
}

}  // namespace
#endif
