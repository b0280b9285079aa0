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
#include "modset/game_layout.h"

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

// The files of one folder's part of a game's Play: below DATA/deploy/GAME/
// for the mods folder, DATA/deploy/GAME/@NAME/ for the extra folder NAME.
struct DeployFiles {
    std::string folder;
    std::string journal;
    std::string listing;
    std::string backup;
    std::string swap;     // the journal of a per-pack folder's swap
};

// `place`: "" for the mods folder, else an extra folder's name.
DeployFiles deploy_files_of(const std::string& game, const std::string& place = "");

// One folder of the game's layout as the engine lays into it.
struct DeployPlace {
    std::string name;       // "" for the mods folder, else the extra folder's name
    std::string folder;     // resolved, no separator at its end
    bool per_pack = false;  // the pack's own copy stands in the folder's place during Play
    size_t index = 0;       // in the layout's folders (plan_for_folder)
    DeployFiles files;
    std::string keep;       // the game's writes: DATA/overwrite/GAME/PACK, + "/@NAME" for an extra folder
    std::string copy;       // per_pack: the pack's copy (per_pack_copy_path)
};

// The folders of `game`'s layout, read from its game file as a plain file
// (the mods folder, [folders] Mods, else CWD; then the extra folders),
// each resolved, in the order they are laid into: a folder that holds
// another before it (so the innermost folder's put-back, which comes
// first, finds the game's writes inside it). `pack` names the overwrite
// folders and copies. False with `problem` when the game file cannot be
// read, names no mods folder, or names two folders that are one or a
// per-pack folder that holds or lies in another; the layout's own problems
// (keys left out) go to `say`.
bool read_deploy_places(const std::string& game, const std::string& pack, std::vector<DeployPlace>& places,
                        std::string& problem, const DeploySay& say, GameLayout* layout = nullptr);

// Names the overwrite folders and copies of `places` after `pack`.
void set_places_pack(std::vector<DeployPlace>& places, const std::string& game, const std::string& pack);

// `path` resolved; a folder missing at its end (a per-pack folder while it
// is moved aside) resolved through its parent. "" when neither resolves.
std::string resolved_place_folder(const std::string& path);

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
    long count() const { return taken_; }  // the steps of the Play taken so far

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
std::string check_run_record(const std::string& game, const DeployFiles& files, const RunRecord& run,
                             const std::string& expected_folder);

// The lay-in steps `run` records (each folder, move aside, link or copy,
// and the rename that places each copy): where the put-back's count of the
// Play's steps goes on.
long laid_in_steps(const RunRecord& run);

// Puts the folder `place` back from `run`'s records (see deploy_put_back).
// Each step checks the disk first, so running it again after a stop or a
// kill part-way through finds the steps already taken done. `taken`: the
// Play's steps taken before, counted on. 0, a status, or deploy_stopped.
int put_back_run(const DeployPlace& place, const RunRecord& run, const DeployOptions& options, long& taken,
                 const DeploySay& say);

// The per-pack swap (deploy_swap.cpp). The pack's copy made at its first
// Play: a copy of the real folder under a temporary name, checked, renamed
// into place. "" or the line that says why not.
std::string make_pack_copy(const DeployPlace& place, const DeploySay& say);

// Moves the real folder aside (renamed beside itself, swapped_aside_name)
// and the pack's copy into its place, its record flushed first: a rename
// on one volume, across volumes a copy checked against the pack's, with a
// line. 0, a status after a line, or deploy_stopped.
int swap_in(const std::string& pack, const DeployPlace& place, JournalWriter& journal, const DeploySay& say);

// What the swap journal of `place` records: the pack, the real folder and
// its parent's time. False when there is none; `problem` set when it cannot
// be trusted (it names another folder, a pack that is no plain name, it is
// no plain file).
struct SwapRecord {
    std::string pack;
    std::string folder;
    std::int64_t parent_time = 0;
    long steps = 0;              // the swap-in's steps recorded
    std::string problem;
};
bool read_swap_record(const DeployPlace& place, SwapRecord& record);

// Undoes the swap of `place` from what the disk shows (the copy back in
// the pack's place, the real folder back in its own), then its journal
// goes. Any number of times. 0, a status after a line, or deploy_stopped.
int swap_out(const std::string& game, const DeployPlace& place, const SwapRecord& record,
             const DeployOptions& options, long& taken, const DeploySay& say);

// The name the real folder `folder` has while the pack's copy is in its place.
std::string swapped_aside_name(const std::string& folder);

// Every entry below `folder` and the folder itself removed (read-only files
// too, links removed, never followed); nothing there is no failure.
bool remove_tree(const std::string& folder, std::string& error);

// True when DATA/deploy/GAME/ holds a journal of any folder of a Play (the
// mods folder's, an extra folder's, a swap's).
bool journals_left(const std::string& game);

}  // namespace deploy_detail
