/*
 * Keeps the run's log. Each line is escaped, written to standard output and appended to
 * console_lines, which is registered under "log" so that reset_log can empty it. line_level reads
 * a line's level back from the prefix that log_line wrote.
 */
#include "log/log.h"

#include <cstdio>

#include "common/one_line.h"
#include "common/program_state.h"

std::vector<std::string> console_lines;
const ProgramRecord console_lines_record{"log", console_lines};

namespace {

std::string line_start(const std::string& level)
{
    return "[ " + level + " ] ";
}

bool starts_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

void log_line(const std::string& level, const std::string& message)
{
    // One line however the values in it came: escaped alike on standard
    // output and in the console.
    std::string line = escape_control_characters(line_start(level) + message);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so each line shows at once even when standard output is a pipe.
    std::fflush(stdout);
    console_lines.push_back(std::move(line));
}

void log_error(const std::string& message)
{
    log_line("ERROR", message);
}

void log_info(const std::string& message)
{
    log_line("INFO", message);
}

LineLevel line_level(const std::string& line)
{
    // Matches the exact prefix, as in "[ ERROR ] x"; "ERROR: x" is other.
    if (starts_with(line, line_start("ERROR")))
        return LineLevel::error;
    if (starts_with(line, line_start("WARNING")))
        return LineLevel::warning;
    return LineLevel::other;
}

void reset_log()
{
    reset_program_group("log");
}
