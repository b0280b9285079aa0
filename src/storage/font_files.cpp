/*
 * Checks that a font path can be read before loading: a missing path gives false silently, while a
 * non-regular entry or unreadable state is logged and gives false.
 */
#include "storage/font_files.h"

#include <exception>

#include "common/format_text.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

bool font_file_present(const std::string& path)
{
    try {
        if (!path_exists(path))
            return false;
        // Reached only when something exists, so a FIFO or folder here falls through to the error
        // line instead of blocking a later read.
        if (is_regular_file(path))
            return true;
        log_error(format_text("\"%s\" is not a regular file; it was not loaded.", path_for_line(path).c_str()));
        return false;
    } catch (const std::exception& e) {
        log_error(e.what());
        return false;
    }
}
