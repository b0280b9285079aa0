#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_data_dir.h"

namespace {

// One message through one of the logging functions, and the line it must give.
struct LogCase {
    const char* name;
    void (*log)(const std::string& message);
    std::string message;
    std::string line;
};

class LogLine : public TempDataDir, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogLine, GoesToTheConsoleAndToStandardOutputAlike)
{
    testing::internal::CaptureStdout();
    GetParam().log(GetParam().message);
    const std::string written = testing::internal::GetCapturedStdout();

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
        LogCase{"NewlineStaysInOneEntry", log_info, "first\nsecond", "[ INFO ] first\nsecond"},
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
