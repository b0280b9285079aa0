#include "log/log.h"

#include <cstdio>

#include "common/program_state.h"

std::vector<std::string> console_lines;
const ProgramRecord console_lines_record{"log", console_lines};

void log_line(const std::string& level, const std::string& message)
{
    std::string line = "[ " + level + " ] " + message;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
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

void reset_log()
{
    reset_program_group("log");
}
