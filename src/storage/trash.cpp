// trash_path (storage/filesystem.h): apart from the other file operations
// because the trash needs the desktop's platform calls (GLib on Linux), which
// only the program links, never loader.exe.
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/format_text.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

// Moves `path` into trash_directory() under its own name (a number added when
// taken) and returns where it went: a rename, or a copy and then the removal
// where the two are on different file systems. Raises when it cannot, the
// entry then as it was.
std::string move_into_own_trash(const std::string& path)
{
    const std::string folder = trash_directory();
    if (folder.empty())
        throw filesystem_error("rename", std::make_error_code(std::errc::no_such_file_or_directory), path);
    const std::string link = link_in_data_directory(folder);
    if (!link.empty())
        throw std::runtime_error("the trash folder is reached through a link: " + link);
    make_directories(folder);
    const std::string name = path_last_name(path);
    std::string kept = folder + name;
    for (int number = 2; entry_present(kept); ++number)
        kept = folder + name + "." + std::to_string(number);
    try {
        rename_path(path, kept);
        return kept;
    } catch (const std::exception&) {
    }
    try {
        copy_tree(path, kept);
    } catch (const std::exception&) {
        try {
            remove_path(kept, true);
        } catch (const std::exception&) {
        }
        throw;
    }
    remove_path(path, true);
    return kept;
}

}  // namespace

namespace {

// Moves the entry to the desktop's trash or else into the data directory's
// own; `kept` then names where (empty: the desktop's trash) and `reason` why
// the desktop's refused. False when nothing was there.
bool move_to_some_trash(const std::string& path, bool recursive, std::string& kept, std::string& reason)
{
    kept.clear();
    reason.clear();
    if (!entry_present(path))
        return false;
    if (!recursive) {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(native_path(path), code);
        if (!code && fs::is_directory(status) && !fs::is_empty(native_path(path), code) && !code) {
            remove_path(path, false);  // refused: the folder is not empty
            return false;
        }
    }
    if (platform_move_to_trash(path, reason)) {
        // The trash says it took the entry; make sure nothing stayed.
        if (!entry_present(path))
            return true;
        reason = "the entry is still there";
    }
    kept = move_into_own_trash(path);
    return true;
}

}  // namespace

void trash_path(const std::string& path, bool recursive)
{
    std::string kept, reason;
    if (move_to_some_trash(path, recursive, kept, reason) && !kept.empty())
        log_info(format_text("\"%s\" could not go to %s (%s), so it was moved to \"%s\".", path_for_line(path).c_str(),
                             platform_trash_name, reason.c_str(), path_for_line(kept).c_str()));
}

std::string trash_path_saying(const std::string& path, bool recursive)
{
    std::string kept, reason;
    if (!move_to_some_trash(path, recursive, kept, reason))
        return std::string();
    if (kept.empty())
        return platform_trash_name;
    return format_text("\"%s\" (%s refused it: %s)", path_for_line(kept).c_str(), platform_trash_name, reason.c_str());
}

std::string trash_data_folder(const std::string& path, std::string& note)
{
    note.clear();
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == path_separator))
        folder.pop_back();
    const std::string link = link_in_data_directory(folder);
    if (link.empty())
        return trash_path_saying(path, true);
    const std::string itself = "\"" + path_for_line(folder) + "\": it is a link";
    if (link.compare(0, itself.size(), itself) != 0)
        throw std::runtime_error("it is reached through a link (" + link + "); nothing was deleted");
    const std::string where = trash_path_saying(folder, false);
    note = link + ": the link went to " + where + "; what it points to stays as it was.";
    return where;
}
