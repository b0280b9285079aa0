#include "mods/chosen_sets.h"

#include <algorithm>
#include <utility>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/paths.h"

ChosenSets chosen_sets;
const ProgramRecord chosen_sets_record{"mod_lists", chosen_sets};

namespace {

// The lines of what was wrong with `set`, read from `folder`.
void log_set_problems(const ModSet& set, const std::string& folder)
{
    // read_mod_set_at puts the listing's own line first: the mod windows'
    // line, naming the folder as they do, stands for it.
    size_t first = 0;
    if (!set.unlisted_reason.empty()) {
        log_error(format_text("Could not list the mods in %s: %s", path_for_line(folder).c_str(),
                              set.unlisted_reason.c_str()));
        first = 1;
    }
    for (size_t i = first; i < set.problems.size(); ++i)
        log_error(set.problems[i]);
}

// Reads one set of the chosen game; with `logged` its problems go to the log.
ModSet read_chosen_set(ModScope scope, bool logged, size_t expected)
{
    const std::string& game = chosen_sets.game;
    const char* name = set_folder_name(scope, chosen_sets.pack);
    const std::string folder = mod_set_folder(game, name);
    if (folder.empty()) {
        log_error(format_text("Could not list the mods: %s.", no_data_directory));
        return ModSet();
    }
    ModSet set = read_mod_set(game, name, expected);
    if (logged)
        log_set_problems(set, folder);
    return set;
}

bool same_entry(const SetEntry& a, const SetEntry& b)
{
    return a.name == b.name && a.kind == b.kind && a.enabled == b.enabled && a.present == b.present;
}

// Whether two reads of a set show the same: entries, listing and problems.
bool same_set(const ModSet& a, const ModSet& b)
{
    return a.folder == b.folder && a.order_file == b.order_file && a.listed == b.listed &&
           a.problems == b.problems && a.unlisted_reason == b.unlisted_reason &&
           std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(), same_entry);
}

}  // namespace

ModSet& chosen_set(ModScope scope)
{
    return scope == ModScope::global ? chosen_sets.global_set : chosen_sets.pack_set;
}

void refresh_chosen_sets()
{
    ChosenSets& sets = chosen_sets;
    if (selection.game_name.empty() || selection.pack_name.empty()) {
        // A selection without a game or a pack names no mod folder: listing
        // one would mirror the game's own folder (its game file included).
        sets.game.clear();
        sets.pack.clear();
        sets.global_set = ModSet();
        sets.pack_set = ModSet();
    } else {
        sets.game = selection.game_name;
        sets.pack = selection.pack_name;
        // Each old set goes first, as a failure would empty it anyway: the
        // new names then reuse its memory instead of adding to it.
        for (const ModScope scope : {ModScope::pack, ModScope::global}) {
            const size_t expected = chosen_set(scope).entries.size();
            chosen_set(scope) = ModSet();
            chosen_set(scope) = read_chosen_set(scope, true, expected);
        }
    }
    chosen_sets_changed();
}

bool reread_changed_chosen_sets()
{
    if (chosen_sets.game.empty())
        return false;
    bool changed = false;
    for (const ModScope scope : {ModScope::pack, ModScope::global}) {
        ModSet& shared = chosen_set(scope);
        ModSet set = read_chosen_set(scope, false, shared.entries.size());
        if (same_set(set, shared))
            continue;
        const std::string folder = mod_set_folder(chosen_sets.game, set_folder_name(scope, chosen_sets.pack));
        log_set_problems(set, folder);
        shared = std::move(set);
        changed = true;
    }
    if (changed)
        chosen_sets_changed();
    return changed;
}

void refresh_chosen_set(ModScope scope)
{
    if (chosen_sets.game.empty())
        return;
    const size_t expected = chosen_set(scope).entries.size();
    chosen_set(scope) = ModSet();
    chosen_set(scope) = read_chosen_set(scope, false, expected);
    chosen_sets_changed();
}

void chosen_sets_changed(bool rows_kept)
{
    ++chosen_sets.generation;
    if (!rows_kept)
        rebuild_mod_rows();
    load_order_sets_changed();
}
