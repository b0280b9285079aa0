#pragma once
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// Raised by every failed file-system operation below. Carries the operation's
// name ("exists", "remove", "remove_all", "create_directories",
// "directory_iterator::directory_iterator", "directory_iterator::operator++",
// "directory_entry::status", "status", "create_directory", "rename",
// "current_path()", "copy"), the system error and the path or paths involved.
// what() is ready for a log line: remove: Directory not empty: "/a/b".
class filesystem_error : public std::runtime_error {
public:
    filesystem_error(std::string operation, std::error_code code,
                     std::string path1, std::string path2 = std::string());
    const std::string& operation() const { return operation_; }
    std::error_code code() const { return code_; }
    const std::string& path1() const { return path1_; }
    const std::string& path2() const { return path2_; }

private:
    std::string operation_;
    std::error_code code_;
    std::string path1_;
    std::string path2_;
};

// The reason a failed file operation gives the user: the system's message of
// a filesystem_error's code (its paths are already in the caller's line),
// else what() of any other exception.
std::string failure_reason(const std::exception& error);


// Paths are narrow (byte) strings; folder paths may end with a separator.

// The two conversion points between the program's narrow paths and the file
// system's own form. On Windows narrow text is in the code page of the file
// functions (the ANSI code page, which the program's manifest makes UTF-8),
// both ways; a path that cannot be
// converted raises std::system_error. Elsewhere the bytes pass unchanged.
std::filesystem::path native_path(const std::string& path);
std::string narrow_path(const std::filesystem::path& path);

// True when something exists at `path` (links followed: a dangling link is
// absent). A path ending with a separator counts only when it is a folder.
// Raises "exists" when the state cannot be read for another reason.
bool path_exists(const std::string& path);

// True when a regular file is at `path` (links followed, so a link to a
// regular file counts). False when nothing is there or something else is: a
// folder, a FIFO, a device, a socket, a dangling link. Reading only such files
// keeps a FIFO from blocking the program. Raises "status" when the state
// cannot be read for another reason.
bool is_regular_file(const std::string& path);

// Removes what is at `path`; nothing when nothing is there. The entry itself
// is looked at, never a link's target: a link (dangling or not) is removed as
// a link. Not recursive: a file or an empty folder ("remove" on failure, a
// non-empty folder included). Recursive: the file, or the folder with all it
// holds ("remove_all").
void remove_path(const std::string& path, bool recursive);

// True when an entry is at `path` itself (a dangling link counts). A path
// ending with a separator names a folder, as in path_exists. Raises "exists"
// when the state cannot be read for another reason.
bool entry_present(const std::string& path);

// remove_path that never raises: what cannot be removed stays, for a later
// start to remove by its name.
void remove_path_quietly(const std::string& path, bool recursive);

// entry_present that never raises: true when the state cannot be read (it
// may be there).
bool entry_present_quietly(const std::string& path);

// The last name of `path` ("/" or, on Windows, "\\" between names), trailing
// separators aside: "a/b/" gives "b", "b" gives "b".
std::string path_last_name(std::string path);

// (storage/trash.cpp, in the program's library only: loader.exe has no trash.)
// Like remove_path, but moves the entry into the desktop's trash, so that it
// can be restored. Where the trash refuses (a file system without one, say),
// the entry goes into the data directory's own trash folder
// (trash_directory(), storage/paths.h) instead, with an information line
// naming where; when even that fails, it raises and the entry stays. Without recursion a folder that still holds something is refused like
// remove_path refuses it ("remove"), and nothing goes to the trash.
void trash_path(const std::string& path, bool recursive);

// (storage/trash.cpp.) trash_path for a caller that says in its own line
// where the entry went: logs nothing, and returns the place as words that
// follow "went to": platform_trash_name ("the trash", "the Recycle Bin"), or
// the data directory's trash folder with the desktop trash's refusal,
// "\"DATA/trash/NAME\" (the trash refused it: REASON)". Empty when nothing
// was there. Raises as trash_path does, the entry then as it was.
std::string trash_path_saying(const std::string& path, bool recursive);

// Renames the entry at `from` (a link as a link) to `to`, which must not be a
// folder that holds something ("rename" on failure, another file system
// included).
void rename_path(const std::string& from, const std::string& to);

// Copies the folder or file at `from` to the new path `to` with all it
// holds; links are copied as links, never followed. Raises "copy" (the
// system's reason: a full disk, say) and leaves a part of the copy then:
// the caller removes `to`.
void copy_tree(const std::string& from, const std::string& to);

// (storage/trash.cpp.) trash_path_saying for a folder below the data
// directory (a pack's, a game's), never through a link below it: returns
// where it went (empty: nothing was there); when the folder itself is a
// link, the link goes to the trash, what it points to stays, and `note`
// holds a line saying so (else it is emptied); when a link lies above it,
// raises with the link named and nothing moves.
std::string trash_data_folder(const std::string& path, std::string& note);

// Replaces the file at `path` by one holding `bytes`, so that a kill, a full
// disk or a failing write never leaves a part-written file: the bytes go to a
// new temporary file beside the target, every write and the close are
// checked, the file is flushed to disk and then renamed over the target (a
// link at `path` is replaced, never followed). On failure returns false with
// the reason in `error`; the old file is then as it was and the temporary
// file is gone.
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error);

// True when `name` (a file name without its folder) has the form of the
// temporary files write_file_atomically makes: the target's name, ".tmp-" and
// 16 lower-case hexadecimal digits. A kill between the write and the rename
// leaves such a file beside its target.
bool is_atomic_write_temporary_name(const std::string& name);

// Creates the folder and every missing folder above it. Existing folders are
// no error; a file in the way is ("create_directories").
void make_directories(const std::string& path);

// Creates the one folder `path`; its parent must exist ("create_directory"
// otherwise, and when a file is in the way). An existing folder is no error.
void make_directory(const std::string& path);

// What list_folder calls with each entry: its name (not zero-terminated) and
// whether it is a folder.
using FolderVisit = std::function<void(const char* name, size_t length, bool is_folder)>;

// Reads `folder` once, in enumeration order, calling `visit` with each entry
// (never "." or ".."): folders with links followed; files, dangling links and
// everything else are not folders. Raises like list_directories, possibly
// after some entries were visited: callers collect locally and keep nothing
// partial. What `visit` raises passes on.
void list_folder(const std::string& folder, const FolderVisit& visit);

// Names of the sub-folders of `folder` (links followed), each followed by
// `suffix`, in enumeration order. Raises on a folder that cannot be listed;
// never returns a partial list.
std::vector<std::string> list_directories(const std::string& folder, const std::string& suffix);

// Names of the entries of `folder` that are not folders (files, dangling
// links), in enumeration order. Raises like list_directories.
std::vector<std::string> list_files(const std::string& folder);

// Moves everything inside `source` into `destination`, depth-first: regular
// files are renamed (replacing same-named files), real sub-folders are
// recreated and their contents moved. Symbolic links are never followed:
// they, and anything that is neither a regular file nor a folder (a FIFO, a
// device), stay where they are. With `create_destination`, the destination
// folder itself is created first (its parent must exist). The source folders
// stay, empty but for what was left.
void move_directory_contents(const std::string& source, const std::string& destination,
                             bool create_destination);

// `path` made absolute against the process's current directory: an absolute
// path comes back byte for byte, a relative one with the current directory and
// one separator before it, its own bytes unchanged (a trailing space, "./"
// stay). Raises "current_path()" when the current directory cannot be read.
std::string absolute_path(const std::string& path);

// The pieces of `text` between occurrences of `delimiter`, empty pieces kept:
// "a\\b\\" gives a, b and "". An empty text gives one empty piece.
std::vector<std::string> split_text(const std::string& text, const std::string& delimiter);
