#pragma once
// The journal's records and the game folder's listing, as text. A record is
// one line: its kind, its fields and a check of them, tab-separated, every
// tab, line break and backslash in a field escaped. A record cut short (a
// kill or a power cut while it was written) or damaged fails its check and
// is left out; the journal's whole records around it are read.
#include <cstdint>
#include <string>
#include <vector>

enum class StepKind {
    begin,   // the Play: pack, game folder (written before any step)
    folder,  // a folder the plan needs is created at `path`
    aside,   // the game's file at `path` moves into backup/
    link,    // `source` is hard-linked at `path`
    copy,    // `source` is copied to `path`
    laid,    // the copy at `path` was made: its identity
    laid_in, // every step of the lay-in was taken
    undo,    // one step of putting back (`path`: what it did, for the record)
    swap,    // a per-pack folder's swap journal: one step of it (`path`: which)
};

struct JournalStep {
    StepKind kind = StepKind::begin;
    std::string path;            // relative to the game folder, "/" between names
    std::string source;          // link, copy: the mod's file; begin: the pack
    std::string game_folder;     // begin
    std::uint64_t size = 0;      // link, copy: the mod file's size and time then
    std::int64_t time = 0;
    std::uint64_t volume = 0;    // link: the mod file's identity; laid: the copy's
    std::uint64_t file = 0;
};

// The record's line, "\n" at its end.
std::string journal_record(const JournalStep& step);

// The whole records of `text`, those cut short or damaged left out; `torn`
// tells whether there were such.
std::vector<JournalStep> read_journal_text(const std::string& text, bool& torn);

// One entry of the game folder's listing from before the run. The listing's
// first entry is the game folder itself (a folder, path ""): a listing
// without it is no whole one.
struct ListedEntry {
    std::string path;            // relative, "/" between names
    bool folder = false;
    bool regular = true;         // a plain file (as the walk found it; never written)
    std::uint64_t size = 0;
    std::int64_t time = 0;
    std::uint64_t volume = 0;    // the identity, as the walk found it (never written)
    std::uint64_t file = 0;
};

std::string listing_text(const std::vector<ListedEntry>& entries);

// The entries of a listing's text; false when any line is damaged or cut
// short (`entries` then holds those before it).
bool read_listing_text(const std::string& text, std::vector<ListedEntry>& entries);
