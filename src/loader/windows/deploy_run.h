#pragma once
// What the lay-in and the put-back of the deploy engine share: the files of
// one game's Play below DATA/deploy/GAME/, the journal as it is written and
// as it is read back, and small file helpers on UTF-8 paths.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "loader/windows/deploy.h"
#include "loader/windows/deploy_journal.h"
#include "loader/windows/deploy_files.h"

namespace deploy_detail {

// Records written ahead of their steps in one flush: each step is on the
// disk before it is taken, without a flush for every file. A record whose
// step was never taken costs nothing: every undo checks the disk first.
constexpr size_t steps_per_flush = 8192;

// "/" between a folder and a path below it (Windows takes it too).
std::string join(const std::string& folder, const std::string& relative);

// `path` without separators at its end (a root keeps its own).
std::string without_trailing_separators(std::string path);

// The folder part of a relative path, "" at the top.
std::string parent_of(const std::string& relative);

// True for .ini, .cfg, .json, .xml and .txt, in any letter case.
bool rewritten_in_place(const std::string& relative);

// The folder and those above it, created when missing.
bool make_folders(const std::string& folder, std::string& error);

// Removes a file (read-only ones too) or an empty folder; nothing there is
// no failure.
bool remove_entry(const std::string& path, std::string& error);

bool folder_is_empty(const std::string& path);

bool same_size_and_time(const DeployFileState& state, std::uint64_t size, std::int64_t time);

// The files of one game's Play below DATA/deploy/GAME/.
struct DeployFiles {
    std::string folder;
    std::string journal;
    std::string listing;
    std::string backup;
};

DeployFiles deploy_files_of(const std::string& game);

// The journal being written: records go out in batches, each batch flushed
// before any of its steps is taken; the steps taken are counted for the
// test-only stop.
class JournalWriter {
public:
    // `taken`: the steps of this Play taken before (the put-back's count
    // goes on from the lay-in's).
    JournalWriter(const DeployOptions& options, long taken = 0) : options_(options), taken_(taken) {}

    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }

    // Writes the notes so far and `steps`' records, and flushes them to the
    // disk.
    bool write_ahead(const std::vector<JournalStep>& steps, std::string& error)
    {
        std::string text;
        text.swap(notes_);
        for (const JournalStep& step : steps)
            text += journal_record(step);
        return file_.append(text, error) && file_.flush(error);
    }

    // A record about a step already taken (a copy's identity), gathered and
    // written with the next records or at the close: one write per file
    // would cost more than the copy of a small file. A kill loses the notes
    // not yet written; the put-back then knows such a copy by size and time.
    bool note(const JournalStep& step, std::string& error)
    {
        notes_ += journal_record(step);
        if (notes_.size() < note_batch_bytes)
            return true;
        std::string text;
        text.swap(notes_);
        return file_.append(text, error);
    }

    // Windows removes no file that is still open.
    void close()
    {
        std::string ignored;
        if (!notes_.empty() && file_.is_open())
            file_.append(notes_, ignored);
        notes_.clear();
        file_.close();
    }

    // Counts one step taken: true when the test-only stop is reached.
    bool taken()
    {
        ++taken_;
        return stop_reached();
    }
    bool stop_reached() const { return options_.stop_after_step >= 0 && taken_ >= options_.stop_after_step; }

    ~JournalWriter() { close(); }

private:
    static constexpr size_t note_batch_bytes = 64 * 1024;
    const DeployOptions& options_;
    DeployAppendFile file_;
    std::string notes_;
    long taken_ = 0;
};

// What a put-back knows of a run: the journal's records and the listing.
struct RunRecord {
    std::vector<JournalStep> steps;
    bool torn = false;
    std::string pack;
    std::string game_folder;
    bool listing_known = false;
    std::map<std::string, ListedEntry> listed;  // by folded path
};

// Reads the journal (tolerating damaged records, with a line) and the
// listing (strictly). False when there is no journal.
bool read_run_record(const DeployFiles& files, RunRecord& run, const DeploySay& say);

// Puts the game folder back from `run`'s records (see deploy_put_back).
// Each step checks the disk first, so running it again after a stop or a
// kill part-way through finds the steps already taken done. 0, a status, or
// deploy_stopped.
int put_back_run(const std::string& game, const DeployFiles& files, const RunRecord& run,
                 const DeployOptions& options, const DeploySay& say);

}  // namespace deploy_detail
