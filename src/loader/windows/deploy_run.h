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

// The folders of `relative` ("a/b") below the existing folder `base`, each
// created when missing and each checked to be a plain folder, never a link
// or junction followed: false with `error` when one is not.
bool make_plain_folders(const std::string& base, const std::string& relative, std::string& error);

// DATA/deploy/GAME reached name by name below the data directory, each
// created when missing (with `create`), none of them a link followed: "" or
// the line that says why not.
std::string reach_deploy_folder(const std::string& game, bool create);

// The name a copy is written under in its target's folder until it is whole,
// flushed and its identity is in the journal; a kill leaves at most such a
// file, which the put-back removes.
std::string part_name(const std::string& path);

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
    // written with the next write_ahead: one write per file would cost more
    // than the copy of a small file. A copy is renamed into place only once
    // its note is flushed, so a kill that loses notes loses only those of
    // copies still under their temporary names.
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
    std::int64_t folder_time = 0;               // the game folder's own time before the run
    std::map<std::string, ListedEntry> listed;  // by folded path
    std::string problem;                        // why the records cannot be trusted ("": they can)
};

// Reads the journal (tolerating records cut short or damaged, with a line)
// and the listing (strictly), both as plain files only. False when there is
// no journal. What makes the records unfit to act on (a journal or listing
// that is no plain file, a listing missing, empty or damaged, a first
// record that is not the Play's, a path leading out of the game folder, a
// pack that is no plain name) goes into `run.problem`.
bool read_run_record(const DeployFiles& files, RunRecord& run, const DeploySay& say);

// "" when `run` may be undone in `expected_folder` (the folder the Play was
// laid into: the game file's for a journal left by another process), else
// the line that says why not and what the user can do. Nothing is changed.
std::string check_run_record(const std::string& game, const RunRecord& run, const std::string& expected_folder);

// Puts the game folder back from `run`'s records (see deploy_put_back).
// Each step checks the disk first, so running it again after a stop or a
// kill part-way through finds the steps already taken done. 0, a status, or
// deploy_stopped.
int put_back_run(const std::string& game, const DeployFiles& files, const RunRecord& run,
                 const DeployOptions& options, const DeploySay& say);

}  // namespace deploy_detail
