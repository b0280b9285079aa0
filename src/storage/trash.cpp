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

// The entry's last name, trailing separators aside.
std::string last_name(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == path_separator))
        path.pop_back();
    const size_t cut = path.find_last_of(std::string("/") + path_separator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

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
    const std::string name = last_name(path);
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
    const std::string kept = move_into_own_trash(path);
    log_info(format_text("\"%s\" could not go to the trash (%s), so it was moved to \"%s\".", path.c_str(),
                         reason.c_str(), kept.c_str()));
}

void trash_data_folder(const std::string& path, std::string& note)
{
    note.clear();
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == path_separator))
        folder.pop_back();
    const std::string link = link_in_data_directory(folder);
    if (link.empty()) {
        trash_path(path, true);
        return;
    }
    const std::string itself = "\"" + folder + "\": it is a link";
    if (link.compare(0, itself.size(), itself) != 0)
        throw std::runtime_error("it is reached through a link (" + link + "); nothing was deleted");
    trash_path(folder, false);
    note = link + ": the link went to the trash; what it points to stays as it was.";
}

