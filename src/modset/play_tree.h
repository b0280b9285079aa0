#pragma once
// The rule book's merge of a plan: which entry wins each path, which entries
// it hides, and how every path is spelled, decided once for the Load Order
// window (its winner index), the Linux overlay (which entries it lays
// respelled) and the Windows lay-in (which files it lays where).
//
// The rules, per folder of the merged tree and per name in it (names meet by
// path_key: exactly, or with letter case ignored):
//   - the highest entry that provides a name wins it; a file hides every
//     lower entry's file or folder of that name, and all below it, as a
//     folder hides a lower file; the folders above the highest file merge;
//   - a name is spelled as the game folder spells it, else as the lowest
//     entry that provides it does (its first spelling in byte order);
//   - two names of one entry that meet (letter case ignored) are told apart
//     by byte order, the later as if laid after the earlier: folders merge,
//     else the later wins, with a line naming both;
//   - a link inside a folder entry is a name of its own, never followed, where
//     the overlay shows it as a link (Linux); the Windows lay-in leaves it
//     out, with a line, so a lower entry's file there shows (links_show).
// The overwrite folder, as play_plan adds it, is one more entry, above all.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modset/mod_set.h"

// What a listing tells of a file, for the Windows lay-in's journal.
struct FileFacts {
    std::uint64_t size = 0;
    std::int64_t time = 0;
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
};

// One entry of a folder as a lister reads it.
struct ListedName {
    std::string name;
    bool folder = false;       // a real folder (a link to one is no folder)
    bool link = false;         // a symbolic link (or another entry that is no plain file)
    FileFacts facts;
};

// Lists `folder` into `names`; false with `error` when it cannot be read.
using NameLister = std::function<bool(const std::string& folder, std::vector<ListedName>& names, std::string& error)>;

// A path the game sees a file (or link) at, and whose it is.
struct PlayFile {
    std::string path;          // relative, spelled as decided, "/" between names
    std::string source;        // the file on disk
    size_t entry = 0;          // index into the plan
    bool link = false;
    FileFacts facts;           // as the lister gave them (none for a file entry)
};

// What one entry contributes, spelled as decided (full walks only).
struct EntryLayout {
    bool respelled = false;    // a name of it is spelled otherwise than decided, or two of its names meet
    std::vector<std::string> folders;                        // its folders that show, decided paths, parents first
    std::vector<std::pair<std::string, std::string>> files;  // (source on disk, decided path) of its names that show
};

struct PlayTreeOptions {
    bool fold_case = false;                // names meet with letter case ignored
    bool full = false;                     // every path, not only those two entries provide
    std::string game_folder;               // lends its spellings; "" for none
    bool links_show = true;                // false: links inside folder entries are left out (Windows)
    std::vector<std::string> left_out_at_top;  // folder entries' top names laid elsewhere (letter case aside)
    NameLister lister;                     // empty: the disk, links never followed
    const std::atomic<bool>* cancelled = nullptr;  // polled; stops the walk early
};

struct PlayTree {
    WinnerIndex index;                     // the claims (paths two entries provide) and problem lines
    size_t unreadable = 0;                 // folders that could not be read (each a problem line)
    std::vector<std::string> skipped;      // links left out (without links_show), one line each
    std::vector<PlayFile> files;           // full: every file the game sees from an entry, in tree order
    std::vector<EntryLayout> entries;      // full: per plan entry
};

// Walks the merged tree of `plan`. Without `full` only the folders two or
// more entries provide are listed (the winner index); with it every folder,
// so that `files` and `entries` are whole. Touches no program record: safe on
// a thread of its own. Unreadable folders become problem lines (the entry
// then provides nothing there); so do two names of one entry that meet.
PlayTree build_play_tree(const std::vector<PlanEntry>& plan, const PlayTreeOptions& options);

// Whether the game sees links inside folder entries on this system: on Linux
// (the overlay), not on Windows (the lay-in leaves them out).
bool links_show_on_this_system();
