#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "loader/windows/deploy_run.h"
#include "loader/loader_exit_codes.h"
#include "storage/paths.h"

namespace fs = std::filesystem;
using namespace deploy_detail;

namespace {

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
    if (same_volume && deploy_rename_over(source, target, error))
        return true;
    const std::string part = target + ".tallowick-part";
    std::string ignored;
    remove_entry(part, ignored);
    return deploy_copy_new(source, part, true, error) && deploy_rename_over(part, target, error) &&
           remove_entry(source, error);
}

// Returns the moved-aside `backup` to `original`.
bool return_original(const std::string& backup, const std::string& original, bool same_volume, std::string& error)
{
    if (same_volume && deploy_rename_new(backup, original, error))
        return true;
    return deploy_copy_new(backup, original, true, error) && remove_entry(backup, error);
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
    if (identity_known && (volume != 0 || file != 0))
        return state.volume == volume && state.file == file;
    if (step.kind != StepKind::link)
        return false;
    DeployFileState source;
    return deploy_file_state(step.source, true, source, error) && source.exists && state.volume == source.volume &&
           state.file == source.file;
}

// One put-back: what the journal says was laid in, what the game folder
// holds now, and the undo steps between them.
class PutBack {
public:
    PutBack(const std::string& game, const DeployFiles& files, const RunRecord& run, const DeploySay& say)
        : files_(files), run_(run), say_(say), keep_(overwrite_path(game, run.pack)), game_(game)
    {
    }

    int run(const DeployOptions& options);

private:
    // A file laid in: the last record of its path counts.
    struct Laid {
        JournalStep step;
        bool identity_known = false;
        std::uint64_t volume = 0, file = 0;
    };
    enum class UndoKind { keep_new, laid_in, give_back, remove_folder };
    struct Undo {
        UndoKind kind;
        std::string path;
    };

    void read_records();
    bool look_at_game_folder();
    std::vector<Undo> undo_steps() const;
    void take(const Undo& undo);
    void undo_laid_in(const std::string& relative, const DeployFileState& state);
    void keep_replacement(const std::string& relative, const DeployFileState& state);
    void give_back(const std::string& relative);
    int finish();
    void fail(const std::string& line)
    {
        say_(line);
        failed_ = true;
    }
    std::string in_game(const std::string& relative) const { return join(run_.game_folder, relative); }

    const DeployFiles& files_;
    const RunRecord& run_;
    const DeploySay& say_;
    const std::string keep_;
    const std::string game_;
    bool same_volume_ = false;
    bool failed_ = false;
    bool game_ran_ = false;  // the lay-in was finished (a failed one is put back at once)
    size_t kept_ = 0;
    std::string error_;

    std::map<std::string, Laid> laid_;          // by folded path
    std::vector<std::string> laid_order_;       // folded, in journal order
    std::vector<std::string> asides_;           // in journal order
    std::set<std::string> aside_keys_;
    std::vector<std::string> created_;          // in journal order
    std::set<std::string> created_keys_;
    std::vector<ListedEntry> now_;              // the game folder now
    std::map<std::string, const ListedEntry*> now_by_key_;
    std::vector<std::string> new_files_;
    std::vector<std::string> new_folders_;
};

// The laid-in files, the moved-aside files and the created folders.
void PutBack::read_records()
{
    for (const JournalStep& step : run_.steps) {
        const std::string key = deploy_path_key(step.path);
        if (step.kind == StepKind::link || step.kind == StepKind::copy) {
            if (!laid_.count(key))
                laid_order_.push_back(key);
            Laid& entry = laid_[key];
            entry.step = step;
            entry.identity_known = step.kind == StepKind::link;
            entry.volume = step.volume;
            entry.file = step.file;
        } else if (step.kind == StepKind::laid && laid_.count(key)) {
            laid_[key].identity_known = true;
            laid_[key].volume = step.volume;
            laid_[key].file = step.file;
        } else if (step.kind == StepKind::aside) {
            asides_.push_back(step.path);
            aside_keys_.insert(key);
        } else if (step.kind == StepKind::folder) {
            created_.push_back(step.path);
            created_keys_.insert(key);
        } else if (step.kind == StepKind::laid_in) {
            game_ran_ = true;
        }
    }
}

// The game folder as it is now: the game's new files and folders, and lines
// for its own files it changed or removed.
bool PutBack::look_at_game_folder()
{
    if (!walk_folder(run_.game_folder, now_, error_)) {
        say_(error_);
        return false;
    }
    for (const ListedEntry& entry : now_) {
        const std::string key = deploy_path_key(entry.path);
        now_by_key_[key] = &entry;
        if (laid_.count(key))
            continue;
        const auto listed = run_.listed.find(key);
        if (listed != run_.listed.end()) {
            if (!entry.folder && !listed->second.folder &&
                (entry.size != listed->second.size || entry.time != listed->second.time))
                say_("the game changed its own file \"" + in_game(entry.path) +
                     "\" in place; it stays as the game left it (its original was never kept)");
        } else if (run_.listing_known && entry.folder && !created_keys_.count(key)) {
            new_folders_.push_back(entry.path);
        } else if (run_.listing_known && !entry.folder) {
            new_files_.push_back(entry.path);
        }
    }
    for (const auto& [key, entry] : run_.listed)
        if (!entry.folder && !now_by_key_.count(key) && !aside_keys_.count(key))
            say_("the game removed its own file \"" + in_game(entry.path) + "\" while it ran");
    return true;
}

// New files out first, then what was laid in (last first), the moved-aside
// files back (last first), and the folders, deepest first: the game's new
// ones (emptied into the overwrite folder), then those the lay-in created.
std::vector<PutBack::Undo> PutBack::undo_steps() const
{
    std::vector<Undo> undos;
    for (const std::string& path : new_files_)
        undos.push_back({UndoKind::keep_new, path});
    for (auto it = laid_order_.rbegin(); it != laid_order_.rend(); ++it)
        undos.push_back({UndoKind::laid_in, laid_.at(*it).step.path});
    for (auto it = asides_.rbegin(); it != asides_.rend(); ++it)
        undos.push_back({UndoKind::give_back, *it});
    std::vector<std::string> folders = new_folders_;
    folders.insert(folders.end(), created_.rbegin(), created_.rend());
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& path : folders)
        undos.push_back({UndoKind::remove_folder, path});
    return undos;
}

void PutBack::take(const Undo& undo)
{
    const std::string path = in_game(undo.path);
    // The walk's state of the path (a give-back looks again, after the
    // removal of what was laid in at the same path).
    const auto seen = now_by_key_.find(deploy_path_key(undo.path));
    DeployFileState state;
    if (seen != now_by_key_.end()) {
        state.exists = true;
        state.folder = seen->second->folder;
        state.size = seen->second->size;
        state.time = seen->second->time;
    }
    switch (undo.kind) {
    case UndoKind::keep_new:
        if (!state.exists || state.folder)
            break;
        if (keep_in_overwrite(run_.game_folder, undo.path, keep_, same_volume_, error_))
            ++kept_;
        else
            fail("cannot keep the game's new file \"" + path + "\": " + error_);
        break;
    case UndoKind::laid_in:
        undo_laid_in(undo.path, state);
        break;
    case UndoKind::give_back:
        give_back(undo.path);
        break;
    case UndoKind::remove_folder:
        if (folder_is_empty(path) && !remove_entry(path, error_))
            fail(error_);
        break;
    }
}

// Removes what was laid in at `relative` when it is still that file; keeps a
// copy the game changed, and a file the game put in its place.
void PutBack::undo_laid_in(const std::string& relative, const DeployFileState& state)
{
    const std::string key = deploy_path_key(relative);
    const std::string path = in_game(relative);
    const Laid& entry = laid_.at(key);
    bool original_back = false;
    const auto listed = run_.listed.find(key);
    if (aside_keys_.count(key) && listed != run_.listed.end() &&
        same_size_and_time(state, listed->second.size, listed->second.time)) {
        DeployFileState backup;
        original_back = deploy_file_state(join(files_.backup, relative), false, backup, error_) && !backup.exists;
    }
    if (!state.exists || state.folder || original_back) {
        // Gone (the game removed it), or already put back.
    } else if (same_size_and_time(state, entry.step.size, entry.step.time)) {
        // As laid in: the mod's own size and time.
        if (!deploy_remove_file(path, error_))
            fail(error_);
    } else if (!is_laid_file(path, entry.step, entry.identity_known, entry.volume, entry.file)) {
        keep_replacement(relative, state);
    } else if (entry.step.kind == StepKind::link) {
        // Through a link into the overwrite folder the game only changed its
        // own earlier write: no line for that.
        if (!deploy_path_within(entry.step.source, keep_, false))
            say_("the game changed the mod's own file \"" + entry.step.source + "\" (laid in as \"" + path +
                 "\")");
        if (!deploy_remove_file(path, error_))
            fail(error_);
    } else if (keep_in_overwrite(run_.game_folder, relative, keep_, same_volume_, error_)) {
        ++kept_;
    } else {
        fail("cannot keep the game's change of \"" + path + "\": " + error_);
    }
}

// The file at the laid-in `relative` is not the one laid in. Once the game
// ran, it is the game's write there: a save written anew and renamed over
// the laid-in file. It moves into the overwrite folder like a changed copy
// (never removed), so that the moved-aside original can return. The game's
// original still or again at its place (a move aside or a return by copying
// cut short) stays. Before
// the game ran (a lay-in cut short) nothing of the game's can be there: it
// is left in place, with a line, since it may be a copy cut short that must
// not be laid in again from the overwrite folder.
void PutBack::keep_replacement(const std::string& relative, const DeployFileState& state)
{
    const std::string path = in_game(relative);
    const std::string key = deploy_path_key(relative);
    const auto listed = run_.listed.find(key);
    if (aside_keys_.count(key) && listed != run_.listed.end() &&
        same_size_and_time(state, listed->second.size, listed->second.time))
        return;  // the original, back (its copy in the backup folder goes next)
    if (!game_ran_) {
        say_("left in place: \"" + path + "\" is not the file laid in there (it was replaced while the mods "
             "were laid in)");
        return;
    }
    if (!keep_in_overwrite(run_.game_folder, relative, keep_, same_volume_, error_)) {
        fail("cannot keep the game's file \"" + path + "\" (it replaced the one laid in there): " + error_);
        return;
    }
    ++kept_;
    say_("the game replaced \"" + path + "\" while it ran (it is not the file laid in there); kept as \"" +
         join(keep_, relative) + "\"");
}

// Returns the game's file moved aside from `relative`, unless something else
// took its place.
void PutBack::give_back(const std::string& relative)
{
    const std::string path = in_game(relative);
    const std::string backup = join(files_.backup, relative);
    DeployFileState state, backup_state;
    if (!deploy_file_state(path, false, state, error_) || !deploy_file_state(backup, false, backup_state, error_)) {
        fail(error_);
        return;
    }
    if (!backup_state.exists)
        return;  // never moved, or already back
    if (!state.exists) {
        if (!return_original(backup, path, same_volume_, error_))
            fail("cannot return the game's file \"" + path + "\": " + error_);
        return;
    }
    const auto listed = run_.listed.find(deploy_path_key(relative));
    if (listed != run_.listed.end() && same_size_and_time(state, listed->second.size, listed->second.time) &&
        same_size_and_time(state, backup_state.size, backup_state.time)) {
        // Copied aside, but the original was never removed.
        if (!remove_entry(backup, error_))
            fail(error_);
        return;
    }
    say_("the game's own \"" + path + "\" stays in \"" + backup +
         "\": something else is at its place in the game folder");
}

// After the last step: originals that could not go back are kept under a
// name of their own (so the next Play starts with an empty backup folder),
// then the listing and the journal go.
int PutBack::finish()
{
    std::error_code code;
    const fs::path backup_folder = fs::u8path(files_.backup);
    if (fs::exists(backup_folder, code)) {
        bool holds_files = false;
        for (fs::recursive_directory_iterator it(backup_folder, code), end; !code && it != end; it.increment(code))
            holds_files = holds_files || !it->is_directory(code);
        if (!holds_files) {
            fs::remove_all(backup_folder, code);
        } else {
            for (int n = 1; n < 10000; ++n) {
                const std::string kept_folder = deploy_path(game_, "backup-" + std::to_string(n));
                if (!fs::exists(fs::u8path(kept_folder), code)) {
                    fs::rename(backup_folder, fs::u8path(kept_folder), code);
                    say_("the game's files that could not go back are kept in \"" + kept_folder + "\"");
                    break;
                }
            }
        }
    }
    std::string ignored;
    remove_entry(files_.listing, ignored);
    if (!remove_entry(files_.journal, error_)) {
        say_(error_);
        return loader_exit_system;
    }
    return 0;
}

int PutBack::run(const DeployOptions& options)
{
    read_records();
    if (!look_at_game_folder()) {
        say_("the journal \"" + files_.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    const std::vector<Undo> undos = undo_steps();
    same_volume_ = deploy_same_volume(run_.game_folder, files_.folder);
    JournalWriter journal(options, static_cast<long>(created_.size() + asides_.size() + laid_order_.size()));
    if (!journal.open(files_.journal, error_)) {
        say_(error_);
        return loader_exit_system;
    }
    if (journal.stop_reached())
        return deploy_stopped;
    static const char* const undo_names[] = {"keep", "remove", "return", "remove folder"};
    for (size_t first = 0; first < undos.size(); first += steps_per_flush) {
        const size_t last = std::min(undos.size(), first + steps_per_flush);
        std::vector<JournalStep> records;
        for (size_t i = first; i < last; ++i) {
            JournalStep record;
            record.kind = StepKind::undo;
            record.path = undos[i].path;
            record.source = undo_names[static_cast<int>(undos[i].kind)];
            records.push_back(record);
        }
        if (!journal.write_ahead(records, error_)) {
            say_(error_);
            return loader_exit_system;
        }
        for (size_t i = first; i < last; ++i) {
            take(undos[i]);
            if (journal.taken())
                return deploy_stopped;
        }
    }
    if (kept_ > 0)
        say_(std::to_string(kept_) + " file(s) the game wrote kept in \"" + keep_ + "\"");
    if (failed_) {
        say_("the journal \"" + files_.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    journal.close();
    return finish();
}

}  // namespace

namespace deploy_detail {

int put_back_run(const std::string& game, const DeployFiles& files, const RunRecord& run,
                 const DeployOptions& options, const DeploySay& say)
{
    if (run.game_folder.empty()) {
        // No whole first record: no step was taken.
        std::string ignored;
        remove_entry(files.listing, ignored);
        remove_entry(files.journal, ignored);
        return 0;
    }
    return PutBack(game, files, run, say).run(options);
}

}  // namespace deploy_detail

int deploy_put_back(const DeployTarget& target, const DeployOptions& options, const DeploySay& say)
{
    const DeployFiles files = deploy_files_of(target.game);
    RunRecord run;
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
    return put_back_run(game, files, run, DeployOptions(), say) == 0;
}
