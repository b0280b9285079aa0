// The loader's side of the report pipe: its own lines go to the pipe, what it
// executes (the game) writes to the program's standard error instead, and a
// reader that has gone never ends the loader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "loader/loader_exit_codes.h"
#include "loader/loader_report.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// What a started "game" (a shell) writes on its standard error: a line, the
// contract's variable as it sees it, then it sends itself SIGPIPE, which ends
// it only when the signal has its default action.
const char* game_script =
    "echo game line >&2; echo \"variable=[${TALLOWICK_GAME_STDERR_FD-unset}]\" >&2; kill -PIPE $$; exit 0";

std::string read_all(int descriptor)
{
    std::string text;
    char chunk[256];
    for (;;) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

struct ReportCase {
    const char* label;
    bool program_names_its_stderr;  // a loader started by the program
    std::string through_pipe;       // what the reader gets
    std::string to_program_stderr;  // what reaches the program's own stderr
};

class LoaderReportPipe : public ::testing::TestWithParam<ReportCase> {};

// A child stands for the loader: its stderr is the pipe, the program's
// stderr a file on descriptor 7; it takes the pipe, says a line, and
// executes the game.
TEST_P(LoaderReportPipe, SeparatesTheLoadersLinesFromTheGames)
{
    const ReportCase& c = GetParam();
    const std::string folder = make_temp_folder();
    const std::string program_stderr = folder + "/stderr.txt";
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    const pid_t loader = fork();
    ASSERT_GE(loader, 0);
    if (loader == 0) {
        const int file = open(program_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0 || dup2(file, 7) < 0 || dup2(report[1], STDERR_FILENO) < 0)
            _exit(100);
        if (c.program_names_its_stderr)
            setenv(game_stderr_variable, "7", 1);
        else
            unsetenv(game_stderr_variable);
        platform_take_loader_report_pipe();
        std::fprintf(stderr, "loader: line\n");
        std::fflush(stderr);
        execl("/bin/sh", "sh", "-c", game_script, static_cast<char*>(nullptr));
        _exit(101);
    }
    close(report[1]);
    const std::string through_pipe = read_all(report[0]);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(loader, &status, 0), loader);

    EXPECT_EQ(through_pipe, c.through_pipe);
    EXPECT_EQ(read_text_file(program_stderr), c.to_program_stderr);
    // The loader's catching of SIGPIPE does not reach the game.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Contract, LoaderReportPipe,
    ::testing::Values(ReportCase{"ProgramNamesItsStderr", true, "loader: line\n",
                                 "game line\nvariable=[unset]\n"},
                      ReportCase{"ForeignStart", false,
                                 "loader: line\ngame line\nvariable=[unset]\n", ""}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.label; });

// The real loader, refused at its first check (a pack name that is no plain
// folder name), started with a pipe nobody reads any more: it must end with
// its own status, not die of SIGPIPE at its first line.
TEST(LoaderWithoutReader, EndsWithItsOwnStatus)
{
    const std::string folder = make_temp_folder();
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    close(report[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDERR_FILENO);
    const std::string data = "XDG_DATA_HOME=" + folder;
    char* const env[] = {const_cast<char*>(data.c_str()), nullptr};
    char* const argv[] = {const_cast<char*>("--exe"), const_cast<char*>("/bin/true"),
                          const_cast<char*>("--cwd"), const_cast<char*>("/"),
                          const_cast<char*>("--game"), const_cast<char*>("Demo"),
                          const_cast<char*>("--modpack"), const_cast<char*>(".."), nullptr};
    pid_t loader = 0;
    ASSERT_EQ(posix_spawn(&loader, LOADER_PATH, &actions, nullptr, argv, env), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(loader, &status, 0), loader);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), loader_exit_refused);
    fs::remove_all(folder);
}

}  // namespace
