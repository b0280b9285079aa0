/*
 * Builds the winner index and the replaced-file counts for a layout with several folders. Layout
 * folder 0, the mods folder, is processed with the whole plan, leaving out the extra folders' top
 * names. Each later folder is processed with the plan narrowed by plan_for_folder. Its results are
 * mapped back to whole-plan indexes through entry_key and added per entry. A set cancel flag stops
 * the work between folders and keeps what was gathered so far.
 */
#include "modset/folder_winners.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "modset/play_tree.h"

namespace {

std::string without_trailing_separators(std::string folder)
{
    // Here '\\' counts as a separator on every system, not only where paths fold case.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// Names an entry of a plan: plan_for_folder keeps each entry's set, name
// and overwrite mark.
std::string entry_key(const PlanEntry& entry)
{
    // The overwrite mark comes first, then the set. A global "Foo" is "gFoo" and a pack "Foo" is
    // "pFoo", so the same name in both sets stays two entries.
    return (entry.overwrite ? "o" : entry.global ? "g" : "p") + entry.name;
}

PlayTree folder_tree(const std::vector<PlanEntry>& plan, const std::string& folder, bool fold_case,
                     std::vector<std::string> left_out, const std::atomic<bool>* cancelled)
{
    PlayTreeOptions options;
    options.fold_case = fold_case;
    options.game_folder = without_trailing_separators(folder);
    options.links_show = links_show_on_this_system();
    options.cancelled = cancelled;
    options.left_out_at_top = std::move(left_out);
    return build_play_tree(plan, options);
}

}  // namespace

WinnerIndex build_winner_index_for_layout(const std::vector<PlanEntry>& plan, const GameLayout& layout,
                                          bool fold_case, const std::atomic<bool>* cancelled)
{
    const std::string mods_folder = layout.folders.empty() ? std::string() : layout.folders[0].path;
    // The mods folder's tree gets every entry. The extra folders' top names are left out of it, so
    // those folders are not taken as files laid over the mods folder.
    WinnerIndex index =
        std::move(folder_tree(plan, mods_folder, fold_case, extra_top_names(layout), cancelled).index);
    // Sized to the whole plan so that an extra folder's totals can be added at any entry index.
    index.wins.resize(plan.size());
    index.losses.resize(plan.size());
    std::unordered_map<std::string, size_t> whole;
    // emplace keeps the first index when two entries share a key.
    for (size_t i = 0; i < plan.size(); ++i)
        whole.emplace(entry_key(plan[i]), i);
    for (size_t folder = 1; folder < layout.folders.size(); ++folder) {
        if (cancelled != nullptr && cancelled->load())
            break;
        const std::vector<PlanEntry> laid = plan_for_folder(plan, layout, folder);
        if (laid.size() < 2)
            continue;  // one entry or none: nothing is contested
        std::vector<size_t> entry_of(laid.size());
        for (size_t i = 0; i < laid.size(); ++i)
            entry_of[i] = whole.at(entry_key(laid[i]));
        WinnerIndex part = std::move(folder_tree(laid, layout.folders[folder].path, fold_case, {}, cancelled).index);
        // A claim "x/y.txt" in the folder named Data becomes extra_folder_top_name("Data") +
        // "/x/y.txt".
        const std::string top = extra_folder_top_name(layout.folders[folder].name) + "/";
        for (PathClaim& claim : part.claims) {
            claim.path = top + claim.path;
            // The part's winner and loser indexes count within `laid`; entry_of turns them into
            // indexes of `plan`.
            claim.winner = entry_of[claim.winner];
            for (size_t& loser : claim.losers)
                loser = entry_of[loser];
            index.claims.push_back(std::move(claim));
        }
        // The loop stops at the shortest of the three lengths, so a shorter part index reads
        // nothing past its end.
        for (size_t i = 0; i < laid.size() && i < part.wins.size() && i < part.losses.size(); ++i) {
            index.wins[entry_of[i]] += part.wins[i];
            index.losses[entry_of[i]] += part.losses[i];
        }
        index.problems.insert(index.problems.end(), part.problems.begin(), part.problems.end());
    }
    return index;
}

std::vector<size_t> count_game_files_replaced_for_layout(const std::vector<PlanEntry>& plan,
                                                         const GameLayout& layout, bool fold_case,
                                                         const std::atomic<bool>* cancelled)
{
    // With no folder nothing is replaced: one zero per entry.
    if (layout.folders.empty())
        return std::vector<size_t>(plan.size(), 0);
    std::vector<size_t> replaced = count_game_files_replaced(
        plan, without_trailing_separators(layout.folders[0].path), fold_case, cancelled, extra_top_names(layout));
    std::unordered_map<std::string, size_t> whole;
    for (size_t i = 0; i < plan.size(); ++i)
        whole.emplace(entry_key(plan[i]), i);
    for (size_t folder = 1; folder < layout.folders.size(); ++folder) {
        if (cancelled != nullptr && cancelled->load())
            break;
        const std::vector<PlanEntry> laid = plan_for_folder(plan, layout, folder);
        const std::vector<size_t> part = count_game_files_replaced(
            laid, without_trailing_separators(layout.folders[folder].path), fold_case, cancelled);
        // Each narrowed entry's count is added to its whole-plan entry, found by its key.
        for (size_t i = 0; i < laid.size() && i < part.size(); ++i)
            replaced[whole.at(entry_key(laid[i]))] += part[i];
    }
    return replaced;
}
