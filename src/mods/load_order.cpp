#include "mods/load_order.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <utility>

#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/overwrite_folder.h"
#include "mods/remove_mod.h"
#include "modset/folder_winners.h"
#include "modset/letter_case.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/paths.h"

LoadOrderWindow load_order_window;
namespace {
// Registered before the record, so it runs first when the record is put back:
// indexing for the old record stops (its late result would be ignored anyway).
void stop_indexing_at_reset()
{
    if (load_order_window.indexing_cancel)
        load_order_window.indexing_cancel->store(true);
}
const bool stop_indexing_registered = (register_program_reset("load_order", stop_indexing_at_reset), true);
}  // namespace
const ProgramRecord load_order_window_record{"load_order", load_order_window};

namespace {

// The last generation handed out. Never reset: a result of indexing posted
// before a reset must not match a generation handed out after it.
unsigned long last_generation = 0;

LoadOrderWindow& window()
{
    return load_order_window;
}

bool ascii_lower_equal(char a, char b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool name_matches_filter(const std::string& name, const char* filter)
{
    const std::string needle(filter);
    if (needle.empty())
        return true;
    if (needle.size() > name.size())
        return false;
    for (size_t start = 0; start + needle.size() <= name.size(); ++start) {
        size_t i = 0;
        while (i < needle.size() && ascii_lower_equal(name[start + i], needle[i]))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

// A key for an entry of either set: a plan names entries by set and name.
std::string entry_key(bool global, const std::string& name)
{
    return (global ? "g" : "p") + name;
}

// The key of the overwrite folder, which no entry's key equals.
const char* const overwrite_key = "o";

// Where each entry of the indexed plan is, by set and name.
std::unordered_map<std::string, size_t> indexed_positions()
{
    std::unordered_map<std::string, size_t> positions;
    const std::vector<PlanEntry>& plan = window().indexed_plan;
    for (size_t i = 0; i < plan.size(); ++i)
        positions.emplace(plan[i].overwrite ? std::string(overwrite_key) : entry_key(plan[i].global, plan[i].name),
                          i);
    return positions;
}

// The key of what the user selected.
std::string selected_key()
{
    const LoadOrderSelection& selected = window().selected;
    return selected.overwrite ? std::string(overwrite_key)
                              : entry_key(selected.set == ModScope::global, selected.name);
}

void rebuild_rows()
{
    LoadOrderWindow& w = window();
    w.rows.clear();
    const std::unordered_map<std::string, size_t> positions = indexed_positions();
    const bool index_fits = w.index.wins.size() == w.indexed_plan.size() &&
                            w.index.losses.size() == w.indexed_plan.size();
    size_t position = 0;
    for (const ModScope set : {ModScope::global, ModScope::pack}) {
        const std::vector<SetEntry>& entries = load_order_set(set).entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const SetEntry& entry = entries[i];
            if (!entry.present)
                continue;
            ++position;
            if (!name_matches_filter(entry.name, w.filter))
                continue;
            LoadOrderRow row;
            row.set = set;
            row.entry = i;
            row.position = position;
            if (entry.kind == SetEntryKind::folder)
                row.version = remembered_mod_version(w.game, set_folder_name(set, w.pack), entry.name);
            const auto found = positions.find(entry_key(set == ModScope::global, entry.name));
            if (entry.enabled && index_fits && found != positions.end()) {
                row.marked = true;
                row.wins = w.index.wins[found->second];
                row.losses = w.index.losses[found->second];
                if (found->second < w.index.replaced.size())
                    row.replaced = w.index.replaced[found->second];
            }
            w.rows.push_back(row);
        }
    }
    // Last and highest: the game's own writes, whatever the filter.
    LoadOrderRow& row = w.overwrite_row;
    row = LoadOrderRow();
    row.set = ModScope::pack;
    row.position = position + 1;
    const auto found = positions.find(overwrite_key);
    if (index_fits && found != positions.end()) {
        row.marked = true;
        row.wins = w.index.wins[found->second];
        row.losses = w.index.losses[found->second];
        if (found->second < w.index.replaced.size())
            row.replaced = w.index.replaced[found->second];
    }
}

void rebuild_selected_details()
{
    LoadOrderWindow& w = window();
    w.selected_wins.clear();
    w.selected_losses.clear();
    if (!w.selected.any)
        return;
    const std::unordered_map<std::string, size_t> positions = indexed_positions();
    const auto found = positions.find(selected_key());
    if (found == positions.end())
        return;
    for (const PathClaim* claim : claims_won_by(w.index, found->second)) {
        std::string line = claim->path + "  over ";
        for (size_t i = 0; i < claim->losers.size(); ++i)
            line += (i > 0 ? ", " : "") + load_order_plan_name(claim->losers[i]);
        w.selected_wins.push_back(std::move(line));
    }
    for (const PathClaim* claim : claims_lost_by(w.index, found->second))
        w.selected_losses.push_back(claim->path + "  to " + load_order_plan_name(claim->winner));
}

void stop_indexing()
{
    LoadOrderWindow& w = window();
    if (w.indexing_cancel)
        w.indexing_cancel->store(true);
    w.indexing_cancel.reset();
    w.indexing = false;
}

// Builds the winner index of what Play would apply now, off the frame thread,
// under a new generation.
void start_indexing()
{
    LoadOrderWindow& w = window();
    stop_indexing();
    w.generation = ++last_generation;
    w.indexing = true;
    const unsigned long generation = w.generation;
    // What Play would apply, links that leave their set left out as the
    // loaders leave them out, the overwrite folder on top.
    std::vector<std::string> ignored_lines;
    const std::vector<PlanEntry> plan =
        plan_for_play(chosen_sets.global_set, chosen_sets.pack_set, chosen_overwrite_folder(), ignored_lines);
    // Letter case and the spellings as the game will see them (the rule
    // book's decision, the same the loader takes).
    const std::string game = w.game, exe = selection.game_path, game_folder = selection.cwd;
    w.indexing_cancel = start_background_work([generation, plan, game, exe, game_folder](
                                                  const std::atomic<bool>& cancelled) {
        auto index = std::make_shared<WinnerIndex>();
        try {
            std::string folder = game_folder;
            while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
                folder.pop_back();
            // Each of the game's folders has winners of its own; the mods
            // folder is the game file's, else the folder the game starts in.
            GameLayout layout = read_game_layout(game);
            if (layout.folders[0].path.empty())
                layout.folders[0].path = folder;
            else
                folder = layout.folders[0].path;
            const bool fold_case = play_ignores_letter_case(game, exe, folder, plan);
            *index = build_winner_index_for_layout(plan, layout, fold_case, &cancelled);
            index->replaced = count_game_files_replaced_for_layout(plan, layout, fold_case, &cancelled);
        } catch (const std::exception& e) {
            index->problems.push_back(format_text("Could not index the mods: %s", e.what()));
        }
        if (cancelled.load())
            return;
        post_to_frame_thread([generation, index, plan] { deliver_winner_index(generation, index, plan); });
    });
    if (!w.indexing_cancel) {
        log_error("Could not start indexing the mods: no thread to run it.");
        w.indexing = false;
    }
}

void log_problems(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems)
        log_error(problem);
}

void update_layer_count()
{
    window().layer_count = plan_layer_count(play_plan(chosen_sets.global_set, chosen_sets.pack_set));
}

// After the user changed `set`: writes its order file at once, then shows the
// set as it is now on disk (the change, or on failure what was there; names
// the file cannot hold go last once it names anything), which every window
// follows (the rows, the count and the index here among them).
void set_changed(ModScope set)
{
    const ModSet& changed = load_order_set(set);
    std::string error;
    if (!write_order_file(changed, error))
        log_error(format_text("Could not write the load order file %s: %s", path_for_line(changed.order_file).c_str(),
                              error.c_str()));
    refresh_chosen_set(set);
}

bool valid_entry(ModScope set, size_t entry)
{
    const std::vector<SetEntry>& entries = load_order_set(set).entries;
    return window().open && entry < entries.size() && entries[entry].present;
}

// An entry the user may change: one the order file can name (a name with a
// line break cannot stand on a line: it is always on, after the others).
bool changeable_entry(ModScope set, size_t entry)
{
    return valid_entry(set, entry) && order_name_is_writable(load_order_set(set).entries[entry].name);
}

// The next present entry after `entry` (entries.size() when none).
size_t next_present(const std::vector<SetEntry>& entries, size_t entry)
{
    size_t next = entry + 1;
    while (next < entries.size() && !entries[next].present)
        ++next;
    return next;
}

bool move_entry(ModScope set, size_t from, size_t to)
{
    if (!move_set_entry(load_order_set(set), from, to))
        return false;
    set_changed(set);
    return true;
}

}  // namespace

ModSet& load_order_set(ModScope set)
{
    return chosen_set(set);
}

std::string load_order_plan_name(size_t plan_entry)
{
    const std::vector<PlanEntry>& plan = window().indexed_plan;
    if (plan_entry >= plan.size())
        return "?";
    if (plan[plan_entry].overwrite)
        return "the overwrite folder";
    return plan[plan_entry].global ? plan[plan_entry].name + " (global)" : plan[plan_entry].name;
}

void open_load_order_window()
{
    if (selection.game_name.empty() || selection.pack_name.empty())
        return;
    window().open = true;
    refresh_load_order();
}

void close_load_order_window()
{
    stop_indexing();
    window() = LoadOrderWindow();
}

void refresh_load_order()
{
    if (!window().open)
        return;
    refresh_chosen_sets();
}

void load_order_sets_changed()
{
    LoadOrderWindow& w = window();
    if (!w.open)
        return;
    if (w.game != chosen_sets.game || w.pack != chosen_sets.pack) {
        // Other sets: nothing of the old index belongs to them.
        w.game = chosen_sets.game;
        w.pack = chosen_sets.pack;
        w.indexed_plan.clear();
        w.index = WinnerIndex();
    }
    update_layer_count();
    rebuild_rows();
    rebuild_selected_details();
    start_indexing();
}

void stop_load_order_indexing()
{
    stop_indexing();
}

void follow_load_order_selection()
{
    const LoadOrderWindow& w = window();
    if (!w.open)
        return;
    if (selection.game_name.empty() || selection.pack_name.empty()) {
        close_load_order_window();
        refresh_chosen_sets();  // no pack: no sets
    } else if (w.game != selection.game_name || w.pack != selection.pack_name) {
        refresh_load_order();
    }
}

bool toggle_load_order_entry(ModScope set, size_t entry)
{
    if (!changeable_entry(set, entry))
        return false;
    SetEntry& toggled = load_order_set(set).entries[entry];
    toggled.enabled = !toggled.enabled;
    set_changed(set);
    return true;
}

bool move_load_order_entry_up(ModScope set, size_t entry)
{
    if (load_order_moves_locked() || !changeable_entry(set, entry))
        return false;
    const std::vector<SetEntry>& entries = load_order_set(set).entries;
    size_t above = entry;
    while (above > 0 && !entries[above - 1].present)
        --above;
    if (above == 0 || !order_name_is_writable(entries[above - 1].name))
        return false;
    return move_entry(set, entry, above - 1);
}

bool move_load_order_entry_down(ModScope set, size_t entry)
{
    if (load_order_moves_locked() || !changeable_entry(set, entry))
        return false;
    const std::vector<SetEntry>& entries = load_order_set(set).entries;
    const size_t below = next_present(entries, entry);
    if (below >= entries.size() || !order_name_is_writable(entries[below].name))
        return false;
    return move_entry(set, entry, next_present(entries, below));
}

bool drag_load_order_entry(ModScope set, size_t from, size_t onto)
{
    if (load_order_moves_locked() || from == onto || !changeable_entry(set, from) || !changeable_entry(set, onto))
        return false;
    // Dragged up it goes before the entry it was dropped on, dragged down after it.
    const size_t to = onto < from ? onto : next_present(load_order_set(set).entries, onto);
    return move_entry(set, from, to);
}

void select_load_order_entry(ModScope set, size_t entry)
{
    LoadOrderWindow& w = window();
    if (!valid_entry(set, entry))
        return;
    w.selected.any = true;
    w.selected.overwrite = false;
    w.selected.set = set;
    w.selected.name = load_order_set(set).entries[entry].name;
    rebuild_selected_details();
}

void select_load_order_overwrite()
{
    LoadOrderWindow& w = window();
    if (!w.open)
        return;
    w.selected.any = true;
    w.selected.overwrite = true;
    w.selected.set = ModScope::pack;
    w.selected.name = "Overwrite folder";
    rebuild_selected_details();
}

bool remove_selected_load_order_entry()
{
    LoadOrderWindow& w = window();
    if (!w.open || !w.selected.any || w.selected.overwrite)
        return false;
    const std::vector<SetEntry>& entries = load_order_set(w.selected.set).entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].present || entries[i].name != w.selected.name)
            continue;
        const LoadOrderSelection selected = w.selected;
        w.selected = LoadOrderSelection();
        if (remove_set_entry(selected.set, i))
            return true;
        w.selected = selected;
        rebuild_selected_details();
        return false;
    }
    return false;
}

void ask_overwrite_mod_name()
{
    LoadOrderWindow& w = window();
    if (!w.open)
        return;
    w.naming_overwrite_mod = true;
    std::fill(w.overwrite_mod_name, w.overwrite_mod_name + sizeof w.overwrite_mod_name, '\0');
}

void close_overwrite_mod_name()
{
    LoadOrderWindow& w = window();
    w.naming_overwrite_mod = false;
    std::fill(w.overwrite_mod_name, w.overwrite_mod_name + sizeof w.overwrite_mod_name, '\0');
}

bool finish_overwrite_mod()
{
    LoadOrderWindow& w = window();
    if (!w.open || !w.naming_overwrite_mod)
        return false;
    const std::string name(w.overwrite_mod_name, strnlen(w.overwrite_mod_name, sizeof w.overwrite_mod_name));
    // The index may be reading the folder: Windows moves no folder with
    // anything inside it open. Made or not, the sets are indexed again.
    const bool was_indexing = w.indexing;
    stop_indexing();
    if (!make_mod_of_overwrite(name)) {
        if (was_indexing)
            start_indexing();
        return false;
    }
    close_overwrite_mod_name();
    return true;
}

void set_load_order_filter(const std::string& text)
{
    LoadOrderWindow& w = window();
    const size_t length = std::min(text.size(), sizeof w.filter - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), w.filter);
    std::fill(w.filter + length, w.filter + sizeof w.filter, '\0');
    rebuild_rows();
}

bool load_order_moves_locked()
{
    return window().filter[0] != '\0';
}

void deliver_winner_index(unsigned long generation, std::shared_ptr<WinnerIndex> index, std::vector<PlanEntry> plan)
{
    LoadOrderWindow& w = window();
    if (!w.open || !w.indexing || generation != w.generation || !index)
        return;
    w.indexing = false;
    w.indexing_cancel.reset();
    w.index = std::move(*index);
    w.indexed_plan = std::move(plan);
    log_problems(w.index.problems);
    rebuild_rows();
    rebuild_selected_details();
}
