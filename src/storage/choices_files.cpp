/*
 * Manages a mod's remembered installer choices. It sends the choices file to the trash, logging
 * any failure instead of throwing, and reads back the version line kept among the file's first
 * four lines.
 */
#include "storage/choices_files.h"

#include <exception>
#include <fstream>

#include "common/format_text.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

const char* const choices_version_prefix = "# Version: ";

void trash_choices_file(const std::string& path)
{
    try {
        // An empty path or a missing entry means there is nothing to trash.
        if (!path.empty() && entry_present(path))
            trash_path(path, true);
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the installer choices %s: %s", path_for_line(path).c_str(),
                              failure_reason(error).c_str()));
    }
}

std::string remembered_mod_version(const std::string& game, const std::string& set, const std::string& mod)
{
    try {
        const std::string path = choices_file_path(game, set, mod);
        if (path.empty())
            return std::string();
        // A missing file leaves the stream failed, so the first getline stops the loop and the
        // result is empty.
        std::ifstream in(native_path(path), std::ios::binary);
        const std::string prefix = choices_version_prefix;
        std::string line;
        // The version line comes among the comments at the top.
        for (int i = 0; i < 4 && std::getline(in, line); ++i) {
            // Drops the carriage return of a CRLF line so that the version carries no trailing
            // '\r'.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A line shorter than the prefix compares unequal. A match returns at most 64
            // characters of version.
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size(), 64);
        }
    } catch (const std::exception&) {
    }
    // Any exception, such as from choices_file_path, also yields empty.
    return std::string();
}
