#include "storage/filesystem.h"

#include <exception>
#include <filesystem>
#include <random>
#include <utility>

#include "common/format_text.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// "remove: Directory not empty: "/a"" - readable as it is in a log line.
std::string describe(const std::string& operation, std::error_code code, const std::string& path1,
                     const std::string& path2)
{
    std::string reason = code.message();
    // Some system messages end with a line break or a full stop and a break.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    std::string text = operation + ": " + reason;
    if (!path1.empty())
        text += ": \"" + path_for_line(path1) + "\"";
    if (!path2.empty())
        text += ", \"" + path_for_line(path2) + "\"";
    return text;
}

fs::path native(const std::string& path)
{
    return native_path(path);
}

std::string narrow(const fs::path& path)
{
    return narrow_path(path);
}

[[noreturn]] void raise(const char* operation, std::error_code code, const fs::path& path1,
                        const fs::path& path2 = fs::path())
{
    throw filesystem_error(operation, code, narrow(path1), narrow(path2));
}

// An entry whose state reads as absent (a dangling link) or of no known type
// counts as "not a folder" rather than as a failure.
bool unreadable_but_harmless(const fs::file_status& status)
{
    return status.type() == fs::file_type::not_found || status.type() == fs::file_type::unknown;
}

// One pass over `folder`, calling `visit` with each entry (never "." or "..").
template <typename Visit>
void for_each_entry(const fs::path& folder, Visit visit)
{
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    if (code)
        raise("directory_iterator::directory_iterator", code, folder);
    for (const fs::directory_iterator end; entries != end;) {
        visit(*entries);
        entries.increment(code);
        if (code)
            raise("directory_iterator::operator++", code, folder);
    }
}

// Whether an entry the listing could not tell apart (a link, or a file
// system that does not say) is a folder, its state read with links followed.
bool listed_entry_is_folder(const fs::path& folder, const char* name, size_t length)
{
    const fs::path path = folder / native(std::string(name, length));
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (code) {
        if (unreadable_but_harmless(status))
            return false;
        raise("directory_entry::status", code, path);
    }
    return fs::is_directory(status);
}

// Names of the entries of `folder` that are (or are not) folders.
std::vector<std::string> list_entries(const std::string& folder, bool folders, const std::string& suffix)
{
    // Filled locally: a failure part-way throws and nothing partial escapes.
    std::vector<std::string> names;
    list_folder(folder, [&](const char* name, size_t length, bool is_folder) {
        if (is_folder == folders)
            names.emplace_back(std::string(name, length) + suffix);
    });
    return names;
}

// Moves one non-folder entry onto `target`, replacing a file there. A plain
// rename cannot cross volumes, so then the entry is copied and the original
// removed.
void move_entry(const fs::path& source, const fs::path& target)
{
    std::error_code code;
    fs::rename(source, target, code);
    if (code != std::errc::cross_device_link) {
        if (code)
            raise("rename", code, source, target);
        return;
    }
    code.clear();
    if (fs::is_symlink(fs::symlink_status(source, code))) {
        fs::remove(target, code);
        if (!code)
            fs::copy_symlink(source, target, code);
    } else if (!code) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, code);
    }
    if (!code)
        fs::remove(source, code);
    if (code)
        raise("rename", code, source, target);
}

// Windows refuses to delete a read-only file, which the program removes like
// any other; elsewhere the file's own permissions play no part in removal.
void allow_removal(const fs::path& path, bool recursive)
{
#ifdef _WIN32
    std::error_code ignored;
    const auto writable = [&](const fs::path& entry) {
        if (fs::is_regular_file(fs::symlink_status(entry, ignored)))
            fs::permissions(entry, fs::perms::owner_write, fs::perm_options::add, ignored);
    };
    writable(path);
    if (recursive && fs::is_directory(fs::symlink_status(path, ignored))) {
        for (fs::recursive_directory_iterator entries(path, ignored), end; !ignored && entries != end;
             entries.increment(ignored))
            writable(entries->path());
    }
#else
    (void)path;
    (void)recursive;
#endif
}

void move_contents(const fs::path& source, const fs::path& destination, bool create_destination)
{
    std::error_code code;
    if (create_destination) {
        fs::create_directory(destination, code);
        if (code)
            raise("create_directory", code, destination);
    }
    for_each_entry(source, [&](const fs::directory_entry& entry) {
        // The entry itself, never a link's target: a link to ".." or to a
        // folder elsewhere must not carry that folder's contents along.
        std::error_code status_code;
        const fs::file_status status = fs::symlink_status(entry.path(), status_code);
        if (status_code)
            raise("status", status_code, entry.path());
        const fs::path target = destination / entry.path().filename();
        if (fs::is_directory(status)) {
            std::error_code folder_code;
            fs::create_directory(target, folder_code);
            if (folder_code)
                raise("create_directory", folder_code, target);
            move_contents(entry.path(), target, false);
        } else if (fs::is_regular_file(status)) {
            move_entry(entry.path(), target);
        }
    });
}

// A temporary file's name is its target's, then this marker and 16
// lower-case hexadecimal digits (is_atomic_write_temporary_name).
const char temporary_marker[] = ".tmp-";
constexpr size_t temporary_digits = 16;

// A name for a temporary file beside `path` that no other file has yet.
std::string temporary_name_beside(const std::string& path)
{
    static std::mt19937_64 random{std::random_device{}()};
    return path + temporary_marker + format_text("%016llx", static_cast<unsigned long long>(random()));
}

}  // namespace

fs::path native_path(const std::string& path)
{
#ifdef _WIN32
    // Not fs::path(path): on Windows that decodes with the C library's locale
    // while path::string() encodes UTF-8, so a name outside ASCII would not
    // come back as it went in.
    // Deep paths (an install's entries, say) in the form that passes
    // MAX_PATH; the lines show them without it (narrow_path).
    return fs::path(platform_long_path(platform_widen(path)));
#else
    return fs::path(path);
#endif
}

std::string narrow_path(const fs::path& path)
{
#ifdef _WIN32
    return platform_narrow(platform_short_path(path.native()));
#else
    return path.native();
#endif
}

filesystem_error::filesystem_error(std::string operation, std::error_code code, std::string path1,
                                   std::string path2)
    : std::runtime_error(describe(operation, code, path1, path2)),
      operation_(std::move(operation)),
      code_(code),
      path1_(std::move(path1)),
      path2_(std::move(path2))
{
}

namespace {

// The state of `path`, links followed. A merely absent path is no failure;
// any other unreadable state raises `operation`.
fs::file_status followed_status(const std::string& path, const char* operation)
{
    std::error_code code;
    const fs::file_status status = fs::status(native(path), code);
    if (code && !fs::status_known(status))
        raise(operation, code, native(path));
    return status;
}

}  // namespace

bool path_exists(const std::string& path)
{
    const fs::file_status status = followed_status(path, "exists");
    // A trailing separator names a folder, so a file there does not count.
    // POSIX says so itself; std::filesystem on Windows drops the separator
    // before asking and would report the file.
    const bool names_folder = !path.empty() && (path.back() == '/' || path.back() == path_separator);
    return fs::exists(status) && (!names_folder || fs::is_directory(status));
}

bool is_regular_file(const std::string& path)
{
    return fs::is_regular_file(followed_status(path, "status"));
}

bool entry_present(const std::string& path)
{
    const bool names_folder = !path.empty() && (path.back() == '/' || path.back() == path_separator);
    if (names_folder)
        return path_exists(path);
    std::error_code code;
    const fs::file_status status = fs::symlink_status(native(path), code);
    if (fs::status_known(status))
        code.clear();
    if (code)
        raise("exists", code, native(path));
    return fs::exists(status);
}

void remove_path(const std::string& path, bool recursive)
{
    if (!entry_present(path))
        return;
    allow_removal(native(path), recursive);
    std::error_code code;
    if (recursive) {
#ifdef _WIN32
        // The library's walk cannot go beyond MAX_PATH; the system's can.
        if (!platform_remove_tree(native(path).native(), code))
            raise("remove_all", code, native(path));
#else
        fs::remove_all(native(path), code);
        if (code)
            raise("remove_all", code, native(path));
#endif
    } else {
        fs::remove(native(path), code);
        if (code)
            raise("remove", code, native(path));
    }
}

void rename_path(const std::string& from, const std::string& to)
{
    std::error_code code;
    fs::rename(native(from), native(to), code);
    if (code)
        raise("rename", code, native(from), native(to));
}

void copy_tree(const std::string& from, const std::string& to)
{
    std::error_code code;
    fs::copy(native(from), native(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code)
        raise("copy", code, native(from), native(to));
}

bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error)
{
    // An empty path would put the temporary file in the working directory.
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    const std::string temporary = temporary_name_beside(path);
    if (platform_write_new_file(temporary, bytes, error) &&
        platform_replace_file(temporary, path, error))
        return true;
    try {
        std::error_code ignored;
        fs::remove(native(temporary), ignored);
    } catch (const std::exception&) {
        // A name that cannot be converted was never created either.
    }
    return false;
}

bool is_atomic_write_temporary_name(const std::string& name)
{
    const size_t marker_length = sizeof temporary_marker - 1;
    const size_t suffix_length = marker_length + temporary_digits;
    // A target's name comes first: a bare ".tmp-..." was never ours.
    if (name.size() <= suffix_length)
        return false;
    const size_t marker_at = name.size() - suffix_length;
    if (name.compare(marker_at, marker_length, temporary_marker) != 0)
        return false;
    for (size_t i = marker_at + marker_length; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

void make_directories(const std::string& path)
{
    std::error_code code;
    fs::create_directories(native(path), code);
    if (code)
        raise("create_directories", code, native(path));
}

void make_directory(const std::string& path)
{
    std::error_code code;
    fs::create_directory(native(path), code);
    if (code)
        raise("create_directory", code, native(path));
}

void list_folder(const std::string& folder, const FolderVisit& visit)
{
    struct Reading {
        fs::path folder;
        const FolderVisit& visit;
    };
    Reading reading{native(folder), visit};
    // Most entries are told apart by the listing itself; only links and
    // entries of a file system that does not say have their state read.
    const auto each_entry = [](void* context, const char* name, size_t length, ListedKind kind) {
        const Reading& from = *static_cast<const Reading*>(context);
        const bool is_folder = kind == ListedKind::folder ||
                               (kind != ListedKind::other && listed_entry_is_folder(from.folder, name, length));
        from.visit(name, length, is_folder);
    };
    std::error_code code;
    FolderReadStage stage = FolderReadStage::opening;
    if (!platform_read_folder(folder, each_entry, &reading, code, stage))
        raise(stage == FolderReadStage::opening ? "directory_iterator::directory_iterator"
                                                : "directory_iterator::operator++",
              code, reading.folder);
}

std::vector<std::string> list_directories(const std::string& folder, const std::string& suffix)
{
    return list_entries(folder, true, suffix);
}

std::vector<std::string> list_files(const std::string& folder)
{
    return list_entries(folder, false, std::string());
}

void move_directory_contents(const std::string& source, const std::string& destination,
                             bool create_destination)
{
    move_contents(native(source), native(destination), create_destination);
}

std::string absolute_path(const std::string& path)
{
    const fs::path native_form = native(path);
    if (native_form.is_absolute())
        return path;
    std::error_code code;
    if (native_form.has_root_name() || native_form.has_root_directory()) {
        // Windows only: "\\x.exe" or "D:x.exe" are relative to a drive, which
        // only the system can resolve.
        const fs::path resolved = fs::absolute(native_form, code);
        if (code)
            raise("current_path()", code, native_form);
        return narrow(resolved);
    }
    const fs::path directory = fs::current_path(code);
    if (code)
        raise("current_path()", code, fs::path());
    std::string text = narrow(directory);
    if (text.empty() || (text.back() != '/' && text.back() != path_separator))
        text += path_separator;
    return text + path;
}

std::vector<std::string> split_text(const std::string& text, const std::string& delimiter)
{
    // An empty delimiter would match everywhere; it splits nothing.
    if (delimiter.empty())
        return {text};
    std::vector<std::string> pieces;
    size_t piece_start = 0;
    for (size_t found = text.find(delimiter); found != std::string::npos;
         found = text.find(delimiter, piece_start)) {
        pieces.push_back(text.substr(piece_start, found - piece_start));
        // The search resumes one character after the match's start, which
        // for a one-character delimiter is just past it.
        piece_start = found + 1;
    }
    pieces.push_back(text.substr(piece_start));
    return pieces;
}

std::string failure_reason(const std::exception& error)
{
    if (const auto* file_error = dynamic_cast<const filesystem_error*>(&error))
        return file_error->code().message();
    return error.what();
}

void remove_path_quietly(const std::string& path, bool recursive)
{
    try {
        remove_path(path, recursive);
    } catch (const std::exception&) {
        // Left for a later start.
    }
}

bool entry_present_quietly(const std::string& path)
{
    try {
        return entry_present(path);
    } catch (const std::exception&) {
        return true;
    }
}

std::string path_last_name(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == path_separator))
        path.pop_back();
    const size_t cut = path.find_last_of(std::string("/") + path_separator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
