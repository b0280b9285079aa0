/*
 * Copies a tree entry by entry, using the status of each path itself, so links are copied as links
 * and never followed. Recursion handles folders, platform_clone_file handles files, and any other
 * type is counted and skipped. Every failure throws at once. rename_entry checks the target first,
 * then renames in one call.
 */
#include "storage/copy_tree.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void raise(const char* operation, std::error_code code, const fs::path& path1,
                        const fs::path& path2)
{
    throw filesystem_error(operation, code, narrow_path(path1), narrow_path(path2));
}

// True when an entry (a dangling link too) is at `path`; raises `operation`
// when its state cannot be read.
bool entry_at(const char* operation, const fs::path& path, const fs::path& other)
{
    std::error_code code;
    const fs::file_status status = fs::symlink_status(path, code);
    // A missing entry is not an error. Other errors raise with `other` as the first path, so the
    // source comes first in the message.
    if (code && code != std::errc::no_such_file_or_directory)
        raise(operation, code, other, path);
    return fs::exists(status);
}

void copy_entry(const fs::path& source, const fs::path& target, CopyCounts& counts)
{
    std::error_code code;
    // symlink_status, so a link's own type is used rather than its target's.
    const fs::file_status status = fs::symlink_status(source, code);
    if (code)
        raise("copy", code, source, target);
    // An existing target, even a dangling link, is refused rather than overwritten.
    if (entry_at("copy", target, source))
        raise("copy", std::make_error_code(std::errc::file_exists), source, target);
    switch (status.type()) {
    case fs::file_type::symlink:
        fs::copy_symlink(source, target, code);
        if (code)
            raise("copy", code, source, target);
        ++counts.links;
        return;
    case fs::file_type::directory: {
        // The new folder takes its attributes from the source folder.
        fs::create_directory(target, source, code);
        if (code)
            raise("copy", code, source, target);
        fs::directory_iterator entries(source, code);
        if (code)
            raise("copy", code, source, target);
        for (const fs::directory_iterator end; entries != end; entries.increment(code)) {
            const fs::path name = entries->path().filename();
            // Recurses per child by name, so nesting depth sets the stack depth.
            copy_entry(source / name, target / name, counts);
        }
        // Catches an error from increment that ended the loop.
        if (code)
            raise("copy", code, source, target);
        return;
    }
    case fs::file_type::regular: {
        // platform_clone_file may change `kind` to report that it made a reflink.
        CloneKind kind = CloneKind::plain_copy;
        std::string error;
        if (!platform_clone_file(narrow_path(source), narrow_path(target), kind, error))
            throw std::runtime_error("copy: " + error + ": \"" + narrow_path(source) + "\", \"" +
                                     narrow_path(target) + "\"");
        if (kind == CloneKind::reflink)
            ++counts.reflinked;
        else
            ++counts.copied;
        return;
    }
    default:
        // Entries of other types are counted but nothing is created at `target`.
        ++counts.skipped;
        return;
    }
}

}  // namespace

void copy_tree(const std::string& source, const std::string& target, CopyCounts& counts)
{
    copy_entry(native_path(source), native_path(target), counts);
}

void rename_entry(const std::string& from, const std::string& to)
{
    const fs::path source = native_path(from);
    const fs::path target = native_path(to);
    // The check refuses an existing target, since fs::rename on POSIX would replace it.
    if (entry_at("rename", target, source))
        raise("rename", std::make_error_code(std::errc::file_exists), source, target);
    std::error_code code;
    fs::rename(source, target, code);
    if (code)
        raise("rename", code, source, target);
}
