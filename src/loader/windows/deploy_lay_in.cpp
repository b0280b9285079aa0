#include <algorithm>
#include <map>

#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "loader/windows/deploy_run.h"
#include "loader/loader_exit_codes.h"
#include "modset/play_tree.h"
#include "platform/platform.h"
#include "storage/paths.h"

using namespace deploy_detail;

namespace {

// Files games rewrite in place are copied below this size, never linked.
constexpr std::uint64_t copied_kind_limit = 1024 * 1024;

// The winning file of one path, as the rule book decides it.
struct Winner {
    std::string path;     // relative, spelled as decided (as the game spells it, else the lowest entry)
    std::string source;
    size_t entry = 0;
    DeployFileState state;  // the source's, as the walk found it
};

// The deploy engine's listing for the rule book: the file facts the journal
// needs come with the names, read in one pass.
bool list_for_tree(const std::string& folder, std::vector<ListedName>& names, std::string& error)
{
    std::vector<DeployListedEntry> listed;
    if (!deploy_list_folder(folder, listed, error))
        return false;
    names.reserve(names.size() + listed.size());
    for (DeployListedEntry& entry : listed) {
        ListedName name;
        name.name = std::move(entry.name);
        name.folder = entry.state.folder;
        name.link = !entry.state.folder && !entry.state.regular;
        name.facts = {entry.state.size, entry.state.time, entry.state.volume, entry.state.file};
        names.push_back(std::move(name));
    }
    return true;
}

// The winners of `plan` by their key, from the rule book's merge with letter
// case ignored, spelled as the game folder `game_folder` spells them.
bool plan_winners(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                  const std::vector<std::string>& left_out_at_top, std::map<std::string, Winner>& winners,
                  const DeploySay& say)
{
    PlayTreeOptions options;
    options.left_out_at_top = left_out_at_top;
    options.fold_case = true;
    options.full = true;
    options.game_folder = game_folder;
    options.links_show = false;
    options.lister = list_for_tree;
    const PlayTree tree = build_play_tree(plan, options);
    for (const std::string& line : tree.skipped)
        say(line);
    for (const std::string& problem : tree.index.problems)
        say((tree.unreadable > 0 ? "refused: " : "") + problem);
    if (tree.unreadable > 0)
        return false;
    for (const PlayFile& file : tree.files) {
        DeployFileState state;
        std::string source = file.source;
        if (plan[file.entry].kind == SetEntryKind::file) {
            // A link in the set stands for the file it leads to.
            bool folder = false;
            std::string error;
            const std::string real = platform_real_path(file.source, folder, error);
            if (real.empty() || !deploy_file_state(real, true, state, error) || !state.regular) {
                say("skipped: \"" + file.source + "\": " + (!error.empty() ? error : "not a plain file"));
                continue;
            }
            source = real;
        } else {
            state.exists = true;
            state.regular = true;
            state.size = file.facts.size;
            state.time = file.facts.time;
            state.volume = file.facts.volume;
            state.file = file.facts.file;
        }
        winners[deploy_path_key(file.path)] = Winner{file.path, source, file.entry, state};
    }
    return true;
}

// The steps that lay the winners into the game folder as the listing
// `game_files` finds it, in order: folders, moves aside, links and copies.
bool plan_steps(const std::vector<PlanEntry>& plan, const std::map<std::string, Winner>& winners,
                const std::vector<ListedEntry>& game_files, const std::string& game_folder,
                const DeployOptions& options, std::vector<JournalStep>& steps, const DeploySay& say)
{
    std::map<std::string, const ListedEntry*> in_game;
    for (const ListedEntry& entry : game_files)
        in_game[deploy_path_key(entry.path)] = &entry;
    std::map<std::string, std::string> created;  // folded → as spelled
    std::map<std::string, bool> entry_links;     // by the entry's path: one volume with the game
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
            const std::string candidate_key = deploy_path_key(candidate);
            const auto game_entry = in_game.find(candidate_key);
            const bool last = slash == std::string::npos;
            if (game_entry != in_game.end()) {
                spelled = game_entry->second->path;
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
        if (in_game.count(key)) {
            JournalStep aside;
            aside.kind = StepKind::aside;
            aside.path = spelled;
            steps.push_back(aside);
        }
        const std::string& entry_path = plan[winner.entry].path;
        if (!entry_links.count(entry_path))
            entry_links[entry_path] = deploy_same_volume(entry_path, game_folder);
        const bool copy = options.force_copy || !entry_links[entry_path] ||
                          (rewritten_in_place(spelled) && source.size < copied_kind_limit);
        JournalStep step;
        step.kind = copy ? StepKind::copy : StepKind::link;
        step.path = spelled;
        step.source = winner.source;
        step.size = source.size;
        step.time = source.time;
        step.volume = copy ? 0 : source.volume;
        step.file = copy ? 0 : source.file;
        steps.push_back(step);
    }
    return true;
}

// Takes one lay-in step; false with `error`. A copy is made under its
// temporary name (part_name) only: place_copies renames it into place once
// its identity is in the journal.
bool take_step(JournalStep& step, const std::string& game_folder, const DeployFiles& files, bool aside_by_rename,
               JournalWriter& journal, std::string& error)
{
    const std::string path = join(game_folder, step.path);
    switch (step.kind) {
    case StepKind::folder:
        return make_folders(path, error);
    case StepKind::aside: {
        const std::string backup = join(files.backup, step.path);
        if (!make_plain_folders(files.folder, "backup/" + parent_of(step.path), error))
            return false;
        if (aside_by_rename)
            return deploy_rename_new(path, backup, error);
        // Across volumes: a whole, flushed copy in the backup folder before
        // the game's file goes.
        const std::string part = part_name(backup);
        std::string ignored;
        remove_entry(part, ignored);
        DeployFileState original, copied;
        if (!deploy_copy_new(path, part, true, error) || !deploy_rename_new(part, backup, error) ||
            !deploy_file_state(path, false, original, error) || !deploy_file_state(backup, false, copied, error))
            return false;
        if (!same_size_and_time(copied, original.size, original.time)) {
            error = "the copy of \"" + path + "\" in \"" + backup + "\" differs from it";
            return false;
        }
        return remove_entry(path, error);
    }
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
        // A piece left by a kill is removed by the undo before a new Play;
        // one there all the same is removed and the copy tried again.
        const std::string part = part_name(path);
        if (deploy_copy_new(step.source, part, false, error))
            return true;
        DeployFileState left;
        return deploy_file_state(part, false, left, error) && left.exists && !left.folder &&
               remove_entry(part, error) && deploy_copy_new(step.source, part, false, error);
    }
    default:
        return true;
    }
}

int undo_after_failure(const DeployTarget& target, const DeploySay& say)
{
    DeployOptions no_stop;
    deploy_put_back(target, no_stop, say);
    return loader_exit_system;
}

// The status a part of the lay-in returns when the lay-in goes on.
constexpr int go_on = -1;

// The undo of a Play a kill cut short, then the refusals: what a killed run
// left is undone whatever this Play may do.
int check_and_recover(const DeployTarget& target, const std::vector<PlanEntry>& plan, const DeployFiles& files,
                      const DeploySay& say)
{
    if (data_directory().empty()) {
        say(std::string("refused: ") + no_data_directory);
        return loader_exit_refused;
    }
    const std::string folder_problem = reach_deploy_folder(target.game, true);
    if (!folder_problem.empty()) {
        say("refused: the journal cannot be written: " + folder_problem);
        return loader_exit_refused;
    }
    std::string error;
    std::string unfinished_pack;
    if (recover_unfinished_deploy(target.game, unfinished_pack, say))
        say("an unfinished Play of " + target.game + " with " + unfinished_pack + " was undone");
    if (journals_left(target.game)) {
        say("refused: the unfinished Play in \"" + files.journal + "\" could not be undone");
        return loader_exit_refused;
    }
    const std::string problem = check_deploy_target(target, plan);
    if (!problem.empty()) {
        say("refused: " + problem);
        return loader_exit_refused;
    }
    // The only folder a Play of the game lays into: its game file's.
    std::string problem_of_game;
    const std::string own_folder = deploy_game_folder(target.game, problem_of_game);
    if (own_folder.empty()) {
        say("refused: " + problem_of_game);
        return loader_exit_refused;
    }
    bool folder = false;
    const std::string resolved = platform_real_path(target.game_folder, folder, error);
    if (resolved.empty() || deploy_path_key(without_trailing_separators(resolved)) != deploy_path_key(own_folder)) {
        say("refused: the game folder \"" + target.game_folder + "\" is not the folder of game \"" + target.game +
            "\" in its game file (\"" + own_folder + "\")");
        return loader_exit_refused;
    }
    return go_on;
}

// False, after a line, when a winner's path holds a name Windows cannot hold.
bool names_windows_holds(const std::map<std::string, Winner>& winners, const DeploySay& say)
{
    for (const auto& [key, winner] : winners) {
        size_t start = 0;
        for (;;) {
            const size_t slash = winner.path.find('/', start);
            const std::string name = winner.path.substr(start, slash == std::string::npos ? slash : slash - start);
            const std::string problem = windows_name_problem(name);
            if (!problem.empty()) {
                say("refused: \"" + winner.source + "\" has a name Windows cannot hold (" + problem + ")");
                return false;
            }
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    return true;
}

// Decides every step of one folder before anything changes in it: the
// winners of its plan (the overwrite folder above it), against the folder
// as it is now.
int decide_steps(const std::vector<PlanEntry>& layers, const std::vector<std::string>& left_out_at_top,
                 const std::string& game_folder, const DeployOptions& options, std::vector<ListedEntry>& game_files,
                 std::vector<JournalStep>& steps, const DeploySay& say)
{
    std::map<std::string, Winner> winners;
    if (!plan_winners(layers, game_folder, left_out_at_top, winners, say) || !names_windows_holds(winners, say))
        return loader_exit_refused;
    std::string error;
    if (!walk_folder(game_folder, game_files, error)) {
        say("refused: " + error);
        return loader_exit_refused;
    }
    plan_steps(layers, winners, game_files, game_folder, options, steps, say);
    return go_on;
}

// The listing, then the journal's first record, both on the disk before the
// first step.
int begin_journal(const DeployTarget& target, const DeployFiles& files, const std::string& game_folder,
                  const std::vector<ListedEntry>& game_files, JournalWriter& journal, const DeploySay& say)
{
    std::string error, ignored;
    remove_entry(files.listing, ignored);
    {
        DeployAppendFile listing;
        // The game folder itself first: a listing without it is no whole
        // one, even for a folder that holds nothing.
        std::vector<ListedEntry> entries;
        entries.reserve(game_files.size() + 1);
        ListedEntry own;
        own.folder = true;
        DeployFileState own_state;
        if (deploy_file_state(game_folder, false, own_state, error))
            own.time = own_state.time;
        entries.push_back(own);
        entries.insert(entries.end(), game_files.begin(), game_files.end());
        if (!listing.open(files.listing, error) || !listing.append(listing_text(entries), error) ||
            !listing.flush(error)) {
            say("refused: the journal cannot be written: " + error);
            listing.close();
            remove_entry(files.listing, ignored);
            return loader_exit_refused;
        }
    }
    JournalStep begin;
    begin.kind = StepKind::begin;
    begin.source = target.pack;
    begin.game_folder = game_folder;
    DeployFileState folder_state;
    if (deploy_file_state(game_folder, false, folder_state, error))
        begin.time = folder_state.time;
    if (!journal.open(files.journal, error) || !journal.write_ahead({begin}, error)) {
        say("refused: the journal cannot be written: " + error);
        journal.close();
        remove_entry(files.journal, ignored);
        remove_entry(files.listing, ignored);
        return loader_exit_refused;
    }
    return go_on;
}

// Places the copies made under their temporary names (`copies`, indexes
// into `steps`): their identities, read from the listings of the folders
// that hold them (no file is opened for it), and their bytes flushed to the
// disk, then the identities written to the journal and flushed, and only
// then each renamed onto its final path (a step of its own). False with
// `error`; deploy_stopped is left to the caller through `stopped`.
bool place_copies(const std::string& game_folder, const std::vector<JournalStep>& steps,
                  const std::vector<size_t>& copies, JournalWriter& journal, bool& stopped, std::string& error)
{
    stopped = false;
    if (copies.empty())
        return true;
    std::map<std::string, std::vector<const JournalStep*>> by_folder;
    std::vector<std::string> parts;
    for (const size_t index : copies) {
        by_folder[parent_of(steps[index].path)].push_back(&steps[index]);
        parts.push_back(part_name(join(game_folder, steps[index].path)));
    }
    for (const auto& [folder, in_folder] : by_folder) {
        std::vector<DeployListedEntry> listed;
        if (!deploy_list_folder(folder.empty() ? game_folder : join(game_folder, folder), listed, error))
            return false;
        std::map<std::string, const DeployFileState*> by_name;
        for (const DeployListedEntry& entry : listed)
            by_name[entry.name] = &entry.state;
        for (const JournalStep* copy : in_folder) {
            const std::string name = part_name(copy->path.substr(copy->path.rfind('/') + 1));
            const auto found = by_name.find(name);
            if (found == by_name.end()) {
                error = "the copy \"" + join(game_folder, part_name(copy->path)) + "\" is gone";
                return false;
            }
            JournalStep laid;
            laid.kind = StepKind::laid;
            laid.path = copy->path;
            laid.size = found->second->size;
            laid.time = found->second->time;
            laid.volume = found->second->volume;
            laid.file = found->second->file;
            if (!journal.note(laid, error))
                return false;
        }
    }
    if (!deploy_flush_files(parts, error) || !journal.write_ahead({}, error))
        return false;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!deploy_rename_new(parts[i], join(game_folder, steps[copies[i]].path), error))
            return false;
        if (journal.taken()) {
            stopped = true;
            return true;
        }
    }
    return true;
}

// Takes the steps, each batch of records on the disk first; a failure puts
// back what was taken.
int take_steps(const DeployTarget& target, const DeployFiles& files, const std::string& game_folder,
               const std::string& shown, std::vector<JournalStep>& steps, JournalWriter& journal, const DeploySay& say)
{
    std::string error;
    const bool aside_by_rename = deploy_same_volume(game_folder, files.folder);
    size_t links = 0, copies = 0, asides = 0;
    for (size_t first = 0; first < steps.size(); first += steps_per_flush) {
        const size_t last = std::min(steps.size(), first + steps_per_flush);
        if (!journal.write_ahead(std::vector<JournalStep>(steps.begin() + first, steps.begin() + last), error)) {
            say("cannot write the journal: " + error);
            journal.close();
            return undo_after_failure(target, say);
        }
        std::vector<size_t> made;
        for (size_t i = first; i < last; ++i) {
            if (!take_step(steps[i], game_folder, files, aside_by_rename, journal, error)) {
                say("cannot lay in the mods: " + error + "; putting the game folder back");
                journal.close();
                return undo_after_failure(target, say);
            }
            links += steps[i].kind == StepKind::link;
            copies += steps[i].kind == StepKind::copy;
            asides += steps[i].kind == StepKind::aside;
            if (steps[i].kind == StepKind::copy)
                made.push_back(i);
            if (journal.taken())
                return deploy_stopped;
        }
        bool stopped = false;
        if (!place_copies(game_folder, steps, made, journal, stopped, error)) {
            say("cannot lay in the mods: " + error + "; putting the game folder back");
            journal.close();
            return undo_after_failure(target, say);
        }
        if (stopped)
            return deploy_stopped;
    }
    JournalStep done;
    done.kind = StepKind::laid_in;
    if (!journal.write_ahead({done}, error)) {
        say("cannot write the journal: " + error);
        journal.close();
        return undo_after_failure(target, say);
    }
    say("laid in " + std::to_string(links + copies) + " file(s) (" + std::to_string(links) + " linked, " +
        std::to_string(copies) + " copied), " + std::to_string(asides) + " of the game's own moved aside" + shown);
    return 0;
}

// Keeps the count of the Play's steps taken when a journal writer goes.
struct CountedSteps {
    JournalWriter& journal;
    long& taken;
    ~CountedSteps() { taken = journal.count(); }
};

// Lays the folder `place` in: its plan's steps decided against the folder
// as it is now, its listing and first record, then the steps.
int lay_in_place(const DeployTarget& target, const DeployPlace& place, const std::vector<PlanEntry>& layers,
                 const std::vector<std::string>& left_out_at_top, const DeployOptions& options, long& taken,
                 const DeploySay& say)
{
    std::vector<ListedEntry> game_files;
    std::vector<JournalStep> steps;
    int status = decide_steps(layers, left_out_at_top, place.folder, options, game_files, steps, say);
    if (status != go_on)
        return status;
    JournalWriter journal(options, taken);
    const CountedSteps counted{journal, taken};
    status = begin_journal(target, place.files, place.folder, game_files, journal, say);
    if (status != go_on)
        return status;
    if (journal.stop_reached())
        return deploy_stopped;
    const std::string shown = place.name.empty() ? "" : " in the folder " + place.name + " (\"" + place.folder + "\")";
    return take_steps(target, place.files, place.folder, shown, steps, journal, say);
}

// Each folder of the game checked as the game folder is, and the folder of
// its journal made.
int check_places(const DeployTarget& target, const std::vector<DeployPlace>& places, const DeploySay& say)
{
    for (const DeployPlace& place : places) {
        const std::string problem = check_deploy_target(DeployTarget{target.game, target.pack, place.folder}, {});
        if (!problem.empty()) {
            say("refused: " + (place.name.empty() ? std::string() : "the folder " + place.name + ": ") + problem);
            return loader_exit_refused;
        }
        std::string error;
        if (!place.name.empty() &&
            !make_plain_folders(deploy_path(target.game, ""), extra_folder_top_name(place.name), error)) {
            say("refused: the journal cannot be written: " + error);
            return loader_exit_refused;
        }
    }
    return go_on;
}

// Every per-pack folder's copy in the real folder's place: made at the
// pack's first Play, then swapped in under its own journal.
int swap_places_in(const DeployTarget& target, const std::vector<DeployPlace>& places, const DeployOptions& options,
                   long& taken, const DeploySay& say)
{
    for (const DeployPlace& place : places) {
        if (!place.per_pack)
            continue;
        const std::string problem = make_pack_copy(place, say);
        if (!problem.empty()) {
            say("refused: " + problem);
            return loader_exit_refused;
        }
        JournalWriter journal(options, taken);
        const CountedSteps counted{journal, taken};
        std::string error;
        if (!journal.open(place.files.swap, error)) {
            say("refused: the journal cannot be written: " + error);
            return loader_exit_refused;
        }
        const int status = swap_in(target.pack, place, journal, say);
        if (status != 0)
            return status;
    }
    return go_on;
}

}  // namespace

int deploy_lay_in(const DeployTarget& target, const std::vector<PlanEntry>& plan, const DeployOptions& options,
                  const DeploySay& say)
{
    const DeployFiles files = deploy_files_of(target.game);
    int status = check_and_recover(target, plan, files, say);
    if (status != go_on)
        return status;
    std::vector<DeployPlace> places;
    GameLayout layout;
    std::string problem;
    if (!read_deploy_places(target.game, target.pack, places, problem, say, &layout)) {
        say("refused: " + problem);
        return loader_exit_refused;
    }
    // The folder the loader was given keeps its spelling in the journal and the lines, as it always had.
    const std::string given = without_trailing_separators(target.game_folder);
    for (DeployPlace& place : places)
        if (deploy_path_key(resolved_place_folder(given)) == deploy_path_key(place.folder))
            place.folder = given;
    status = check_places(target, places, say);
    if (status != go_on)
        return status;
    std::vector<PlanEntry> layers = plan;
    add_overwrite_entry(layers, overwrite_path(target.game, target.pack));
    const std::vector<std::string> extra_tops = extra_top_names(layout);
    long taken = 0;
    status = swap_places_in(target, places, options, taken, say);
    for (size_t i = 0; status == go_on && i < places.size(); ++i) {
        const DeployPlace& place = places[i];
        const std::vector<PlanEntry> folder_plan = plan_for_folder(layers, layout, place.index);
        // A per-pack folder no mod reaches: the pack's copy is all the game sees there.
        if (place.per_pack && folder_plan.empty())
            continue;
        status = lay_in_place(target, place, folder_plan, place.index == 0 ? extra_tops : std::vector<std::string>(),
                              options, taken, say);
        if (status == 0)
            status = go_on;
    }
    if (status == go_on)
        return 0;
    if (status != deploy_stopped && journals_left(target.game)) {
        say("putting the game's folders back");
        undo_after_failure(target, say);
    }
    return status;
}
