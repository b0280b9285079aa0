#pragma once
// The log both loaders keep: each line on stderr and, with the time, in
// DATA/logs/loader.log, escaped so that one line stays one line, the file
// rotated at loader_log_limit.
#include <functional>
#include <string>

using LoaderSay = std::function<void(const std::string&)>;

// Prints `line` on stderr ("loader: " first) and appends it, with the time,
// to `log_file` when that is not empty. Never throws.
void loader_say(const std::string& log_file, const std::string& line);

// Rotates DATA/logs/loader.log to "loader.log.1" once it has reached
// loader_log_limit and sets `log_file` to it. False after a line (on stderr
// only) when it is a link or not a regular file of the user's own; true with
// `log_file` left empty when the logs folder cannot be made.
bool open_loader_log(std::string& log_file, const LoaderSay& say);
