// The deploy engine's file operations with POSIX calls (and renameat2 on Linux).
#include "loader/windows/deploy_files.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the reason from `what`, the quoted path and strerror(errno), so it must run before any
// other call can change errno (deploy_copy_new calls it before closing its descriptors); it always
// returns false, so a caller can write either `return failed(...)` or `ok = failed(...)`.
bool failed(std::string& error, const char* what, const std::string& path)
{
    error = std::string(what) + " \"" + path + "\": " + std::strerror(errno);
    return false;
}

// Loops until every byte is out: a short write advances `data` and shrinks `size` (100 bytes
// written as 60, then 40), EINTR retries the same bytes, and any other error returns false with
// errno left for failed().
bool write_all(int descriptor, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool deploy_file_state(const std::string& path, bool identity, DeployFileState& state, std::string& error)
{
    // Reset first, so every return, the missing-entry one included, leaves no field from an
    // earlier call.
    state = DeployFileState();
    struct stat info;
    // lstat reads the entry itself, so a symbolic link is neither `folder` nor `regular`. ENOTDIR
    // counts as nothing there too: in "a/b" with "a" a plain file, no "b" can exist.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        return failed(error, "cannot read the state of", path);
    }
    state.exists = true;
    state.folder = S_ISDIR(info.st_mode);
    state.regular = S_ISREG(info.st_mode);
    state.size = static_cast<std::uint64_t>(info.st_size);
    // Nanoseconds since the epoch: 5 seconds and 250 nanoseconds give 5000000250.
    state.time = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (identity) {
        state.volume = static_cast<std::uint64_t>(info.st_dev);
        state.file = static_cast<std::uint64_t>(info.st_ino);
    }
    return true;
}

// Appends to `entries` without clearing it, and entries already appended stay when a later one
// fails. fstatat reads each name relative to the open listing's descriptor, without following
// links, so the folder's path is not resolved again for each entry.
bool deploy_list_folder(const std::string& folder, std::vector<DeployListedEntry>& entries, std::string& error)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return failed(error, "cannot read the folder", folder);
    const int descriptor = ::dirfd(listing);
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno changed from this
        // zero tells them apart.
        errno = 0;
        const struct dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                ok = failed(error, "cannot read the folder", folder);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry removed between readdir and fstatat is skipped rather than failing the
            // whole listing.
            if (errno == ENOENT)
                continue;
            ok = failed(error, "cannot read the state of", folder + "/" + entry->d_name);
            break;
        }
        DeployListedEntry listed;
        listed.name = entry->d_name;
        listed.state.exists = true;
        listed.state.folder = S_ISDIR(info.st_mode);
        listed.state.regular = S_ISREG(info.st_mode);
        listed.state.size = static_cast<std::uint64_t>(info.st_size);
        listed.state.time = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        listed.state.volume = static_cast<std::uint64_t>(info.st_dev);
        listed.state.file = static_cast<std::uint64_t>(info.st_ino);
        entries.push_back(std::move(listed));
    }
    ::closedir(listing);
    return ok;
}

bool deploy_hard_link(const std::string& existing, const std::string& link, std::string& error)
{
    // link() fails with EEXIST when `link` names anything, so nothing is replaced.
    if (::link(existing.c_str(), link.c_str()) != 0)
        return failed(error, "cannot link", link);
    return true;
}

bool deploy_same_volume(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // stat follows links, so a link is judged by its target's device; either stat failing gives
    // false, as "unknown" must.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

bool deploy_rename_new(const std::string& from, const std::string& to, std::string& error)
{
    // RENAME_NOREPLACE refuses an existing `to` in the same step as the rename. Only EINVAL or
    // ENOSYS, meaning the flag or the call is unsupported, leads to the fallback; any other error
    // is a real failure.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return failed(error, "cannot move", from);
    // A file system without the flag: a new name, then the old one removed.
    if (::link(from.c_str(), to.c_str()) != 0)
        return failed(error, "cannot move", from);
    // link() above already refused an existing `to`; if this unlink fails, both `from` and `to`
    // name the file.
    if (::unlink(from.c_str()) != 0)
        return failed(error, "cannot remove", from);
    return true;
}

bool deploy_remove_file(const std::string& path, std::string& error)
{
    // ENOENT counts as success, so a second removal of the same path is harmless; on a symbolic
    // link only the link goes.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return failed(error, "cannot remove", path);
    return true;
}

bool deploy_make_folder(const std::string& path, std::string& error)
{
    // The 0777 mode is narrowed by the process umask; mkdir fails with EEXIST when a file, folder
    // or link is already there.
    if (::mkdir(path.c_str(), 0777) != 0)
        return failed(error, "cannot create the folder", path);
    return true;
}

bool deploy_remove_folder(const std::string& path, std::string& error)
{
    // rmdir removes only an empty folder and fails with ENOTDIR on a symbolic link, so a link is
    // never followed into.
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return failed(error, "cannot remove", path);
    return true;
}

bool deploy_rename_over(const std::string& from, const std::string& to, std::string& error)
{
    // rename() replaces an existing file at `to` in one step; there is no moment with no file at
    // `to`.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failed(error, "cannot move", from);
    return true;
}

bool deploy_copy_new(const std::string& from, const std::string& to, bool flush, std::string& error,
                     DeployFileState* made)
{
    // O_NONBLOCK: a FIFO put in a file's place is refused, never waited on.
    const int source = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The source is opened once and checked with fstat on that same descriptor, so the type check
    // and the bytes copied concern one file even if the name changes meanwhile.
    if (source < 0)
        return failed(error, "cannot open", from);
    struct stat info;
    if (::fstat(source, &info) != 0) {
        failed(error, "cannot read the state of", from);
        ::close(source);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "cannot copy \"" + from + "\": it is not a plain file";
        ::close(source);
        return false;
    }
    // O_EXCL fails when anything, a dangling link included, is at `to`; the copy takes the
    // source's permission bits, narrowed by the umask.
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (target < 0) {
        failed(error, "cannot create", to);
        ::close(source);
        return false;
    }
    bool ok = true;
    // The kernel copies (and may share extents); a file system that cannot
    // falls back on reading and writing.
    bool kernel_copy = true;
    while (kernel_copy) {
        // With null offsets both descriptors' own offsets are used and advanced; up to 1 GiB per
        // call, repeated until 0 marks the source's end. The listed errors mean the kernel cannot
        // copy between these two files and switch to the loop below, which resumes at the advanced
        // offsets, so no byte is copied twice.
        const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) {
            ok = failed(error, "cannot copy", from);
            break;
        }
        kernel_copy = false;
    }
    char buffer[1 << 16];
    // Runs only once the kernel copy was given up, and stops at the first read or write error.
    while (ok && !kernel_copy) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = failed(error, "cannot read", from);
            break;
        }
        if (got == 0)
            break;
        if (!write_all(target, buffer, static_cast<size_t>(got))) {
            ok = failed(error, "cannot write", to);
            break;
        }
    }
    // Both the access and the last-write time come from the source's fstat, set on the open
    // descriptor rather than by name.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (ok && ::futimens(target, times) != 0)
        ok = failed(error, "cannot set the time of", to);
    // fsync comes after futimens, so the time set reaches the disk along with the bytes.
    if (ok && flush && ::fsync(target) != 0)
        ok = failed(error, "cannot flush", to);
    struct stat copied;
    if (ok && made) {
        // Read through the target's own descriptor, so the identity is of the file just written,
        // whatever its name now points to.
        if (::fstat(target, &copied) != 0) {
            ok = failed(error, "cannot read the state of", to);
        } else {
            *made = DeployFileState();
            made->exists = true;
            made->regular = true;
            made->size = static_cast<std::uint64_t>(copied.st_size);
            made->time = static_cast<std::int64_t>(copied.st_mtim.tv_sec) * 1000000000 + copied.st_mtim.tv_nsec;
            made->volume = static_cast<std::uint64_t>(copied.st_dev);
            made->file = static_cast<std::uint64_t>(copied.st_ino);
        }
    }
    // A close error is recorded only when nothing failed before, keeping the first reason in
    // `error`.
    if (::close(target) != 0 && ok)
        ok = failed(error, "cannot close", to);
    ::close(source);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool deploy_read_regular_file(const std::string& path, std::string& text, bool& found, std::string& error)
{
    text.clear();
    found = false;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        found = true;
        if (errno == ELOOP) {
            error = "\"" + path + "\" is a link, not a plain file";
            return false;
        }
        return failed(error, "cannot open", path);
    }
    found = true;
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        failed(error, "cannot read the state of", path);
        ::close(descriptor);
        return false;
    }
    // A folder opens for reading without error, so the type is checked on the descriptor: folders,
    // FIFOs and devices are refused here.
    if (!S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a plain file";
        ::close(descriptor);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = failed(error, "cannot read", path);
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(descriptor);
    return ok;
}

bool deploy_set_time(const std::string& path, std::int64_t time, std::string& error)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time untouched; only the last-write time changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time / 1000000000);
    times[1].tv_nsec = static_cast<long>(time % 1000000000);
    // C++ division truncates toward zero, so a negative time gives a negative remainder: -1 gives
    // 0 seconds and -1 nanoseconds, corrected to -1 seconds and 999999999 nanoseconds.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1000000000;
        times[1].tv_sec -= 1;
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(error, "cannot set the time of", path);
    return true;
}

// Only the first path is opened: syncfs flushes the whole file system holding it, which covers the
// others on the same volume. An empty list does nothing.
bool deploy_flush_files(const std::vector<std::string>& paths, std::string& error)
{
    if (paths.empty())
        return true;
    const int descriptor = ::open(paths.front().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return failed(error, "cannot open", paths.front());
    // failed() runs only when syncfs fails, thanks to the short circuit.
    const bool ok = ::syncfs(descriptor) == 0 || failed(error, "cannot flush the volume of", paths.front());
    ::close(descriptor);
    return ok;
}

bool deploy_folder_writable(const std::string& folder)
{
    // Creating and deleting in a folder need write and search permission on it; access() checks
    // them for the real user ID.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool deploy_plays_lay_in()
{
    return false;
}

std::string deploy_home_folder()
{
    const char* home = std::getenv("HOME");
    // HOME unset gives "".
    return home ? home : "";
}

std::string deploy_windows_folder()
{
    return "";
}

bool DeployAppendFile::open(const std::string& path, std::string& error)
{
    // Closes any file already held, so a second open does not leave the first descriptor behind.
    close();
    // O_NOFOLLOW refuses a link, O_NONBLOCK makes a FIFO fail at once instead of waiting for a
    // reader, and a newly created journal gets mode 0600, narrowed by the umask.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return failed(error, "cannot open", path);
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a plain file";
        ::close(descriptor);
        return false;
    }
    ::fcntl(descriptor, F_SETFL, O_APPEND);
    handle_ = descriptor;
    return true;
}

bool DeployAppendFile::append(const std::string& bytes, std::string& error)
{
    // Each append is a write() straight to the kernel with no buffer of our own, so once it
    // returns the bytes survive a kill of the process.
    if (handle_ == -1 || !write_all(static_cast<int>(handle_), bytes.data(), bytes.size()))
        return failed(error, "cannot write", "the journal");
    return true;
}

bool DeployAppendFile::flush(std::string& error)
{
    // fdatasync brings the bytes and the size needed to read them back to the disk, without
    // waiting for the times.
    if (handle_ == -1 || ::fdatasync(static_cast<int>(handle_)) != 0)
        return failed(error, "cannot flush", "the journal");
    return true;
}

void DeployAppendFile::close()
{
    // A close error is ignored; resetting to -1 makes a second close, or the destructor after
    // close(), do nothing.
    if (handle_ != -1)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

// On POSIX nothing is held, so there is nothing to release.
DeployHeldFolders::~DeployHeldFolders() = default;

std::string DeployHeldFolders::hold(const std::string& root, const std::string& path)
{
    // Each call just returns the text of platform_link_on_the_way; `handles_` stays empty.
    return platform_link_on_the_way(root, path);
}
