/*
 * Removes temporary files left by interrupted atomic writes from the data directory's top level
 * and from each game folder under mods and order. entries_of lists a folder's entries through a
 * filter without raising. is_real_folder and is_leftover both use symlink_status, so links are
 * neither followed nor removed. remove_leftovers_in counts the files that went, and
 * remove_interrupted_write_leftovers adds up those counts and logs them once.
 */
#include "storage/write_leftovers.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/format_text.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

// Folders whose sub-folders (one per game) hold atomically written files.
const char* const per_game_folders[] = {"mods", "order"};

bool is_real_folder(const fs::path& path)
{
    std::error_code code;
    // With an error code, a missing or unreadable path gives a non-directory status, so the result
    // is false rather than an exception.
    return fs::is_directory(fs::symlink_status(path, code));
}

// The entries of `folder` that satisfy `keep`; none when it cannot be read
// (whatever reads it next says why).
template <typename Keep>
std::vector<fs::path> entries_of(const fs::path& folder, Keep keep)
{
    std::vector<fs::path> found;
    std::error_code code;
    // The error code ends the loop on a failed open or increment and keeps the iterator from
    // throwing; entries gathered before the failure are still returned.
    for (fs::directory_iterator entries(folder, code), end; !code && entries != end;
         entries.increment(code)) {
        if (keep(entries->path()))
            found.push_back(entries->path());
    }
    return found;
}

bool is_leftover(const fs::path& path)
{
    std::error_code code;
    if (!fs::is_regular_file(fs::symlink_status(path, code)))
        return false;
    try {
        return is_atomic_write_temporary_name(narrow_path(path.filename()));
    } catch (const std::exception&) {
        return false;  // a name the program could not have written
    }
}

// Removes the leftovers directly inside `folder`; returns how many went.
int remove_leftovers_in(const fs::path& folder)
{
    int removed = 0;
    for (const fs::path& file : entries_of(folder, is_leftover)) {
        std::error_code code;
        fs::remove(file, code);
        // A failed removal is logged and not counted, and the loop continues with the next file.
        if (code)
            log_error(format_text("Could not remove the leftover temporary file %s",
                                  filesystem_error("remove", code, narrow_path(file)).what()));
        else
            ++removed;
    }
    return removed;
}

}  // namespace

void remove_interrupted_write_leftovers()
{
    try {
        const std::string data = data_directory();
        if (data.empty())
            return;
        const fs::path root = native_path(data);
        int removed = remove_leftovers_in(root);
        for (const char* name : per_game_folders) {
            // A missing mods or order folder, or a link in its place, is skipped.
            if (!is_real_folder(root / name))
                continue;
            for (const fs::path& game : entries_of(root / name, is_real_folder))
                removed += remove_leftovers_in(game);
        }
        if (removed > 0)
            log_info(format_text("Removed %i leftover temporary %s of interrupted writes.", removed,
                                 removed == 1 ? "file" : "files"));
    } catch (const std::exception& error) {
        // Anything raised ends the scan here with one error line, and no count is logged, even for
        // files already removed.
        log_error(format_text("Leftover temporary files were not removed: %s", error.what()));
    }
}
