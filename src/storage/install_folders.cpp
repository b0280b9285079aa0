#include "storage/install_folders.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "common/format_text.h"
#include "log/log.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

const char* const lock_suffix = ".lock";

std::string new_install_id()
{
    std::random_device seed;
    std::mt19937_64 random(static_cast<unsigned long long>(seed()) << 32 ^ seed());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

void remove_quietly(const std::string& path, bool recursive)
{
    try {
        remove_path(path, recursive);
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

}  // namespace

bool open_install_folder(InstallFolder& folder, std::string& error)
{
    try {
        const std::string root = installs_directory();
        if (root.empty()) {
            error = no_data_directory;
            return false;
        }
        make_directories(root);
        const std::string id = new_install_id();
        InstallFolder made;
        made.path = root + id;
        made.lock_path = made.path + lock_suffix;
        // The lock first: a start that sees the folder finds it held.
        if (platform_try_lock_file(made.lock_path, made.lock, error) != 1) {
            if (error.empty())
                error = "its lock file is held by another process";
            return false;
        }
        try {
            make_directory(made.path);
        } catch (const std::exception& failure) {
            error = failure.what();
            close_install_folder(made);
            return false;
        }
        folder = made;
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

void close_install_folder(InstallFolder& folder)
{
    if (!folder.path.empty())
        remove_quietly(folder.path, true);
    platform_unlock_file(folder.lock);
    if (!folder.lock_path.empty())
        remove_quietly(folder.lock_path, false);
    folder = InstallFolder();
}

void remove_install_leftovers()
{
    try {
        const std::string root = installs_directory();
        if (root.empty() || !path_exists(root))
            return;
        // Every ID: a folder, a lock file, or both.
        std::vector<std::string> ids;
        list_folder(root, [&ids](const char* name, size_t length, bool) {
            std::string id(name, length);
            const size_t suffix = std::string(lock_suffix).size();
            if (id.size() > suffix && id.compare(id.size() - suffix, suffix, lock_suffix) == 0)
                id.resize(id.size() - suffix);
            ids.push_back(id);
        });
        std::sort(ids.begin(), ids.end());
        int removed = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i > 0 && ids[i] == ids[i - 1])
                continue;
            InstallFolder leftover;
            leftover.path = root + ids[i];
            leftover.lock_path = leftover.path + lock_suffix;
            std::string error;
            if (platform_try_lock_file(leftover.lock_path, leftover.lock, error) != 1)
                continue;  // still running, or a lock that cannot be taken
            const bool had_folder = entry_present(leftover.path);
            close_install_folder(leftover);
            if (had_folder)
                ++removed;
        }
        if (removed > 0)
            log_info(format_text("Removed %i unfinished install folder%s.", removed, removed == 1 ? "" : "s"));
    } catch (const std::exception& failure) {
        log_error(format_text("Could not remove the unfinished install folders: %s", failure.what()));
    }
}
