#pragma once
#include <cstddef>
#include <string>

// Copies of whole folders for Duplicate Pack: each regular file shares the
// source's blocks where the file system can (a reflink), else is copied.

// How the files of one copy were made.
struct CopyCounts {
    size_t reflinked = 0;   // sharing the source's blocks
    size_t copied = 0;      // copied in the kernel or by reading and writing
    size_t links = 0;       // symbolic links, copied as links (never followed)
    size_t skipped = 0;     // neither file, folder nor link (a FIFO, a device)
};

// Copies the entry at `source` (a regular file, a link, or a folder with all
// it holds) to `target`, where nothing may be yet, adding to `counts`.
// Raises filesystem_error ("copy", with both paths), or a runtime_error of
// the same form when a file's copy fails, at the first failure; what
// was copied so far stays, for the caller to remove.
void copy_tree(const std::string& source, const std::string& target, CopyCounts& counts);

// Renames the entry `from` to `to` in one step. Refuses, without touching
// either, when something is at `to` already (a dangling link counts) or the
// state of `to` cannot be read. Raises filesystem_error ("rename").
void rename_entry(const std::string& from, const std::string& to);
