/*
 * Lays a game's mod plan into its folder and puts the folder back afterwards. Every step is
 * written to a journal and flushed before it is taken, so an interrupted run can be undone from
 * the records. deploy_lay_in checks the target, undoes any unfinished run, picks one winning file
 * per path (plan_winners) and turns the winners into steps (plan_steps). It then writes the
 * listing of the game folder and a begin record, and takes the steps in flushed batches.
 * deploy_put_back and recover_unfinished_deploy read the journal and listing back
 * (read_run_record) and hand them to put_back_run, which removes the journal only when everything
 * went back.
 */
#include "deploy/deploy.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "deploy/deploy_folder.h"
#include "deploy/deploy_journal.h"
#include "deploy/deploy_names.h"
#include "platform/deploy_files.h"
#include "platform/loader_exit_codes.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// Records written ahead of their steps in one flush: each step is on the
// disk before it is taken, without a flush for every file. A record whose
// step was never taken costs nothing: every undo checks the disk first.
constexpr size_t steps_per_flush = 8192;

// Files games rewrite in place are copied below this size, never linked.
constexpr std::uint64_t copied_kind_limit = 1024 * 1024;

// Relative paths in the journal, the listing and the plan use '/', so joining always uses it, on
// Windows as well.
std::string join(const std::string& folder, const std::string& relative)
{
    return folder + "/" + relative;
}

// Keeps "/" (length 1) and a drive root such as "C:\" (length 3 with ':' second): "C:\games\"
// becomes "C:\games", but "C:\" stays as it is.
std::string without_trailing_separators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// "a/b/c.ini" gives "a/b"; a name without a slash gives an empty string.
std::string parent_of(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// True for .ini, .cfg, .json, .xml and .txt, in any letter case.
bool rewritten_in_place(const std::string& relative)
{
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole path is then
    // taken as the name.
    const std::string name = folded_path(relative.substr(relative.rfind('/') + 1));
    // The last dot decides: "mod.backup.ini" counts as ".ini", and a name without a dot is never
    // rewritten in place.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    return extension == ".ini" || extension == ".cfg" || extension == ".json" || extension == ".xml" ||
           extension == ".txt";
}

// create_directories reports no error when the folder already exists, so callers can call this
// before every write.
bool make_folders(const std::string& folder, std::string& error)
{
    std::error_code code;
    fs::create_directories(fs::u8path(folder), code);
    if (code) {
        error = "cannot create the folder \"" + folder + "\": " + code.message();
        return false;
    }
    return true;
}

// Files go through the platform's removal; folders and missing paths go to fs::remove, which
// removes only an empty folder and reports no error for a path that is not there, so removing
// something already gone succeeds.
bool remove_entry(const std::string& path, std::string& error)
{
    DeployFileState state;
    if (!deploy_file_state(path, false, state, error))
        return false;
    if (state.exists && !state.folder)
        return deploy_remove_file(path, error);
    std::error_code code;
    fs::remove(fs::u8path(path), code);
    if (code) {
        error = "cannot remove \"" + path + "\": " + code.message();
        return false;
    }
    return true;
}

bool folder_is_empty(const std::string& path)
{
    std::error_code code;
    // A missing or unreadable path sets `code`, and the result is then false, so such a path is
    // treated as not empty.
    return fs::is_empty(fs::u8path(path), code) && !code;
}

// The files of one Play's folder below DATA/deploy/GAME/.
struct DeployFiles {
    std::string folder;
    std::string journal;
    std::string listing;
    std::string backup;
};

// All four names sit in one Play's folder; the journal's presence there marks a run that has not
// been fully put back.
DeployFiles deploy_files_of(const std::string& game)
{
    DeployFiles files;
    files.folder = deploy_path(game, "");
    files.journal = deploy_path(game, "journal");
    files.listing = deploy_path(game, "listing");
    files.backup = deploy_path(game, "backup");
    return files;
}

// The journal being written: records go out in batches, each batch flushed
// before any of its steps is taken; the steps taken are counted for the
// test-only stop.
class JournalWriter {
public:
    // `taken`: the steps of this Play taken before (the put-back's count
    // goes on from the lay-in's).
    JournalWriter(const DeployOptions& options, long taken = 0) : options_(options), taken_(taken) {}

    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }

    // Writes `steps`' records and flushes them to the disk.
    bool write_ahead(const std::vector<JournalStep>& steps, std::string& error)
    {
        std::string text;
        for (const JournalStep& step : steps)
            text += journal_record(step);
        // The flush comes before any step of the batch is taken; after a crash, any recorded step
        // that was never taken is found undone on disk and skipped.
        return file_.append(text, error) && file_.flush(error);
    }

    // A record about a step already taken (a copy's identity): written, not
    // flushed; the next batch or the end flushes it.
    bool note(const JournalStep& step, std::string& error) { return file_.append(journal_record(step), error); }

    bool flush(std::string& error) { return file_.flush(error); }

    // Windows removes no file that is still open.
    void close() { file_.close(); }

    // Counts one step taken: true when the test-only stop is reached.
    bool taken()
    {
        ++taken_;
        return stop_reached();
    }
    // A negative stop_after_step turns the stop off. The put-back's writer starts from the
    // lay-in's count: with 3 lay-in steps and a stop at 5, it stops after the second undo.
    bool stop_reached() const { return options_.stop_after_step >= 0 && taken_ >= options_.stop_after_step; }

private:
    // Held by reference: the options must outlive the writer.
    const DeployOptions& options_;
    DeployAppendFile file_;
    long taken_ = 0;
};

// What a put-back knows of a run: the journal's records and the listing.
struct RunRecord {
    std::vector<JournalStep> steps;
    // Set when the journal ends in a broken record; the whole records before it are still used.
    bool torn = false;
    std::string pack;
    // Empty when the journal has no whole begin record; put_back_run then treats the run as one
    // that took no step.
    std::string game_folder;
    // False when the listing is missing or unreadable. No file or folder is then counted as new,
    // so the game's own creations stay in place.
    bool listing_known = false;
    std::map<std::string, ListedEntry> listed;  // by folded path
};

// False only when the journal cannot be read, which callers take as "no run to put back"; a
// missing listing is reported only for a run that has a game folder.
bool read_run_record(const DeployFiles& files, RunRecord& run, const DeploySay& say)
{
    std::string text;
    if (!read_whole_file(files.journal, text))
        return false;
    run.steps = read_journal_text(text, run.torn);
    if (run.torn)
        say("the journal \"" + files.journal + "\" holds a damaged or unfinished record; its " +
            std::to_string(run.steps.size()) + " whole records are read, and each step is checked against the disk");
    // Only a begin record in the first position names the pack and the game folder.
    if (!run.steps.empty() && run.steps[0].kind == StepKind::begin) {
        run.pack = run.steps[0].source;
        run.game_folder = run.steps[0].game_folder;
    }
    std::string listing;
    std::vector<ListedEntry> entries;
    if (read_whole_file(files.listing, listing) && read_listing_text(listing, entries)) {
        run.listing_known = true;
        for (const ListedEntry& entry : entries)
            run.listed[folded_path(entry.path)] = entry;
    } else if (!run.game_folder.empty()) {
        say("the listing of the game folder from before the run (\"" + files.listing +
            "\") cannot be read: files the game created stay where they are");
    }
    return true;
}

// Moves the game folder's `relative` into the overwrite folder `keep`,
// replacing what is there: a rename on one volume, else a copy flushed to
// the disk before the file is removed.
bool keep_in_overwrite(const std::string& game_folder, const std::string& relative, const std::string& keep,
                       bool same_volume, std::string& error)
{
    const std::string source = join(game_folder, relative);
    const std::string target = join(keep, relative);
    if (!make_folders(parent_of(target), error))
        return false;
    // A rename that fails, even on one volume, falls back to the copy below.
    if (same_volume && deploy_rename_over(source, target, error))
        return true;
    // The copy goes to a side name and is then renamed over the target, so the target is never a
    // half-written file; the source is removed last.
    const std::string part = target + ".tallowick-part";
    std::string ignored;
    // A part left by an earlier interrupted attempt is cleared first; its failure is ignored.
    remove_entry(part, ignored);
    return deploy_copy_new(source, part, true, error) && deploy_rename_over(part, target, error) &&
           remove_entry(source, error);
}

// Returns the moved-aside `backup` to `original`.
bool return_original(const std::string& backup, const std::string& original, bool same_volume, std::string& error)
{
    // Same scheme as keeping a file: rename when the game and the data share a volume, otherwise
    // copy, and drop the backup only after the copy succeeded.
    if (same_volume && deploy_rename_new(backup, original, error))
        return true;
    return deploy_copy_new(backup, original, true, error) && remove_entry(backup, error);
}

bool same_size_and_time(const DeployFileState& state, std::uint64_t size, std::int64_t time)
{
    return state.size == size && state.time == time;
}

// True when the file at `path`, whose size or time is no longer the mod's,
// is still the one laid in: a link shares the mod file's identity (the one
// recorded, or the mod file's own now), a copy has the identity recorded
// once it was made. A copy whose identity never reached the journal cannot
// be told from another file.
bool is_laid_file(const std::string& path, const JournalStep& step, bool identity_known, std::uint64_t volume,
                  std::uint64_t file)
{
    DeployFileState state;
    std::string error;
    if (!deploy_file_state(path, true, state, error) || !state.exists)
        return false;
    // An identity of 0/0 counts as unknown, so it falls through to the checks below instead of
    // matching.
    if (identity_known && (volume != 0 || file != 0))
        return state.volume == volume && state.file == file;
    // A copy whose laid record never reached the journal has no identity to compare, so it is not
    // claimed as laid in.
    if (step.kind != StepKind::link)
        return false;
    DeployFileState source;
    // A hard link shares the mod file's identity, so the mod file's current volume and file number
    // decide.
    return deploy_file_state(step.source, true, source, error) && source.exists && state.volume == source.volume &&
           state.file == source.file;
}

// Puts the game folder back from `run`'s records (see deploy_put_back).
// Each step checks the disk first, so running it again after a stop or a
// kill part-way through finds the steps already taken done. 0, a status, or
// deploy_stopped.
int put_back_run(const std::string& game, const DeployFiles& files, const RunRecord& run,
                 const DeployOptions& options, const DeploySay& say)
{
    // Without a whole begin record no step was taken, so only the listing and journal are removed.
    if (run.game_folder.empty()) {
        // No whole first record: no step was taken.
        std::string ignored;
        remove_entry(files.listing, ignored);
        remove_entry(files.journal, ignored);
        return 0;
    }
    const std::string& game_folder = run.game_folder;
    // Game files worth keeping go to the overwrite folder of the pack the run used; the next
    // lay-in adds it as its top layer.
    const std::string keep = overwrite_path(game, run.pack);
    std::string error;
    bool failed = false;
    // Records a failure but goes on, so the remaining undos are still done before the journal is
    // kept for a retry.
    const auto fail = [&](const std::string& line) {
        say(line);
        failed = true;
    };

    // The laid-in files (last record of a path counts), the moved-aside
    // files and the created folders, in journal order.
    struct Laid {
        JournalStep step;
        bool identity_known = false;
        std::uint64_t volume = 0, file = 0;
    };
    std::map<std::string, Laid> laid;
    std::vector<std::string> laid_order;
    std::vector<std::string> asides;
    std::set<std::string> aside_keys;
    std::vector<std::string> created;
    std::set<std::string> created_keys;
    // Undo records from an earlier interrupted put-back are not matched here; each undo is rebuilt
    // from the lay-in's records and checks the disk again.
    for (const JournalStep& step : run.steps) {
        const std::string key = folded_path(step.path);
        // A link that fell back to a copy has two records; the later one replaces the earlier, so
        // the copy's kind and identity count.
        if (step.kind == StepKind::link || step.kind == StepKind::copy) {
            if (!laid.count(key))
                laid_order.push_back(key);
            Laid& entry = laid[key];
            entry.step = step;
            entry.identity_known = step.kind == StepKind::link;
            entry.volume = step.volume;
            entry.file = step.file;
        } else if (step.kind == StepKind::laid && laid.count(key)) {
            laid[key].identity_known = true;
            laid[key].volume = step.volume;
            laid[key].file = step.file;
        } else if (step.kind == StepKind::aside) {
            asides.push_back(step.path);
            aside_keys.insert(key);
        } else if (step.kind == StepKind::folder) {
            created.push_back(step.path);
            created_keys.insert(key);
        }
    }

    // The game folder as it is now: new files, and the game's own files
    // changed in place.
    std::vector<ListedEntry> now;
    // Without the current state nothing can be told apart safely, so nothing is touched and the
    // journal waits for the next start.
    if (!walk_folder(game_folder, now, error)) {
        say(error);
        say("the journal \"" + files.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    std::vector<std::string> new_files;
    std::vector<std::string> new_folders;
    std::map<std::string, const ListedEntry*> now_by_key;
    // Each path now present is sorted: a laid-in path is handled by its own undo, a listed one is
    // the game's own file, and an unlisted one is new, unless it is a folder the lay-in created.
    for (const ListedEntry& entry : now) {
        const std::string key = folded_path(entry.path);
        now_by_key[key] = &entry;
        if (laid.count(key))
            continue;
        const auto listed = run.listed.find(key);
        if (listed != run.listed.end()) {
            if (!entry.folder && !listed->second.folder &&
                (entry.size != listed->second.size || entry.time != listed->second.time))
                say("the game changed its own file \"" + join(game_folder, entry.path) +
                    "\" in place; it stays as the game left it (its original was never kept)");
        } else if (run.listing_known && entry.folder && !created_keys.count(key)) {
            new_folders.push_back(entry.path);
        } else if (run.listing_known && !entry.folder) {
            new_files.push_back(entry.path);
        }
    }

    // A listed file that is now missing, and was not moved aside by the lay-in, was removed by the
    // game.
    for (const auto& [key, entry] : run.listed)
        if (!entry.folder && !now_by_key.count(key) && !aside_keys.count(key))
            say("the game removed its own file \"" + join(game_folder, entry.path) + "\" while it ran");

    // The steps, each written ahead before it is taken.
    struct Undo {
        // The order of these values indexes undo_names below, so the two lists must stay aligned.
        enum { keep_new, laid_in, give_back, remove_folder } what;
        std::string path;
    };
    std::vector<Undo> undos;
    // New files leave first, so their folders can empty. Laid-in files are removed next, in
    // reverse journal order, so each moved-aside original finds its place free when it comes back.
    for (const std::string& path : new_files)
        undos.push_back({Undo::keep_new, path});
    for (auto it = laid_order.rbegin(); it != laid_order.rend(); ++it)
        undos.push_back({Undo::laid_in, laid[*it].step.path});
    for (auto it = asides.rbegin(); it != asides.rend(); ++it)
        undos.push_back({Undo::give_back, *it});
    // Deepest first: the game's new folders (emptied into the overwrite
    // folder), then the folders the lay-in created.
    std::vector<std::string> folders = new_folders;
    // Created folders are taken in reverse creation order, so a folder made after its parent comes
    // before it.
    folders.insert(folders.end(), created.rbegin(), created.rend());
    // Sorting by slash count puts deeper folders first, so "a/b" (one slash) is emptied and
    // removed before "a" (none); the stable sort keeps the earlier order among folders of one
    // depth.
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& path : folders)
        undos.push_back({Undo::remove_folder, path});

    // Decides between rename and copy both when keeping files in the overwrite folder and when
    // returning originals from the backup.
    const bool game_and_data_on_one_volume = deploy_same_volume(game_folder, files.folder);
    // One lay-in step per created folder, per move aside and per laid path, so the test stop
    // counts across both halves of a Play.
    const long laid_in_steps = static_cast<long>(created.size() + asides.size() + laid_order.size());
    JournalWriter journal(options, laid_in_steps);
    if (!journal.open(files.journal, error)) {
        say(error);
        return loader_exit_system;
    }
    // Checked before any undo, so a stop set at exactly the lay-in's count leaves the whole
    // put-back undone.
    if (journal.stop_reached())
        return deploy_stopped;
    static const char* const undo_names[] = {"keep", "remove", "return", "remove folder"};
    size_t kept = 0;
    for (size_t first = 0; first < undos.size(); first += steps_per_flush) {
        const size_t last = std::min(undos.size(), first + steps_per_flush);
        std::vector<JournalStep> records;
        for (size_t i = first; i < last; ++i) {
            JournalStep record;
            record.kind = StepKind::undo;
            record.path = undos[i].path;
            // The undo's kind goes into the record's source field as its name.
            record.source = undo_names[undos[i].what];
            records.push_back(record);
        }
        if (!journal.write_ahead(records, error)) {
            say(error);
            return loader_exit_system;
        }
        for (size_t i = first; i < last; ++i) {
            const std::string& relative = undos[i].path;
            const std::string path = join(game_folder, relative);
            const std::string key = folded_path(relative);
            // The walk's state of the path; a give-back looks again, after
            // the removal of what was laid in at the same path.
            const auto seen = now_by_key.find(key);
            DeployFileState state;
            if (seen != now_by_key.end()) {
                state.exists = true;
                state.folder = seen->second->folder;
                state.size = seen->second->size;
                state.time = seen->second->time;
            }
            if (undos[i].what == Undo::keep_new) {
                if (state.exists && !state.folder) {
                    if (keep_in_overwrite(game_folder, relative, keep, game_and_data_on_one_volume, error))
                        ++kept;
                    else
                        fail("cannot keep the game's new file \"" + path + "\": " + error);
                }
            } else if (undos[i].what == Undo::laid_in) {
                // When the path had an original moved aside, and it now shows the listed size and
                // time while the backup is gone, an earlier interrupted put-back already returned
                // the original.
                const Laid& entry = laid[key];
                bool original_back = false;
                const auto listed = run.listed.find(key);
                if (aside_keys.count(key) && listed != run.listed.end() &&
                    same_size_and_time(state, listed->second.size, listed->second.time)) {
                    DeployFileState backup_state;
                    original_back = deploy_file_state(join(files.backup, relative), false, backup_state, error) &&
                                    !backup_state.exists;
                }
                // The mod's recorded size and time mean the file is as it was laid in, so it is
                // removed without keeping anything.
                const bool unchanged = same_size_and_time(state, entry.step.size, entry.step.time);
                if (!state.exists || state.folder || original_back) {
                    // Gone (the game removed it), or already put back.
                } else if (unchanged) {
                    // As laid in: the mod's own size and time.
                    if (!deploy_remove_file(path, error))
                        fail(error);
                } else if (!is_laid_file(path, entry.step, entry.identity_known, entry.volume, entry.file)) {
                    say("left in place: \"" + path + "\" is not the file laid in there (it was replaced while "
                        "the mods were laid in)");
                } else if (entry.step.kind == StepKind::link) {
                    // Through a link into the overwrite folder the game only
                    // changed its own earlier write: no line for that.
                    if (!deploy_path_within(entry.step.source, keep, false))
                        say("the game changed the mod's own file \"" + entry.step.source + "\" (laid in as \"" +
                            path + "\")");
                    if (!deploy_remove_file(path, error))
                        fail(error);
                } else if (keep_in_overwrite(game_folder, relative, keep, game_and_data_on_one_volume, error)) {
                    ++kept;
                } else {
                    fail("cannot keep the game's change of \"" + path + "\": " + error);
                }
            } else if (undos[i].what == Undo::give_back) {
                const std::string backup = join(files.backup, relative);
                DeployFileState backup_state;
                // Read again from the disk, since removing the laid-in file may have emptied this
                // path after the walk.
                if (!deploy_file_state(path, false, state, error) ||
                    !deploy_file_state(backup, false, backup_state, error)) {
                    fail(error);
                } else if (!backup_state.exists) {
                    // Never moved, or already back.
                } else if (!state.exists) {
                    if (!return_original(backup, path, game_and_data_on_one_volume, error))
                        fail("cannot return the game's file \"" + path + "\": " + error);
                } else {
                    // A free place takes the original back. A place that matches both the listing
                    // and the backup means the original was copied aside but never removed, so the
                    // spare backup is dropped; anything else leaves the backup where it is.
                    const auto listed = run.listed.find(key);
                    if (listed != run.listed.end() &&
                        same_size_and_time(state, listed->second.size, listed->second.time) &&
                        same_size_and_time(state, backup_state.size, backup_state.time)) {
                        // A copy aside whose original was never removed.
                        if (!remove_entry(backup, error))
                            fail(error);
                    } else {
                        say("the game's own \"" + path + "\" stays in \"" + backup +
                            "\": something else is at its place in the game folder");
                    }
                }
            } else if (folder_is_empty(path) && !remove_entry(path, error)) {
                fail(error);
            }
            // A stop returns with the journal in place; the next put-back redoes the walk, and
            // every undo finds the steps already taken done.
            if (journal.taken())
                return deploy_stopped;
        }
    }
    if (kept > 0)
        say(std::to_string(kept) + " file(s) the game wrote kept in \"" + keep + "\"");
    // After any failure the journal, listing and backup stay as they are, so the next start
    // retries with the same records.
    if (failed) {
        say("the journal \"" + files.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    // Errors here are ignored: the journal is about to be removed. It must be closed first,
    // because Windows does not remove an open file.
    journal.flush(error);
    journal.close();
    // Originals that could not go back are kept under a name of their own,
    // so the next Play starts with an empty backup folder.
    std::error_code code;
    const fs::path backup_folder = fs::u8path(files.backup);
    if (fs::exists(backup_folder, code)) {
        bool holds_files = false;
        // Only non-folder entries count, so a backup holding nothing but empty folders is removed
        // whole.
        for (fs::recursive_directory_iterator it(backup_folder, code), end; !code && it != end; it.increment(code))
            holds_files = holds_files || !it->is_directory(code);
        if (!holds_files) {
            fs::remove_all(backup_folder, code);
        } else {
            // The first free name from backup-1 upward receives the folder, so earlier kept
            // backups are never overwritten.
            for (int n = 1; n < 10000; ++n) {
                const std::string kept_folder = deploy_path(game, "backup-" + std::to_string(n));
                if (!fs::exists(fs::u8path(kept_folder), code)) {
                    fs::rename(backup_folder, fs::u8path(kept_folder), code);
                    say("the game's files that could not go back are kept in \"" + kept_folder + "\"");
                    break;
                }
            }
        }
    }
    std::string ignored;
    // The journal is removed last: as long as it exists, the run counts as unfinished.
    remove_entry(files.listing, ignored);
    if (!remove_entry(files.journal, error)) {
        say(error);
        return loader_exit_system;
    }
    return 0;
}

// The winning file of one path: the later entry of the plan wins.
struct Winner {
    // The first spelling of the winning entry is kept, while the map key is the folded path, so
    // "Data/x" and "data/X" compete for one place.
    std::string path;     // relative, as the winning entry spells it
    std::string source;
    // Index of the winning entry in the plan, used to find the entry's folder for the volume
    // check.
    size_t entry = 0;
    DeployFileState state;  // the source's, as the walk found it
};

// The winners of `plan`, by folded path. A file hides a lower folder at its
// path (and all below it), and a folder a lower file.
bool plan_winners(const std::vector<PlanEntry>& plan, std::map<std::string, Winner>& winners, const DeploySay& say)
{
    // A later entry replaces an earlier one at the same key. It also erases every earlier winner
    // below it, so a file "data" hides an earlier "data/x.pak", and every ancestor, so
    // "data/x.pak" hides an earlier file "data".
    const auto add = [&](const std::string& relative, const std::string& source, size_t entry,
                         const DeployFileState& state) {
        const std::string key = folded_path(relative);
        const std::string below = key + "/";
        // The map is sorted, so every key below "key/" sits in one block starting at lower_bound.
        for (auto it = winners.lower_bound(below); it != winners.end() && it->first.compare(0, below.size(), below) == 0;)
            it = winners.erase(it);
        for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            winners.erase(key.substr(0, slash));
        winners[key] = Winner{relative, source, entry, state};
    };
    for (size_t i = 0; i < plan.size(); ++i) {
        const PlanEntry& entry = plan[i];
        if (entry.kind == SetEntryKind::file) {
            // A link in the set stands for the file it leads to.
            std::error_code code;
            // canonical follows links, so the source recorded is the real file and its identity is
            // the one a hard link will share.
            const fs::path real = fs::canonical(fs::u8path(entry.path), code);
            DeployFileState state;
            std::string error;
            // A bad single-file entry is skipped with a line, while a folder that cannot be walked
            // refuses the whole Play.
            if (code || !deploy_file_state(real.u8string(), true, state, error) || !state.regular) {
                const std::string reason = code ? code.message() : !error.empty() ? error : "not a plain file";
                say("skipped: \"" + entry.path + "\": " + reason);
                continue;
            }
            // A file entry is laid in at the top of the game folder, under its name.
            add(entry.name, real.u8string(), i, state);
            continue;
        }
        std::vector<ListedEntry> files;
        std::string error;
        if (!walk_folder(entry.path, files, error)) {
            say("refused: " + error);
            return false;
        }
        for (const ListedEntry& file : files) {
            if (file.folder)
                continue;
            if (!file.regular) {
                // A link, a pipe or a device: a pipe would never end being copied.
                say("skipped: \"" + join(entry.path, file.path) + "\" is not a plain file");
                continue;
            }
            DeployFileState state;
            state.exists = true;
            state.size = file.size;
            state.time = file.time;
            state.volume = file.volume;
            state.file = file.file;
            add(file.path, join(entry.path, file.path), i, state);
        }
    }
    return true;
}

// The game's overwrite folder for `pack` as one more folder entry, laid in
// above the plan: what the game wrote in earlier runs.
void add_overwrite_layer(const std::string& game, const std::string& pack, std::vector<PlanEntry>& plan)
{
    // Added last, so whatever the game wrote in earlier runs wins over every mod; nothing is added
    // when the folder does not exist.
    const std::string folder = overwrite_path(game, pack);
    std::error_code code;
    if (!fs::is_directory(fs::u8path(folder), code))
        return;
    PlanEntry entry;
    entry.name = pack;
    entry.kind = SetEntryKind::folder;
    entry.path = folder;
    plan.push_back(entry);
}

// The steps that lay the winners into the game folder as the listing
// `game_files` finds it, in order: folders, moves aside, links and copies.
bool plan_steps(const std::vector<PlanEntry>& plan, const std::map<std::string, Winner>& winners,
                const std::vector<ListedEntry>& game_files, const std::string& game_folder,
                const DeployOptions& options, std::vector<JournalStep>& steps, const DeploySay& say)
{
    // Lookups are by folded path, so a winner "Data/x" finds the game's "data" folder and takes
    // its spelling.
    std::map<std::string, const ListedEntry*> in_game;
    for (const ListedEntry& entry : game_files)
        in_game[folded_path(entry.path)] = &entry;
    // Folders planned by earlier winners, so each is created once and every later path spells it
    // the same way.
    std::map<std::string, std::string> created;  // folded → as spelled
    std::map<std::string, bool> entry_links;     // by the entry's path: one volume with the game
    // Walks each winner's path one name at a time. A name the game already has takes the game's
    // spelling; an unknown middle name gets a folder step placed before the file's own steps.
    for (const auto& [key, winner] : winners) {
        // Each name spelled as the game (or an earlier step) spells it.
        std::string spelled;
        bool blocked = false;
        size_t start = 0;
        for (;;) {
            const size_t slash = winner.path.find('/', start);
            const std::string name = winner.path.substr(start, slash == std::string::npos ? std::string::npos
                                                                                          : slash - start);
            const std::string candidate = spelled.empty() ? name : spelled + "/" + name;
            const std::string candidate_key = folded_path(candidate);
            const auto game_entry = in_game.find(candidate_key);
            const bool last = slash == std::string::npos;
            if (game_entry != in_game.end()) {
                spelled = game_entry->second->path;
                // The last name must not be a game folder, and any earlier name must not be a game
                // file; either way the winner is skipped with a line instead of failing the Play.
                if (last ? game_entry->second->folder : !game_entry->second->folder) {
                    say("skipped: \"" + winner.source + "\" would go where the game has a " +
                        (last ? "folder" : "file") + " (\"" + join(game_folder, spelled) + "\")");
                    blocked = true;
                    break;
                }
            } else if (!last && created.count(candidate_key)) {
                spelled = created[candidate_key];
            } else {
                spelled = candidate;
                if (!last) {
                    created[candidate_key] = spelled;
                    JournalStep step;
                    step.kind = StepKind::folder;
                    step.path = spelled;
                    steps.push_back(step);
                }
            }
            if (last)
                break;
            start = slash + 1;
        }
        if (blocked)
            continue;
        const DeployFileState& source = winner.state;
        // A game file already at the winner's path is moved aside first, so it can come back when
        // the game is put back.
        if (in_game.count(key)) {
            JournalStep aside;
            aside.kind = StepKind::aside;
            aside.path = spelled;
            steps.push_back(aside);
        }
        const std::string& entry_path = plan[winner.entry].path;
        // deploy_same_volume is called once per plan entry, not once per file.
        if (!entry_links.count(entry_path))
            entry_links[entry_path] = deploy_same_volume(entry_path, game_folder);
        // Hard links cannot cross volumes, so those files are copied. Small files of the rewritten
        // kinds are copied too, so a game rewriting them cannot change the mod's own file: a 4 KiB
        // settings.ini is copied, a 2 MiB data.json is linked.
        const bool copy = options.force_copy || !entry_links[entry_path] ||
                          (rewritten_in_place(spelled) && source.size < copied_kind_limit);
        JournalStep step;
        step.kind = copy ? StepKind::copy : StepKind::link;
        step.path = spelled;
        step.source = winner.source;
        step.size = source.size;
        step.time = source.time;
        // A copy's identity is unknown until it is made; take_step then notes it in a laid record.
        step.volume = copy ? 0 : source.volume;
        step.file = copy ? 0 : source.file;
        steps.push_back(step);
    }
    return true;
}

// Takes one lay-in step; false with `error`.
bool take_step(JournalStep& step, const std::string& game_folder, const DeployFiles& files, bool aside_by_rename,
               JournalWriter& journal, std::string& error)
{
    const std::string path = join(game_folder, step.path);
    switch (step.kind) {
    // create_directory reports no error for a folder that already exists, so a step taken twice
    // after a restart still succeeds.
    case StepKind::folder: {
        std::error_code code;
        fs::create_directory(fs::u8path(path), code);
        if (code) {
            error = "cannot create the folder \"" + path + "\": " + code.message();
            return false;
        }
        return true;
    }
    case StepKind::aside: {
        const std::string backup = join(files.backup, step.path);
        if (!make_folders(parent_of(backup), error))
            return false;
        // On one volume the rename moves the original whole; otherwise it is copied, checked by
        // size and time, and only then removed.
        if (aside_by_rename)
            return deploy_rename_new(path, backup, error);
        DeployFileState original, copied;
        if (!deploy_copy_new(path, backup, true, error) || !deploy_file_state(path, false, original, error) ||
            !deploy_file_state(backup, false, copied, error))
            return false;
        if (!same_size_and_time(copied, original.size, original.time)) {
            error = "the copy of \"" + path + "\" in \"" + backup + "\" differs from it";
            return false;
        }
        return remove_entry(path, error);
    }
    // The step was written ahead as a link. Before falling back to a copy, a copy record is
    // written ahead, and `step` is changed in place, so the caller's counts and the put-back see a
    // copy.
    case StepKind::link:
        if (deploy_hard_link(step.source, path, error))
            return true;
        // A volume that takes no (more) links: a copy, written ahead first.
        step.kind = StepKind::copy;
        step.volume = step.file = 0;
        if (!journal.write_ahead({step}, error))
            return false;
        [[fallthrough]];
    case StepKind::copy: {
        // The copy's identity is noted after it is made, so the put-back can later tell this copy
        // from a file that replaced it.
        if (!deploy_copy_new(step.source, path, false, error))
            return false;
        DeployFileState state;
        if (!deploy_file_state(path, true, state, error))
            return false;
        JournalStep laid;
        laid.kind = StepKind::laid;
        laid.path = step.path;
        laid.volume = state.volume;
        laid.file = state.file;
        return journal.note(laid, error);
    }
    // Begin, laid, undo and laid_in records are never taken as steps.
    default:
        return true;
    }
}

// Always returns the system status, even when the put-back succeeds, since the lay-in itself
// failed; the put-back runs without the test stop.
int undo_after_failure(const DeployTarget& target, const DeployFiles& files, const DeploySay& say)
{
    RunRecord run;
    if (!read_run_record(files, run, say))
        return loader_exit_system;
    DeployOptions no_stop;
    put_back_run(target.game, files, run, no_stop, say);
    return loader_exit_system;
}

}  // namespace

std::string check_deploy_target(const DeployTarget& target, const std::vector<PlanEntry>& plan)
{
    // Checks run from the cheapest to the file-system heavy ones; the first problem found is
    // returned, and an empty string means the target is fine.
    const std::string data = data_directory();
    if (data.empty())
        return no_data_directory;
    const std::string& folder = target.game_folder;
    if (folder.empty() || !fs::u8path(folder).is_absolute())
        return "the game folder \"" + folder + "\" is not an absolute path";
    std::error_code code;
    // canonical follows links and fails for a missing path, so every check below sees the real
    // folder.
    const fs::path resolved_path = fs::canonical(fs::u8path(folder), code);
    if (code || !fs::is_directory(resolved_path, code))
        return "the game folder \"" + folder + "\" does not exist";
    const std::string resolved = without_trailing_separators(resolved_path.u8string());
    if (resolved_path == resolved_path.root_path() || !resolved_path.has_relative_path())
        return "the game folder \"" + folder + "\" is a drive's root; move the game into a folder of its own";
    const std::string windows = deploy_windows_folder();
    if (!windows.empty() && deploy_path_within(resolved, windows, true))
        return "the game folder \"" + folder + "\" lies in the Windows folder";
    // Falls back to the path as given when it cannot be resolved, so a missing home or data folder
    // still compares.
    const auto resolved_or_given = [](const std::string& path) {
        std::error_code ignored;
        const fs::path real = fs::canonical(fs::u8path(path), ignored);
        return ignored ? path : real.u8string();
    };
    const std::string home = deploy_home_folder();
    // Only the profile folder itself is refused; a game folder inside it is allowed.
    if (!home.empty() && folded_path(without_trailing_separators(resolved_or_given(home))) == folded_path(resolved))
        return "the game folder \"" + folder + "\" is the user's profile folder";
    const std::string real_data = without_trailing_separators(resolved_or_given(data));
    // Both directions are refused: a game folder inside the data directory, and a game folder that
    // holds it.
    if (deploy_path_within(resolved, real_data, true))
        return "the game folder \"" + folder + "\" lies inside the data directory \"" + data + "\"";
    if (deploy_path_within(real_data, resolved, true))
        return "the game folder \"" + folder + "\" holds the data directory \"" + data + "\"";
    if (!deploy_folder_writable(resolved))
        return "the game folder \"" + folder + "\" cannot be written by this user (a folder such as Program Files "
               "needs administrator rights); move the game to a folder of your own";
    for (const PlanEntry& entry : plan) {
        const std::string problem = windows_name_problem(entry.name);
        if (!problem.empty())
            return "the mod \"" + entry.path + "\" has a name Windows cannot hold (" + problem + ")";
    }
    return "";
}

std::vector<PlanEntry> read_deploy_plan(const std::string& game, const std::string& pack, const DeploySay& say)
{
    // The global set and the pack's set are both read and their problems reported, then merged by
    // play_plan.
    const ModSet global_set = read_mod_set(game, global_folder_name);
    const ModSet pack_set = read_mod_set(game, pack);
    for (const ModSet* set : {&global_set, &pack_set})
        for (const std::string& problem : set->problems)
            say(problem);
    return play_plan(global_set, pack_set);
}

int deploy_lay_in(const DeployTarget& target, const std::vector<PlanEntry>& plan, const DeployOptions& options,
                  const DeploySay& say)
{
    if (data_directory().empty()) {
        say(std::string("refused: ") + no_data_directory);
        return loader_exit_refused;
    }
    const std::string problem = check_deploy_target(target, plan);
    if (!problem.empty()) {
        say("refused: " + problem);
        return loader_exit_refused;
    }
    const DeployFiles files = deploy_files_of(target.game);
    std::string error;
    if (!make_folders(files.folder, error)) {
        say("refused: the journal cannot be written: " + error);
        return loader_exit_refused;
    }
    std::string unfinished_pack;
    // Any earlier unfinished run is undone first, so a new lay-in never starts on a half-changed
    // folder.
    if (recover_unfinished_deploy(target.game, unfinished_pack, say))
        say("An unfinished Play of " + target.game + " with " + unfinished_pack + " was undone.");
    DeployFileState journal_state;
    // A journal still present after recovery means that run could not be put back, and laying in
    // over it would lose its records.
    if (deploy_file_state(files.journal, false, journal_state, error) && journal_state.exists) {
        say("refused: the unfinished Play in \"" + files.journal + "\" could not be undone");
        return loader_exit_refused;
    }
    const std::string game_folder = without_trailing_separators(target.game_folder);

    // Everything is decided before anything changes.
    std::vector<PlanEntry> layers = plan;
    add_overwrite_layer(target.game, target.pack, layers);
    std::map<std::string, Winner> winners;
    if (!plan_winners(layers, winners, say))
        return loader_exit_refused;
    // Every name along each winner's path is checked, folders included, before anything on disk
    // changes.
    for (const auto& [key, winner] : winners) {
        size_t start = 0;
        for (;;) {
            const size_t slash = winner.path.find('/', start);
            const std::string name = winner.path.substr(start, slash == std::string::npos ? slash : slash - start);
            const std::string name_problem = windows_name_problem(name);
            if (!name_problem.empty()) {
                say("refused: \"" + winner.source + "\" has a name Windows cannot hold (" + name_problem + ")");
                return loader_exit_refused;
            }
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    std::vector<ListedEntry> game_files;
    if (!walk_folder(game_folder, game_files, error)) {
        say("refused: " + error);
        return loader_exit_refused;
    }
    std::vector<JournalStep> steps;
    // Its result is not checked: blocked winners are skipped inside with a line, and it always
    // reports success.
    plan_steps(layers, winners, game_files, game_folder, options, steps, say);

    // The listing, then the journal's first record, both on the disk before
    // the first step.
    {
        // Any old listing is removed first, so the append starts from an empty file; the listing
        // must be on disk before the begin record, or the put-back cannot tell the game's new
        // files.
        std::string ignored;
        remove_entry(files.listing, ignored);
        DeployAppendFile listing;
        if (!listing.open(files.listing, error) || !listing.append(listing_text(game_files), error) ||
            !listing.flush(error)) {
            say("refused: the journal cannot be written: " + error);
            remove_entry(files.listing, ignored);
            return loader_exit_refused;
        }
    }
    JournalWriter journal(options);
    JournalStep begin;
    begin.kind = StepKind::begin;
    begin.source = target.pack;
    begin.game_folder = game_folder;
    // If the begin record cannot be written, both files are removed: no step has been taken, so
    // there is nothing to undo.
    if (!journal.open(files.journal, error) || !journal.write_ahead({begin}, error)) {
        say("refused: the journal cannot be written: " + error);
        journal.close();
        std::string ignored;
        remove_entry(files.journal, ignored);
        remove_entry(files.listing, ignored);
        return loader_exit_refused;
    }
    if (journal.stop_reached())
        return deploy_stopped;

    // Moving aside by rename needs the game folder and the data directory on one volume.
    const bool aside_by_rename = deploy_same_volume(game_folder, files.folder);
    size_t links = 0, copies = 0, asides = 0;
    for (size_t first = 0; first < steps.size(); first += steps_per_flush) {
        const size_t last = std::min(steps.size(), first + steps_per_flush);
        if (!journal.write_ahead(std::vector<JournalStep>(steps.begin() + first, steps.begin() + last), error)) {
            say("cannot write the journal: " + error);
            journal.close();
            return undo_after_failure(target, files, say);
        }
        for (size_t i = first; i < last; ++i) {
            // On a failure the journal holds every step up to this one, so the put-back uses it to
            // undo exactly what was done.
            if (!take_step(steps[i], game_folder, files, aside_by_rename, journal, error)) {
                say("cannot lay in the mods: " + error + "; putting the game folder back");
                journal.close();
                return undo_after_failure(target, files, say);
            }
            // Counted after take_step, since a link that fell back is a copy by then.
            links += steps[i].kind == StepKind::link;
            copies += steps[i].kind == StepKind::copy;
            asides += steps[i].kind == StepKind::aside;
            // The test stop returns with the journal open and unfinished, as if the run had been
            // killed there.
            if (journal.taken())
                return deploy_stopped;
        }
    }
    // Marks the lay-in as finished; the journal stays, since it is what deploy_put_back reads
    // after the game ends.
    JournalStep done;
    done.kind = StepKind::laid_in;
    if (!journal.write_ahead({done}, error)) {
        say("cannot write the journal: " + error);
        journal.close();
        return undo_after_failure(target, files, say);
    }
    say("laid in " + std::to_string(links + copies) + " file(s) (" + std::to_string(links) + " linked, " +
        std::to_string(copies) + " copied), " + std::to_string(asides) + " of the game's own moved aside");
    return 0;
}

int deploy_put_back(const DeployTarget& target, const DeployOptions& options, const DeploySay& say)
{
    const DeployFiles files = deploy_files_of(target.game);
    RunRecord run;
    // No readable journal means no run to put back, which counts as success.
    if (!read_run_record(files, run, say))
        return 0;
    return put_back_run(target.game, files, run, options, say);
}

bool recover_unfinished_deploy(const std::string& game, std::string& pack, const DeploySay& say)
{
    pack.clear();
    if (data_directory().empty())
        return false;
    const DeployFiles files = deploy_files_of(game);
    RunRecord run;
    if (!read_run_record(files, run, say))
        return false;
    pack = run.pack;
    // True only when the put-back finished and removed the journal; `pack` is empty when the
    // journal had no begin record.
    return put_back_run(game, files, run, DeployOptions(), say) == 0;
}

std::string deploy_lock_path(const std::string& game)
{
    const std::string folder = deploy_path(game, "");
    // An empty folder path stands for no data directory here, and no lock path is given then.
    if (folder.empty())
        return "";
    std::string ignored;
    // The folder is created so the lock file can be made in it; a failure here is ignored.
    make_folders(folder, ignored);
    return deploy_path(game, "lock");
}
