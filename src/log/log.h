#pragma once
#include <string>
#include <vector>

// Every line logged in this run, oldest first, as "[ LEVEL ] message".
// Appended to by log_line only; read by the console panel.
extern std::vector<std::string> console_lines;

// Writes "[ level ] message" and a newline to standard output, flushes it,
// and appends the line (without the newline) to console_lines. Takes finished
// text: nothing is interpreted as a format. Control characters are escaped
// (escape_control_characters, common/one_line.h): one call, one line.
void log_line(const std::string& level, const std::string& message);

// log_line with the level "ERROR".
void log_error(const std::string& message);

// log_line with the level "INFO".
void log_info(const std::string& message);

// What a line of console_lines reports, by the level it was logged with.
enum class LineLevel { error, warning, other };
LineLevel line_level(const std::string& line);

// Empties console_lines (for tests).
void reset_log();
