#include "storage/choices_files.h"

#include <exception>

#include "common/format_text.h"
#include "log/log.h"
#include "storage/filesystem.h"

void trash_choices_file(const std::string& path)
{
    try {
        if (!path.empty() && entry_present(path))
            trash_path(path, true);
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the installer choices %s: %s", path.c_str(),
                              failure_reason(error).c_str()));
    }
}
