#pragma once
// What "Play" shows of the loader it started: each line the loader writes on
// its standard error becomes a console line as it comes, and its end one line
// that says how it ended.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// A line longer than this without an end is cut here: a loader that writes
// without line breaks cannot make the program hold all of it.
constexpr size_t longest_loader_line = 4096;

// Appends `count` bytes at `bytes` to `pending` (what is left of a line after
// the last read) and moves every finished line out: each without its "\n"
// (nor a "\r" before it), in order; the unfinished rest stays in `pending`,
// cut into lines of longest_loader_line bytes when longer.
std::vector<std::string> take_finished_lines(std::string& pending, const char* bytes, size_t count);

// Logs one line of the loader: "loader: " first unless it starts so already;
// an error when what follows "loader: " begins with "error:" or "refused:"
// (the loader's failures), otherwise an INFO line.
void log_loader_line(const std::string& line);

// How the loader for `game` with `pack` ended, as one console line.
struct LoaderEnding {
    bool error = false;
    std::string message;
};

// The line for the loader's exit `status` (-1: it could not be waited for):
// "Loader for GAME with PACK: the game ended with status 3", "Loader for GAME
// with PACK refused: ..." and so on, one text per status of the loader (its
// exit statuses, loader/loader_exit_codes.h); a failure or a game ended by
// a signal (POSIX) is an error.
LoaderEnding loader_ending(const std::string& game, const std::string& pack, std::int64_t status);

// The line for a loader that ended without its closing line
// (loader/loader_report.h: loader_closing_line), whatever its `status`: an
// error saying the Play was cut short and, on Windows, that the game folder
// still holds the pack, put back at the next start or by "Put Back Now".
LoaderEnding cut_short_ending(const std::string& game, const std::string& pack, std::int64_t status);

// Finds the loader's closing line in `lines` (one read's): true when there,
// with it and every line after it removed.
bool take_closing_line(std::vector<std::string>& lines);

// Reads `loader`'s standard error until the pipe ends, posting each read's
// finished lines to the frame thread (the closing line aside), then the
// unfinished rest as a line, then waits for the loader and posts its ending
// line: loader_ending's when the closing line came, cut_short_ending's when
// it did not. Blocks until the
// loader has ended: never call it on the frame thread.
void follow_loader(WatchedProcess loader, const std::string& game, const std::string& pack);

// follow_loader on a thread of its own (frame thread). Should no thread be
// possible, logs it and stops reading, so the loader's writes fail instead of
// blocking it.
void follow_loader_in_background(WatchedProcess loader, const std::string& game, const std::string& pack);

// How many loaders are followed in the background whose ending line has not
// been posted yet.
int loaders_being_followed();
