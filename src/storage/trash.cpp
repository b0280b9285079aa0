// trash_path (storage/filesystem.h): apart from the other file operations
// because the trash needs the desktop's platform calls (GLib on Linux), which
// only the program links, never loader.exe.
#include <filesystem>
#include <system_error>

#include "common/format_text.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

void trash_path(const std::string& path, bool recursive)
{
    if (!entry_present(path))
        return;
    if (!recursive) {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(native_path(path), code);
        if (!code && fs::is_directory(status) && !fs::is_empty(native_path(path), code) && !code) {
            remove_path(path, false);  // refused: the folder is not empty
            return;
        }
    }
    std::string reason;
    if (platform_move_to_trash(path, reason)) {
        // The trash says it took the entry; make sure nothing stayed.
        if (!entry_present(path))
            return;
        reason = "the entry is still there";
    }
    remove_path(path, recursive);
    log_info(format_text("\"%s\" could not go to the trash (%s), so it was deleted for good.", path.c_str(),
                         reason.c_str()));
}
