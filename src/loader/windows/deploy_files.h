#pragma once
// The file operations the deploy engine (loader/windows) needs that are system
// calls: hard links, a file's identity, flushing to the disk, the same-volume
// check, renames that never replace, copies that keep the file's times.
// deploy_files_posix.cpp and deploy_files_win32.cpp implement them; paths are
// narrow (UTF-8 on Windows, widened here), and every failure comes back as
// false with a readable reason, never as an exception.
#include <cstdint>
#include <string>
#include <vector>

// What the disk says of one entry, the entry itself (a link is not followed).
struct DeployFileState {
    bool exists = false;
    bool folder = false;
    bool regular = false;        // a plain file: no folder, link, reparse point or device
    std::uint64_t size = 0;
    std::int64_t time = 0;       // the last write, in the system's own unit (comparable only)
    std::uint64_t volume = 0;    // with `file`: the file's identity (device and inode,
    std::uint64_t file = 0;      // volume serial and file index); 0 and 0 when not asked
};

// Reads the state of `path`; with `identity` also its volume and file number
// (on Windows that opens the file). Nothing at `path` is not a failure:
// `exists` is false. False with `error` only when the state cannot be read.
bool deploy_file_state(const std::string& path, bool identity, DeployFileState& state, std::string& error);

// One entry of a folder as its listing gives it: the name and the state
// (size, time, identity, folder or not; a link or reparse point counts as
// no folder).
struct DeployListedEntry {
    std::string name;
    DeployFileState state;
};

// The entries of `folder` (never "." or ".."), read in one pass (readdir and
// fstatat; GetFileInformationByHandleEx on the folder's handle, which gives
// the file IDs without opening a file), in no particular order. False with
// `error` when the folder cannot be read.
bool deploy_list_folder(const std::string& folder, std::vector<DeployListedEntry>& entries, std::string& error);

// Makes `link` a new name of the file `existing` (CreateHardLinkW, link()).
// Fails when `link` exists.
bool deploy_hard_link(const std::string& existing, const std::string& link, std::string& error);

// True when the existing entries `a` and `b` lie on one volume, where a hard
// link or a rename between them is possible. False when unknown.
bool deploy_same_volume(const std::string& a, const std::string& b);

// Renames `from` to `to`, failing (nothing changed) when `to` exists; on one
// volume only (MoveFileExW without replacing, renameat2 without replacing).
bool deploy_rename_new(const std::string& from, const std::string& to, std::string& error);

// Removes the file (or link) `path`; a read-only file too (Windows refuses
// to delete one: the attribute is cleared for the removal and set again on
// the file, which other hard links may still name). Nothing there is no
// failure.
bool deploy_remove_file(const std::string& path, std::string& error);

// Creates the folder `path` (its parent must exist), failing when anything
// is there already.
bool deploy_make_folder(const std::string& path, std::string& error);

// Removes the empty folder `path` itself (a link there is no folder and is
// refused); nothing there is no failure.
bool deploy_remove_folder(const std::string& path, std::string& error);

// Renames `from` over `to`, replacing a file there.
bool deploy_rename_over(const std::string& from, const std::string& to, std::string& error);

// Copies the file `from` to the new file `to` (failing when `to` exists, and
// removing a part-made copy on failure), with `from`'s last-write time and
// its read-only attribute; with `flush` its bytes reach the disk before it
// returns (a copy that stands in for a file about to be removed). `made`,
// when not null, gets the copy's state with its identity, read through the
// handle that wrote it.
bool deploy_copy_new(const std::string& from, const std::string& to, bool flush, std::string& error,
                     DeployFileState* made = nullptr);

// Reads the whole file `path` into `text` as a plain file only: the entry
// itself (a link or reparse point is not followed but refused), never
// waiting (a FIFO or a device is refused without being read). True with
// `found` false when nothing is at `path`; false with `error` when what is
// there is no plain file or cannot be read.
bool deploy_read_regular_file(const std::string& path, std::string& text, bool& found, std::string& error);

// Sets the last-write time of the folder (or file) `path` itself, a link
// not followed, to `time` (the unit of DeployFileState::time).
bool deploy_set_time(const std::string& path, std::int64_t time, std::string& error);

// Brings the bytes of the laid-in copies `paths` (all on one volume) to the
// disk where one call does it for the whole volume (syncfs). Windows has no
// such call for a user, and a flush of each of thousands of files would
// cost more than the copies: there the copies are left to the system's own
// writing. (A power cut can then leave a copy with the identity, size and
// time recorded but bytes lost: it is still removed as laid in, and its
// source is the mod's file. Backups and returns, the game's own files, are
// flushed one by one: deploy_copy_new with `flush`.)
bool deploy_flush_files(const std::vector<std::string>& paths, std::string& error);

// True when the current user may create and delete files in `folder`.
bool deploy_folder_writable(const std::string& folder);

// The folders of `path` after `root` (a folder `path` begins with, itself
// not looked at), checked to be no link and, on Windows, held while the
// hold lives: each part opened itself, a reparse point refused by the opened
// part's own tag, its handle kept without sharing deletion, so that no part
// checked can be renamed, removed or replaced by a link meanwhile; on POSIX
// they are checked part by part (openat with O_NOFOLLOW) and nothing is held.
// A missing part ends the walk, as in platform_link_on_the_way, whose text
// the refusal is; "" when none. Holding again adds the parts made since.
class DeployHeldFolders {
public:
    DeployHeldFolders() = default;
    ~DeployHeldFolders();
    DeployHeldFolders(const DeployHeldFolders&) = delete;
    DeployHeldFolders& operator=(const DeployHeldFolders&) = delete;
    std::string hold(const std::string& root, const std::string& path);

private:
    std::vector<void*> handles_;
};

// True where Play lays the pack into the game folder (Windows, by this
// engine): only there is a journal of an unfinished Play the program's to
// undo. False on Linux, where Play lays nothing in.
bool deploy_plays_lay_in();

// The user's profile (home) folder and the Windows folder; "" when unknown
// or (the Windows folder) not on this system.
std::string deploy_home_folder();
std::string deploy_windows_folder();

// A file that only grows, each append reaching the system at once (so it
// survives a kill) and, at flush(), the disk (so it survives a power cut):
// the journal.
class DeployAppendFile {
public:
    DeployAppendFile() = default;
    DeployAppendFile(const DeployAppendFile&) = delete;
    DeployAppendFile& operator=(const DeployAppendFile&) = delete;
    ~DeployAppendFile() { close(); }

    // Opens `path` for appending, creating it when missing; what is there
    // must be a plain file (a link, FIFO or device is refused, never waited
    // on).
    bool open(const std::string& path, std::string& error);
    bool append(const std::string& bytes, std::string& error);
    bool flush(std::string& error);
    void close();
    bool is_open() const { return handle_ != -1; }

private:
    std::intptr_t handle_ = -1;
};
