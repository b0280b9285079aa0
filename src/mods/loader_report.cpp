/*
 * Follows a loader process's output on a detached thread, cutting the bytes into lines and handing
 * them to the frame thread for logging. It stops posting at the loader's closing line, then waits
 * for the process and posts one ending message built from its status. Shared state is a counter of
 * running followers and a lock-guarded flag that stop_posting sets at program exit, after which
 * nothing more is posted. The first follow_loader_in_background call registers that exit hook.
 */
#include "mods/loader_report.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "log/log.h"
#include "loader/loader_exit_codes.h"
#include "loader/loader_report.h"

namespace {

const std::string loader_prefix = "loader: ";

// The number of follower threads started and not yet finished. It goes up before a thread is made
// and down when the thread ends or could not be made.
std::atomic<int> followed{0};

bool starts_with(const std::string& text, const std::string& start)
{
    // compare clamps the count to the text's length, so text shorter than start never matches.
    return text.compare(0, start.size(), start) == 0;
}

// Held while a follower posts; once the program has begun to end (its
// static records are about to go), nothing is posted any more.
std::mutex posting;
bool program_ending = false;

void stop_posting()
{
    const std::lock_guard<std::mutex> lock(posting);
    program_ending = true;
}

void post_report(std::function<void()> deliver)
{
    // The lock spans both the check and the post, so stop_posting cannot set the flag between
    // them.
    const std::lock_guard<std::mutex> lock(posting);
    if (!program_ending)
        post_to_frame_thread(std::move(deliver));
}

void post_lines(std::vector<std::string> lines)
{
    // A whole batch goes in one posted call, so its lines are logged together and in the order
    // they were read.
    post_report([lines = std::move(lines)] {
        for (const std::string& line : lines)
            log_loader_line(line);
    });
}

// What follows "Loader for GAME with PACK" for `status`.
std::string ending_text(std::int64_t status)
{
    switch (status) {
    case -1: return ": it could not be waited for, so how it ended is unknown";
    case 0: return ": the game ended with status 0";
    case loader_exit_usage:
        return format_text(" refused: a bad command line, or more mods than the overlay takes (status %d)",
                           loader_exit_usage);
    case loader_exit_refused:
        return format_text(" refused: a name or folder did not pass its checks (status %d)", loader_exit_refused);
    case loader_exit_unavailable:
        return format_text(" refused: user namespaces or the overlay are not allowed here (status %d)",
                           loader_exit_unavailable);
    case loader_exit_system:
        return format_text(" failed: a system error (status %d)", loader_exit_system);
    case loader_exit_busy:
        return format_text(" refused: this game and pack are already running, or a wineserver outside the "
                           "loader holds the prefix (status %d)",
                           loader_exit_busy);
    case loader_exit_not_started:
        return format_text(": the game could not be started (status %d)", loader_exit_not_started);
    default: break;
    }
#ifndef _WIN32
    // Statuses 129 through 192 are read as 128 plus a signal number, for example 137 gives signal
    // 9.
    if (status > 128 && status <= 128 + 64)
        return format_text(": the game was ended by signal %d (status %d)", static_cast<int>(status - 128),
                           static_cast<int>(status));
#endif
    const std::string number = std::to_string(status);
    // This range is also shown in hex, for example 2147483648 prints as (0x80000000).
    if (status >= 0x80000000LL && status <= 0xFFFFFFFFLL)  // a Windows exception code
        return format_text(": the game ended with status %s (0x%08lX)", number.c_str(),
                           static_cast<unsigned long>(status));
    return ": the game ended with status " + number;
}

bool ending_is_error(std::int64_t status)
{
    switch (status) {
    case -1:
    case loader_exit_usage:
    case loader_exit_refused:
    case loader_exit_unavailable:
    case loader_exit_system:
    case loader_exit_busy:
    case loader_exit_not_started: return true;
    default: break;
    }
#ifndef _WIN32
    if (status > 128 && status <= 128 + 64)
        return true;
#endif
    // Any other status below 0x80000000 is not an error, including nonzero ones such as 1 and
    // negatives other than -1.
    return status >= 0x80000000LL;
}

}  // namespace

// An unfinished tail stays in pending between calls. With pending "ab" and bytes "c\r\nd", the
// result is {"abc"} and pending becomes "d". A bare newline yields an empty line.
std::vector<std::string> take_finished_lines(std::string& pending, const char* bytes, size_t count)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') {
            if (!pending.empty() && pending.back() == '\r')
                pending.pop_back();
            lines.push_back(std::move(pending));
            // A moved-from string is only valid in an unspecified state, so it is cleared to be
            // empty for sure.
            pending.clear();
            continue;
        }
        pending += bytes[i];
        // An overlong line is cut at longest_loader_line characters and the rest starts a new
        // line.
        if (pending.size() >= longest_loader_line) {
            lines.push_back(std::move(pending));
            pending.clear();
        }
    }
    return lines;
}

void log_loader_line(const std::string& line)
{
    // The prefix is added only where missing, and the level is chosen by the words that follow it.
    const std::string message = starts_with(line, loader_prefix) ? line : loader_prefix + line;
    const std::string said = message.substr(loader_prefix.size());
    if (starts_with(said, "error:") || starts_with(said, "refused:"))
        log_error(message);
    else
        log_info(message);
}

LoaderEnding loader_ending(const std::string& game, const std::string& pack, std::int64_t status)
{
    LoaderEnding ending;
    ending.error = ending_is_error(status);
    ending.message = format_text("Loader for %s with %s", game.c_str(), pack.c_str()) + ending_text(status);
    return ending;
}

LoaderEnding cut_short_ending(const std::string& game, const std::string& pack, std::int64_t status)
{
    LoaderEnding ending;
    ending.error = true;
    // Without the closing line the status is reported as it is, never read as a game status, and
    // always as an error.
    ending.message = format_text("Loader for %s with %s: the Play was cut short (status %lld) before the loader's "
                                 "last line",
                                 game.c_str(), pack.c_str(), static_cast<long long>(status));
#ifdef _WIN32
    ending.message += format_text(": the game folder still holds the pack; it is put back at the next start, or "
                                  "at once with Manage > Put Back Now.");
#else
    ending.message += ": it ended without saying how the game ended.";
#endif
    return ending;
}

// The first matching line is dropped along with everything after it. Returns whether one was
// found.
bool take_closing_line(std::vector<std::string>& lines)
{
    for (auto line = lines.begin(); line != lines.end(); ++line)
        if (starts_with(*line, loader_closing_line)) {
            // The ending line says the same in words; whatever follows it
            // is no line of the loader's.
            lines.erase(line, lines.end());
            return true;
        }
    return false;
}

void follow_loader(WatchedProcess loader, const std::string& game, const std::string& pack)
{
    std::string pending;
    char chunk[4096];
    bool closed = false;
    for (;;) {
        const size_t got = platform_read_watched_output(loader, chunk, sizeof chunk);
        if (got == 0)
            break;
        std::vector<std::string> lines = take_finished_lines(pending, chunk, got);
        // Once closed, reading goes on until the output ends, but every later line is dropped.
        if (closed)
            continue;
        closed = take_closing_line(lines);
        if (!lines.empty())
            post_lines(std::move(lines));
    }
    // A last line without a newline is still checked for the closing line.
    if (!pending.empty() && !closed) {
        std::vector<std::string> rest = {pending};
        closed = take_closing_line(rest);
        if (!rest.empty())
            post_lines(std::move(rest));
    }
    const std::int64_t status = platform_wait_watched_process(loader);
    LoaderEnding ending = closed ? loader_ending(game, pack, status) : cut_short_ending(game, pack, status);
    post_report([ending = std::move(ending)] {
        if (ending.error)
            log_error(ending.message);
        else
            log_info(ending.message);
    });
}

void follow_loader_in_background(WatchedProcess loader, const std::string& game, const std::string& pack)
{
    // A loader may still write while the program ends: registered after the
    // frame thread's queue exists, this runs before the queue is destroyed.
    static const bool stops_at_exit = std::atexit(stop_posting) == 0;
    (void)stops_at_exit;
    // Counting before the thread exists means loaders_being_followed includes it at once. A failed
    // start undoes the count and closes the output instead.
    ++followed;
    try {
        // game and pack are captured by value because the detached thread outlives this call.
        std::thread([loader, game, pack] {
            follow_loader(loader, game, pack);
            --followed;
        }).detach();
    } catch (const std::exception& error) {
        --followed;
        platform_close_watched_output(loader);
        log_error(format_text("Loader for %s with %s: its lines cannot be shown (%s)", game.c_str(), pack.c_str(),
                              error.what()));
    }
}

int loaders_being_followed()
{
    return followed.load();
}
