/*
 * Checks that each logging function writes one line of the form "[ LEVEL ] message" in two places:
 * into console_lines, and to standard output with a newline after it. The parameterized cases
 * cover log_info, log_error and log_line with any level text, including an empty level. The
 * messages hold percent signs, line breaks, terminal control bytes, UTF-8 and backslashes. A
 * second test logs three lines in a row and checks that both outputs keep them oldest first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_data_dir.h"

namespace {

// One message through one of the logging functions, and the line it must give.
struct LogCase {
    // The instantiation's name generator uses this as the test name's suffix, so each label must
    // be unique and hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer: lambdas without captures convert to it, which is how the log_line
    // cases choose their level.
    void (*log)(const std::string& message);
    std::string message;
    // The exact text expected, without the newline that standard output adds.
    std::string line;
};

class LogLine : public TempDataDir, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogLine, GoesToTheConsoleAndToStandardOutputAlike)
{
    // Capture has to begin before the call, since the line reaches stdout during it;
    // GetCapturedStdout ends the capture.
    testing::internal::CaptureStdout();
    GetParam().log(GetParam().message);
    const std::string written = testing::internal::GetCapturedStdout();

    // console_lines must hold this line alone, so nothing else may log during a case.
    EXPECT_EQ(console_lines, std::vector<std::string>{GetParam().line});
    EXPECT_EQ(written, GetParam().line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LogLine,
    ::testing::Values(
        LogCase{"Info", log_info, "Pack X loaded!", "[ INFO ] Pack X loaded!"},
        LogCase{"Error", log_error, "Name is empty!", "[ ERROR ] Name is empty!"},
        LogCase{"Warning", [](const std::string& m) { log_line("WARNING", m); }, "Creating pack",
                "[ WARNING ] Creating pack"},
        LogCase{"EmptyMessage", log_info, "", "[ INFO ] "},
        LogCase{"PercentKeptAsIs", log_error, "100% %s %i done", "[ ERROR ] 100% %s %i done"},
        LogCase{"NewlineWrittenAsEscapeOnOneLine", log_info, "first\nsecond", "[ INFO ] first\\nsecond"},
        // A name from an archive once forged an "Installed" line of its own
        // and set the terminal's title.
        LogCase{"ForgedLineStaysInTheName", log_info, "Installed a\n[ INFO ] Installed b into P",
                "[ INFO ] Installed a\\n[ INFO ] Installed b into P"},
        LogCase{"TerminalEscapesWrittenAsBytes", log_error, "x\x1b]0;pwned\x07\x1b[2Jy\t\r\x7f",
                "[ ERROR ] x\\x1b]0;pwned\\x07\\x1b[2Jy\\t\\r\\x7f"},
        LogCase{"Utf8AndBackslashesStay", log_info, "Spiel \xc3\xa4 C:\\Games\\x", "[ INFO ] Spiel \xc3\xa4 C:\\Games\\x"},
        LogCase{"EmptyLevel", [](const std::string& m) { log_line("", m); }, "m", "[  ] m"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

using ConsoleLines = TempDataDir;

TEST_F(ConsoleLines, KeepEveryLineOldestFirst)
{
    testing::internal::CaptureStdout();
    log_info("one");
    log_error("two");
    log_line("WARNING", "three");
    const std::string written = testing::internal::GetCapturedStdout();

    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] one", "[ ERROR ] two", "[ WARNING ] three"}));
    EXPECT_EQ(written, "[ INFO ] one\n[ ERROR ] two\n[ WARNING ] three\n");
}

}  // namespace
