// The loader's side of the report pipe (see loader_report.h).
#include "loader/loader_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Does nothing: a handled SIGPIPE fails the write with EPIPE, and unlike
// SIG_IGN the handler does not carry over into the programs the loader
// executes.
void on_lost_reader(int) {}

// The descriptor named by `text`, or -1 when it names none that is open.
int named_descriptor(const char* text)
{
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || number <= STDERR_FILENO || number > INT_MAX)
        return -1;
    const int descriptor = static_cast<int>(number);
    return fcntl(descriptor, F_GETFD) < 0 ? -1 : descriptor;
}

}  // namespace

void platform_take_loader_report_pipe()
{
    struct sigaction action {};
    action.sa_handler = on_lost_reader;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);

    const int program_stderr = named_descriptor(std::getenv(game_stderr_variable));
    unsetenv(game_stderr_variable);
    if (program_stderr < 0)
        return;
    // The pipe stays open in the loader and its forks only.
    const int pipe_copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (pipe_copy < 0)
        return;
    std::FILE* report = fdopen(pipe_copy, "w");
    if (report == nullptr) {
        close(pipe_copy);
        return;
    }
    setvbuf(report, nullptr, _IOLBF, BUFSIZ);
    if (dup2(program_stderr, STDERR_FILENO) < 0) {
        std::fclose(report);
        return;
    }
    close(program_stderr);
    // glibc's standard streams are plain variables that may be assigned.
    stderr = report;
}
