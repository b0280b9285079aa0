// What "Play" shows of its loader: lines put together from the pieces the
// pipe gives, their level, and the line for each way the loader can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "mods/loader_report.h"
#include "loader/loader_exit_codes.h"
#include "support/temp_data_dir.h"

namespace {

// One feed of the pipe: the reads arrive in order, and the test compares every finished line and
// the unfinished rest against these fields.
struct PiecesCase {
    const char* label;
    std::vector<std::string> reads;   // what each read of the pipe gave
    std::vector<std::string> lines;   // the finished lines, in order
    std::string left;                 // what is still waiting for its end
};

class LinesFromPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(LinesFromPieces, FinishesEachLineAtItsEnd)
{
    // The carry-over between reads. Each call appends its bytes here and hands back only lines
    // whose end has arrived, so a line split over several reads comes out once, whole.
    std::string pending;
    std::vector<std::string> lines;
    for (const std::string& read : GetParam().reads) {
        // The bytes go as pointer and length, so a read need not end with a zero byte.
        const std::vector<std::string> finished = take_finished_lines(pending, read.data(), read.size());
        lines.insert(lines.end(), finished.begin(), finished.end());
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(pending, GetParam().left);
}

// Ten bytes past the limit. The expected outcome is that the first longest_loader_line bytes come
// out as a line of their own and the last ten stay pending, with no end.
const std::string too_long(longest_loader_line + 10, 'x');

// Worked cases: "a\r" then "\nb\r\n" gives "a" and "b", because a '\r' just before '\n' is dropped
// even when the '\n' comes in the next read. "a\rb\n" keeps its inner '\r', and "\n\n" yields an
// empty line.
INSTANTIATE_TEST_SUITE_P(
    Reads, LinesFromPieces,
    ::testing::Values(
        PiecesCase{"SplitAcrossReads", {"loader: fir", "st\nloader: sec", "ond\n"},
                   {"loader: first", "loader: second"}, ""},
        PiecesCase{"ManyInOneRead", {"a\nb\n\nc\n"}, {"a", "b", "", "c"}, ""},
        PiecesCase{"LastLineWithoutEnd", {"a\nno end"}, {"a"}, "no end"},
        PiecesCase{"WindowsLineEnds", {"a\r", "\nb\r\n"}, {"a", "b"}, ""},
        PiecesCase{"CarriageReturnInside", {"a\rb\n"}, {"a\rb"}, ""},
        PiecesCase{"EndlessLineIsCut", {too_long}, {too_long.substr(0, longest_loader_line)},
                   std::string(10, 'x')}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return info.param.label; });

struct LoaderLineCase {
    const char* label;
    std::string written;
    std::string console;
};

// The check expects console_lines to hold exactly one line, so each case relies on starting with
// none.
class LoaderLineInConsole : public TempDataDir, public ::testing::WithParamInterface<LoaderLineCase> {};

TEST_P(LoaderLineInConsole, NamesTheLoaderAndMarksFailures)
{
    // Going by the cases, a line without the "loader: " prefix gets it. A line is an ERROR only
    // when the text after the prefix begins with "error: " or "refused: ". Percent signs pass
    // through unchanged. A foreign line's control bytes are written as escapes such as \x1b and
    // \r.
    log_loader_line(GetParam().written);
    EXPECT_EQ(console_lines, std::vector<std::string>{GetParam().console});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LoaderLineInConsole,
    ::testing::Values(
        LoaderLineCase{"OursAsItIs", "loader: layers, highest first:", "[ INFO ] loader: layers, highest first:"},
        LoaderLineCase{"ForeignGetsTheName", "starting game", "[ INFO ] loader: starting game"},
        LoaderLineCase{"ErrorLine", "loader: error: no such game", "[ ERROR ] loader: error: no such game"},
        LoaderLineCase{"ForeignErrorLine", "error: bad", "[ ERROR ] loader: error: bad"},
        LoaderLineCase{"RefusedLine", "loader: refused: the pack name \"..\" is not a plain folder name",
                       "[ ERROR ] loader: refused: the pack name \"..\" is not a plain folder name"},
        LoaderLineCase{"ErrorInsideIsNoError", "loader: a line about error: none", "[ INFO ] loader: a line about error: none"},
        LoaderLineCase{"PercentKept", "loader: 100% %s", "[ INFO ] loader: 100% %s"},
        LoaderLineCase{"Empty", "", "[ INFO ] loader: "},
        // A game's own output (a foreign line) with a terminal escape, and a
        // line the loader escaped already, which stays as it came.
        LoaderLineCase{"ForeignEscapeWrittenAsBytes", "game \x1b]0;t\x07says\r",
                       "[ INFO ] loader: game \\x1b]0;t\\x07says\\r"},
        LoaderLineCase{"EscapedStaysAsItCame", "loader: game \"a\\nb\"", "[ INFO ] loader: game \"a\\nb\""}),
    [](const ::testing::TestParamInfo<LoaderLineCase>& info) { return info.param.label; });

// status is 64 bits wide, so it holds both -1 and 3221225477 (0xC0000005), which is past the
// 32-bit signed range.
struct EndingCase {
    const char* label;
    std::int64_t status;
    bool error;
    std::string message;
};

class LoaderEndingLine : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LoaderEndingLine, SaysWhatTheStatusMeans)
{
    // The mapping seen in the cases: 0 and 3 are the game's own status and are not errors. Each
    // loader exit code has its own refused or failed wording. Off Windows, 137 reads as signal 9
    // (128 + 9). A large value is shown in decimal and hex, and -1 means the loader could not be
    // waited for.
    const LoaderEnding ending = loader_ending("Demo", "Night", GetParam().status);
    EXPECT_EQ(ending.message, GetParam().message);
    EXPECT_EQ(ending.error, GetParam().error);
}

// The Signal case is built only off Windows, so there the status 137 is not checked as a signal.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LoaderEndingLine,
    ::testing::Values(
        EndingCase{"GameEnded", 0, false, "Loader for Demo with Night: the game ended with status 0"},
        EndingCase{"GamesOwnStatus", 3, false, "Loader for Demo with Night: the game ended with status 3"},
        EndingCase{"Usage", loader_exit_usage, true,
                   "Loader for Demo with Night refused: a bad command line, or more mods than the overlay takes "
                   "(status 64)"},
        EndingCase{"Refused", loader_exit_refused, true,
                   "Loader for Demo with Night refused: a name or folder did not pass its checks (status 65)"},
        EndingCase{"Unavailable", loader_exit_unavailable, true,
                   "Loader for Demo with Night refused: user namespaces or the overlay are not allowed here "
                   "(status 69)"},
        EndingCase{"System", loader_exit_system, true, "Loader for Demo with Night failed: a system error (status 71)"},
        EndingCase{"Busy", loader_exit_busy, true,
                   "Loader for Demo with Night refused: this game and pack are already running, or a wineserver "
                   "outside the loader holds the prefix (status 75)"},
        EndingCase{"NotStarted", loader_exit_not_started, true,
                   "Loader for Demo with Night: the game could not be started (status 127)"},
#ifndef _WIN32
        EndingCase{"Signal", 128 + 9, true, "Loader for Demo with Night: the game was ended by signal 9 (status 137)"},
#endif
        EndingCase{"WindowsException", 0xC0000005LL, true,
                   "Loader for Demo with Night: the game ended with status 3221225477 (0xC0000005)"},
        EndingCase{"Unknown", -1, true,
                   "Loader for Demo with Night: it could not be waited for, so how it ended is unknown"}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.label; });

}  // namespace
