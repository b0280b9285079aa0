#include "storage/data_directory.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "common/format_text.h"
#include "common/program_state.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/paths.h"
#include "storage/install_folders.h"
#include "storage/write_leftovers.h"

namespace fs = std::filesystem;

namespace {

// For log lines only: a name the narrow code page cannot hold is still shown.
std::string folder_text(const fs::path& folder)
{
    try {
        return path_for_line(narrow_path(folder));
    } catch (const std::system_error&) {
        return path_for_line(folder.string());
    }
}

// Removes `folder` and the folders below it when they are empty, depth-first,
// one non-recursive removal per folder: files and links are never removed,
// and links are never followed. Logs each folder that cannot be removed for
// a reason of its own and each entry that keeps a folder from being empty.
// True when `folder` is gone.
bool remove_empty_folders(const fs::path& folder)
{
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    bool emptied = !code;
    for (const fs::directory_iterator end; !code && entries != end; entries.increment(code)) {
        const fs::path entry = entries->path();
        std::error_code status_code;
        const fs::file_status status = fs::symlink_status(entry, status_code);
        if (fs::is_directory(status)) {
            emptied = remove_empty_folders(entry) && emptied;
        } else {
            // Links are never followed and only regular files are moved.
            const char* why = fs::is_symlink(status)        ? " (a symbolic link, never followed)"
                              : !fs::is_regular_file(status) ? " (not a regular file)"
                                                             : "";
            log_error(format_text("The moved fonts folder still holds \"%s\"%s; it was left in place.",
                                  folder_text(entry).c_str(), why));
            emptied = false;
        }
    }
    if (code) {
        log_error(format_text("Could not remove the moved fonts folder: %s",
                              filesystem_error("directory_iterator", code, folder_text(folder)).what()));
        return false;
    }
    if (!emptied)
        return false;
    fs::remove(folder, code);
    if (code) {
        log_error(format_text("Could not remove the moved fonts folder: %s",
                              filesystem_error("remove", code, folder_text(folder)).what()));
        return false;
    }
    return true;
}

// Moves the working directory's "fonts" folder into the data directory. The
// fonts are optional: every problem is a line, never the end of the start.
void move_fonts_folder()
{
    try {
        std::error_code code;
        const fs::path source = native_path(current_directory() + "fonts");
        const fs::file_status status = fs::symlink_status(source, code);
        if (!fs::exists(status))
            return;
        // A link could lead anywhere, the whole home folder included.
        if (fs::is_symlink(status)) {
            log_error(format_text("\"%s\" is a symbolic link; it was left alone and nothing was moved.",
                                  folder_text(source).c_str()));
            return;
        }
        if (!fs::is_directory(status)) {
            log_error(format_text("\"%s\" is not a folder; it was left alone.", folder_text(source).c_str()));
            return;
        }
        const std::string destination = fonts_directory();
        // Started from the data directory itself: the fonts are in place.
        if (fs::equivalent(source, native_path(destination), code))
            return;
        move_directory_contents(narrow_path(source), destination, true);
        // Sub-folders stay behind after the move, so the whole emptied tree
        // goes, not just the top folder; whatever still cannot go is logged.
        remove_empty_folders(source);
    } catch (const std::exception& error) {
        log_error(format_text("The fonts folder was not moved: %s", error.what()));
    }
}

}  // namespace

// Empty until the first reset: computing it here would create the real
// user's data directory in every process, tests included.
std::string settings_path;
const ProgramRecord settings_path_record{"settings_path", settings_path, settings_file_path};

void refresh_settings_path()
{
    reset_program_group("settings_path");
}

std::string current_directory()
{
    std::error_code code;
    const fs::path directory = fs::current_path(code);
    if (code)
        throw filesystem_error("current_path()", code, std::string());
    // One separator is appended even to a root that already ends with one.
    return narrow_path(directory) + path_separator;
}

void prepare_data_directory(bool move_working_fonts)
{
    const std::string directory = data_directory();
    if (directory.empty()) {
        // Every path of the program hangs off this folder; do not guess one.
        throw filesystem_error("SDL_GetPrefPath", std::make_error_code(std::errc::no_such_file_or_directory),
                               std::string());
    }

    const std::string mods = mods_directory();
    if (!path_exists(mods))
        make_directories(mods);

    remove_interrupted_write_leftovers();
    finish_interrupted_replaces();
    remove_install_leftovers();
    if (move_working_fonts)
        move_fonts_folder();
}
