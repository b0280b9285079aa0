#include "loader/loader_log.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/one_line.h"
#include "loader/loader_plan.h"
#include "loader/loader_request.h"
#include "loader/loader_files.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

void loader_say(const std::string& log_file, const std::string& line)
{
    const std::string escaped = escape_control_characters(line);
    std::fprintf(stderr, "loader: %s\n", escaped.c_str());
    std::fflush(stderr);
    if (log_file.empty())
        return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    // One thread: std::localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
    // Kept open for the whole run, flushed at every line: nothing is left in
    // the buffer when the namespace's first process is forked (it says
    // things too).
    static std::string open_name;
    static std::FILE* file = nullptr;
    if (file == nullptr || open_name != log_file) {
        if (file != nullptr)
            std::fclose(file);
        // Never through a link, never into a file of someone else's.
        std::string error;
        const int fd = platform_open_own_file_for_append(log_file, error);
        file = fd < 0 ? nullptr : fdopen(fd, "ab");
        open_name = log_file;
        if (file == nullptr)
            return;
    }
    std::fprintf(file, "[%s] %s\n", stamp, escaped.c_str());
    std::fflush(file);
}

bool open_loader_log(std::string& log_file, const LoaderSay& say)
{
    const std::string link = link_in_data_directory(logs_directory() + "loader.log");
    if (!link.empty()) {
        say("refused: " + link + ", on the way to the log file");
        return false;
    }
    std::error_code code;
    fs::create_directories(loader_native_path(logs_directory()), code);
    if (code)
        return true;  // no log, as with no data directory; stderr still says everything
    const std::string path = logs_directory() + "loader.log";
    const std::string problem = platform_not_own(path, false);
    if (!problem.empty()) {
        say("refused: the log file \"" + path + "\": " + problem);
        return false;
    }
    const uintmax_t size = fs::file_size(loader_native_path(path), code);
    if (!code && size >= loader_log_limit)
        fs::rename(loader_native_path(path), loader_native_path(path + ".1"), code);
    log_file = path;
    return true;
}
