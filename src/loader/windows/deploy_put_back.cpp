#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "modset/windows_names.h"
#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "loader/windows/deploy_run.h"
#include "loader/loader_exit_codes.h"
#include "modset/game_folders.h"
#include "platform/platform.h"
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
    // Never through a link below the data directory (one planted while the
    // game ran): the file then stays where it is, with the line. The folders
    // checked are held until the file is in, the ones made here too.
    DeployHeldFolders held;
    std::string link = held.hold(data_directory(), parent_of(target));
    if (link.empty()) {
        if (!make_folders(parent_of(target), error))
            return false;
        link = held.hold(data_directory(), parent_of(target));
    }
    if (!link.empty()) {
        error = "refused: " + path_for_line(link) + ", on the way to \"" + path_for_line(target) + "\"";
        return false;
    }
    if (same_volume && deploy_rename_over(source, target, error))
        return true;
    const std::string part = target + ".tallowick-part";
    std::string ignored;
    remove_entry(part, ignored);
    return deploy_copy_new(source, part, true, error) && deploy_rename_over(part, target, error) &&
           remove_entry(source, error);
}

// Returns the moved-aside `backup` to `original`: a rename on one volume,
// else a copy under a temporary name beside `original`, flushed, renamed
// into place, and only then the backup removed.
bool return_original(const std::string& backup, const std::string& original, bool same_volume, std::string& error)
{
    if (same_volume && deploy_rename_new(backup, original, error))
        return true;
    const std::string part = part_name(original);
    std::string ignored;
    remove_entry(part, ignored);
    return deploy_copy_new(backup, part, true, error) && deploy_rename_new(part, original, error) &&
           remove_entry(backup, error);
}

// One put-back: what the journal says was laid in, what the game folder
// holds now, and the undo steps between them.
class PutBack {
public:
    PutBack(const DeployPlace& place, const RunRecord& run, const DeploySay& say)
        : files_(place.files), run_(run), say_(say), keep_(place.keep), keeps_writes_(place.per_pack)
    {
    }

    int run(const DeployOptions& options, long& taken);

private:
    // A file laid in: the last record of its path counts. Its identity was
    // on the disk before it was placed: a link's is the mod file's, a
    // copy's that of its temporary file, which the rename keeps.
    struct Laid {
        JournalStep step;
        bool identity_known = false;
        std::uint64_t volume = 0, file = 0, size = 0;
        std::int64_t time = 0;
    };
    enum class UndoKind { keep_new, laid_in, give_back, remove_folder, remove_part };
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
    void restore_folder_times();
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
    // A per-pack folder: the pack's copy is in its place, and what the game
    // writes there stays in it.
    const bool keeps_writes_;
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
    std::set<std::string> part_keys_;           // the temporary names copies are made under
    std::vector<std::string> parts_;            // such files found in the game folder
    std::vector<std::string> undone_;           // the paths of an earlier put-back's steps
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
            entry = Laid();
            entry.step = step;
            entry.identity_known = step.kind == StepKind::link && (step.volume != 0 || step.file != 0);
            entry.volume = step.volume;
            entry.file = step.file;
            entry.size = step.size;
            entry.time = step.time;
            if (step.kind == StepKind::copy)
                part_keys_.insert(deploy_path_key(part_name(step.path)));
        } else if (step.kind == StepKind::laid && laid_.count(key)) {
            Laid& entry = laid_[key];
            entry.identity_known = true;
            entry.volume = step.volume;
            entry.file = step.file;
            entry.size = step.size;
            entry.time = step.time;
        } else if (step.kind == StepKind::aside) {
            asides_.push_back(step.path);
            aside_keys_.insert(key);
            part_keys_.insert(deploy_path_key(part_name(step.path)));
        } else if (step.kind == StepKind::folder) {
            created_.push_back(step.path);
            created_keys_.insert(key);
        } else if (step.kind == StepKind::laid_in) {
            game_ran_ = true;
        } else if (step.kind == StepKind::undo) {
            undone_.push_back(step.path);  // an earlier put-back's, cut short
        }
    }
}

// The game folder as it is now: the game's new files and folders, the
// temporary files of copies cut short, and lines for the game's own files
// it changed or removed.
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
            if (!keeps_writes_ && !entry.folder && !listed->second.folder &&
                (entry.size != listed->second.size || entry.time != listed->second.time))
                say_("the game changed its own file \"" + in_game(entry.path) +
                     "\" in place; it stays as the game left it (its original was never kept)");
        } else if (part_keys_.count(key) && !entry.folder) {
            parts_.push_back(entry.path);
        } else if (keeps_writes_) {
            continue;  // the game's write, in the pack's copy
        } else if (entry.folder) {
            if (!created_keys_.count(key))
                new_folders_.push_back(entry.path);
        } else if (!entry.regular) {
            say_("left in place: \"" + in_game(entry.path) + "\" appeared while the game ran and is no plain file");
        } else {
            new_files_.push_back(entry.path);
        }
    }
    for (const auto& [key, entry] : run_.listed)
        if (!keeps_writes_ && !entry.folder && !now_by_key_.count(key) && !aside_keys_.count(key))
            say_("the game removed its own file \"" + in_game(entry.path) + "\" while it ran");
    return true;
}

// New files out first, then what was laid in (last first), the moved-aside
// files back (last first), and the folders, deepest first: the game's new
// ones (emptied into the overwrite folder), then those the lay-in created.
std::vector<PutBack::Undo> PutBack::undo_steps() const
{
    std::vector<Undo> undos;
    for (const std::string& path : parts_)
        undos.push_back({UndoKind::remove_part, path});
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
        state.regular = seen->second->regular;
        state.size = seen->second->size;
        state.time = seen->second->time;
        state.volume = seen->second->volume;
        state.file = seen->second->file;
    }
    switch (undo.kind) {
    case UndoKind::remove_part:
        // A copy cut short (or whole, never renamed into place): ours.
        if (state.exists && !state.folder && !deploy_remove_file(path, error_))
            fail(error_);
        break;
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
// copy the game changed, and a file the game put in its place. A file is the
// one laid in only when it has the identity (volume and file ID) recorded
// before it was placed; size and time then tell whether the game changed it.
void PutBack::undo_laid_in(const std::string& relative, const DeployFileState& state)
{
    const std::string key = deploy_path_key(relative);
    const std::string path = in_game(relative);
    const Laid& entry = laid_.at(key);
    if (!state.exists || state.folder)
        return;  // gone (the game removed it), or already put back
    const auto listed = run_.listed.find(key);
    if (listed != run_.listed.end() && !listed->second.folder) {
        if (!aside_keys_.count(key)) {
            // The lay-in moves the game's file aside before it lays one at
            // its path: a journal that says otherwise is wrong there.
            say_("left in place: \"" + path + "\" is the game's own file (the journal names it as laid in, "
                 "but never as moved aside)");
            return;
        }
        DeployFileState backup;
        if (same_size_and_time(state, listed->second.size, listed->second.time) &&
            deploy_file_state(join(files_.backup, relative), false, backup, error_) && !backup.exists)
            return;  // the original, already back
    }
    if (!entry.identity_known || state.volume != entry.volume || state.file != entry.file) {
        keep_replacement(relative, state);
    } else if (same_size_and_time(state, entry.size, entry.time) || !game_ran_) {
        // As laid in (or changed before the game ever ran: by no one's hand
        // but the lay-in's).
        if (!deploy_remove_file(path, error_))
            fail(error_);
    } else if (entry.step.kind == StepKind::link) {
        // Through a link into the overwrite folder the game only changed its
        // own earlier write: no line for that.
        if (!path_is_within(entry.step.source, keep_, true))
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
    std::string ignored;
    remove_entry(part_name(backup), ignored);  // a move aside by copying cut short
    if (!backup_state.exists)
        return;  // never moved, or already back
    if (!backup_state.regular) {
        if (state.exists)
            return;  // never moved aside: what is at the backup's place is none of the game's files
        fail("the game's own \"" + path + "\" cannot return: \"" + backup + "\" is no plain file");
        return;
    }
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

// The folders whose entries the Play added or removed get back the times
// the listing (and the first record, for the game folder itself) gave them.
void PutBack::restore_folder_times()
{
    std::set<std::string> parents;
    for (const std::vector<std::string>* paths : {&asides_, &created_, &new_files_, &new_folders_, &parts_, &undone_})
        for (const std::string& path : *paths)
            parents.insert(deploy_path_key(parent_of(path)));
    for (const std::string& key : laid_order_)
        parents.insert(deploy_path_key(parent_of(laid_.at(key).step.path)));
    for (const std::string& key : parents) {
        std::string folder = run_.game_folder;
        std::int64_t time = run_.folder_time;
        if (!key.empty()) {
            const auto listed = run_.listed.find(key);
            if (listed == run_.listed.end() || !listed->second.folder)
                continue;  // a folder the Play created: gone again
            folder = in_game(listed->second.path);
            time = listed->second.time;
        }
        DeployFileState state;
        std::string error;
        if (time == 0 || !deploy_file_state(folder, false, state, error) || !state.folder || state.time == time)
            continue;
        if (!deploy_set_time(folder, time, error))
            say_(error);
    }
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
                const std::string kept_folder = files_.folder + "/backup-" + std::to_string(n);
                if (!fs::exists(fs::u8path(kept_folder), code)) {
                    fs::rename(backup_folder, fs::u8path(kept_folder), code);
                    say_("the game's files that could not go back are kept in \"" + path_for_line(kept_folder) + "\"");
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

int PutBack::run(const DeployOptions& options, long& taken)
{
    read_records();
    if (!look_at_game_folder()) {
        say_("the journal \"" + files_.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    const std::vector<Undo> undos = undo_steps();
    same_volume_ = deploy_same_volume(run_.game_folder, files_.folder);
    JournalWriter journal(options, taken);
    const struct Counted {
        JournalWriter& journal;
        long& taken;
        ~Counted() { taken = journal.count(); }
    } counted{journal, taken};
    if (!journal.open(files_.journal, error_)) {
        say_(error_);
        return loader_exit_system;
    }
    if (journal.stop_reached())
        return deploy_stopped;
    static const char* const undo_names[] = {"keep", "remove", "return", "remove folder", "remove part"};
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
        say_(std::to_string(kept_) + " file(s) the game wrote kept in \"" + path_for_line(keep_) + "\"");
    if (failed_) {
        say_("the journal \"" + files_.journal + "\" is kept: the next start tries again");
        return loader_exit_system;
    }
    restore_folder_times();
    journal.close();
    return finish();
}

}  // namespace


namespace deploy_detail {

int put_back_run(const DeployPlace& place, const RunRecord& run, const DeployOptions& options, long& taken,
                 const DeploySay& say)
{
    if (run.steps.empty()) {
        // No whole first record: no step was taken (the first is flushed
        // on its own before any).
        std::string ignored;
        remove_entry(place.files.listing, ignored);
        remove_entry(place.files.journal, ignored);
        return 0;
    }
    return PutBack(place, run, say).run(options, taken);
}

}  // namespace deploy_detail

namespace {

// What one folder of the game holds of an unfinished Play.
struct PlaceLeft {
    const DeployPlace* place = nullptr;
    bool run_found = false;
    RunRecord run;
    bool swap_found = false;
    SwapRecord swap;
};

const std::string not_undone_tail = "\" is not undone, nothing was changed and the journal stays: ";

// The extra folders' journal folders below DATA/deploy/GAME/ that hold a
// journal for a folder `places` does not name: "" or the line that refuses.
std::string foreign_journal(const std::string& game, const std::vector<DeployPlace>& places)
{
    std::vector<DeployListedEntry> entries;
    std::string error;
    if (!deploy_list_folder(deploy_path(game, ""), entries, error))
        return "";
    for (const DeployListedEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] != '@')
            continue;
        bool named = false;
        for (const DeployPlace& place : places)
            named = named || (!place.name.empty() && deploy_path_key(extra_folder_top_name(place.name)) ==
                                                         deploy_path_key(entry.name));
        if (named)
            continue;
        const std::string folder = deploy_path(game, entry.name);
        for (const char* name : {"journal", "swap"}) {
            DeployFileState state;
            if (deploy_file_state(folder + "/" + name, false, state, error) && state.exists)
                return "the unfinished Play in \"" + folder + "/" + name + not_undone_tail + "it is for the folder " +
                       entry.name.substr(1) + ", which the game file does not name; name that folder in the game "
                       "file again and start again, or put the folder back by hand and remove \"" + folder + "\"";
        }
    }
    return "";
}

// Reads and checks what `game`'s Play left in every folder of its game file
// (invariant 2): 1 to undo it, 0 when there is none, -1 after a line when
// it is not undone (every journal stays, nothing changed).
int checked_play(const std::string& game, const std::vector<DeployPlace>& places, std::vector<PlaceLeft>& left,
                 std::string& pack, const DeploySay& say)
{
    const DeployFiles main_files = deploy_files_of(game);
    const std::string folder_problem = reach_deploy_folder(game, false);
    if (!folder_problem.empty()) {
        say("the unfinished Play in \"" + main_files.journal + not_undone_tail + folder_problem +
            "; remove what is there and start again");
        return -1;
    }
    const std::string foreign = foreign_journal(game, places);
    if (!foreign.empty()) {
        say(foreign);
        return -1;
    }
    bool any = false;
    pack.clear();
    for (const DeployPlace& place : places) {
        PlaceLeft place_left;
        place_left.place = &place;
        const std::string not_undone = "the unfinished Play in \"" + place.files.journal + not_undone_tail;
        if (!place.name.empty()) {
            DeployFileState state;
            std::string error;
            if (!deploy_file_state(place.files.folder, false, state, error) || (state.exists && !state.folder)) {
                say(not_undone + "\"" + place.files.folder + "\" is not a plain folder (a link or a file is "
                    "there); remove what is there and start again");
                return -1;
            }
        }
        place_left.run_found = read_run_record(place.files, place_left.run, say);
        if (place_left.run_found) {
            const std::string problem = check_run_record(game, place.files, place_left.run, place.folder);
            if (!problem.empty()) {
                say(not_undone + problem);
                return -1;
            }
        }
        place_left.swap_found = read_swap_record(place, place_left.swap);
        if (place_left.swap_found && !place_left.swap.problem.empty()) {
            say("the unfinished Play in \"" + place.files.swap + not_undone_tail + place_left.swap.problem);
            return -1;
        }
        for (const std::string* named : {place_left.run_found && !place_left.run.steps.empty()
                                             ? &place_left.run.pack : nullptr,
                                         place_left.swap_found ? &place_left.swap.pack : nullptr}) {
            if (named == nullptr)
                continue;
            if (!pack.empty() && *named != pack) {
                say(not_undone + "its folders' journals name two packs (\"" + pack + "\" and \"" + *named +
                    "\"); put the folders back by hand and remove \"" + deploy_path(game, "") + "\"'s journals");
                return -1;
            }
            pack = *named;
        }
        any = any || place_left.run_found || place_left.swap_found;
        left.push_back(std::move(place_left));
    }
    return any ? 1 : 0;
}

// Puts back every folder, the innermost first, then swaps the per-pack
// folders back; stops at the first that fails, its journal and those of
// the folders around it kept for the next start.
int undo_play(const std::string& game, std::vector<PlaceLeft>& left, const DeployOptions& options,
              const DeploySay& say)
{
    long taken = 0;
    for (const PlaceLeft& place_left : left) {
        if (place_left.run_found)
            taken += laid_in_steps(place_left.run);
        if (place_left.swap_found)
            taken += place_left.swap.steps;
    }
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        if (!it->run_found)
            continue;
        const int status = put_back_run(*it->place, it->run, options, taken, say);
        if (status != 0)
            return status;
    }
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        if (!it->swap_found)
            continue;
        const int status = swap_out(game, *it->place, it->swap, options, taken, say);
        if (status != 0)
            return status;
    }
    return 0;
}

// The game's folders for an undo: from its game file; -1 after a line when
// a journal is left but the game file cannot say where (nothing changed).
int places_for_undo(const std::string& game, const std::string& pack, std::vector<DeployPlace>& places,
                    const DeploySay& say)
{
    std::string problem;
    if (read_deploy_places(game, pack, places, problem, say))
        return 1;
    if (!journals_left(game))
        return 0;
    say("the unfinished Play in \"" + deploy_path(game, "journal") + not_undone_tail + problem +
        "; set the game up again with its folders, or put them back by hand and remove the journals in \"" +
        deploy_path(game, "") + "\"");
    return -1;
}

}  // namespace

int deploy_put_back(const DeployTarget& target, const DeployOptions& options, const DeploySay& say)
{
    std::vector<DeployPlace> places;
    const int found = places_for_undo(target.game, target.pack, places, say);
    if (found <= 0)
        return found == 0 ? 0 : loader_exit_system;
    std::vector<PlaceLeft> left;
    std::string pack;
    const int checked = checked_play(target.game, places, left, pack, say);
    if (checked == 0)
        return 0;
    if (checked < 0)
        return loader_exit_system;
    // The overwrite folders and copies are the journals' pack's.
    set_places_pack(places, target.game, pack);
    return undo_play(target.game, left, options, say);
}

bool recover_unfinished_deploy(const std::string& game, std::string& pack, const DeploySay& say)
{
    pack.clear();
    if (data_directory().empty() || !is_plain_folder_name(game) || !journals_left(game))
        return false;
    std::vector<DeployPlace> places;
    if (places_for_undo(game, "", places, say) <= 0)
        return false;
    std::vector<PlaceLeft> left;
    if (checked_play(game, places, left, pack, say) <= 0)
        return false;
    // The overwrite folders and copies are the journals' pack's.
    set_places_pack(places, game, pack);
    return undo_play(game, left, DeployOptions(), say) == 0;
}
