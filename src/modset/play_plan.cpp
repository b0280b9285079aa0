// The plan for Play, its layer count and the "matches nothing" check.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "modset/game_folders.h"
#include "modset/mod_set.h"
#include "modset/path_key.h"
#include "platform/platform.h"

namespace {

void add_set(const ModSet& set, bool global, std::vector<PlanEntry>& plan)
{
    // Entries are appended in the set's own order, each with its path under the set folder;
    // entries that do not play add nothing.
    for (const SetEntry& entry : set.entries) {
        if (!entry_plays(entry))
            continue;
        PlanEntry step;
        step.global = global;
        step.name = entry.name;
        step.kind = entry.kind;
        step.path = set.folder + "/" + entry.name;
        plan.push_back(std::move(step));
    }
}

// The resolved path of `path`, or "" when it leads nowhere.
std::string resolved(const std::string& path)
{
    bool folder = false;
    std::string ignored;
    // platform_real_path also reports whether the target is a folder and gives an error text;
    // neither is needed here.
    return platform_real_path(path, folder, ignored);
}

bool is_link(const std::string& path)
{
    std::error_code code;
    // symlink_status does not follow the link, and with an error code an unreadable path reads as
    // not a link instead of throwing.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(std::filesystem::u8path(path), code));
}

}  // namespace

bool entry_plays(const SetEntry& entry)
{
    // A name starting with '.' never plays, so hidden names in a set folder stay out of the plan.
    return entry.present && entry.enabled && !entry.name.empty() && entry.name[0] != '.';
}

std::vector<std::string> leave_out_links_outside_set(ModSet& set)
{
    std::vector<std::string> lines;
    const std::string real_folder = resolved(set.folder);
    // Link targets come back resolved, so the folder is resolved too so that both are spelled
    // alike; if that fails, the folder as given is used.
    const std::string folder = real_folder.empty() ? set.folder : real_folder;
    // The folder entries that are not links: a link onto one of them (or
    // into or around one) would make the overlay refuse overlapping layers.
    std::vector<std::string> plain_folders;
    for (const SetEntry& entry : set.entries) {
        const std::string path = set.folder + "/" + entry.name;
        if (entry_plays(entry) && entry.kind == SetEntryKind::folder && !is_link(path))
            plain_folders.push_back(folder + "/" + entry.name);
    }
    // remove_if calls this on each entry, and each refused entry adds exactly one line.
    auto left_out = [&](const SetEntry& entry) {
        const std::string path = set.folder + "/" + entry.name;
        if (!entry_plays(entry) || !is_link(path))
            return false;
        const std::string target = resolved(path);
        // A link whose target cannot be resolved passes both checks and stays in the set.
        if (!target.empty() && !path_is_within(target, folder)) {
            lines.push_back("refused: the entry \"" + path + "\" is a link to \"" + target +
                            "\", outside its set's folder; it is left out");
            return true;
        }
        bool overlaps = false;
        for (const std::string& other : plain_folders)
            overlaps = overlaps || (entry.kind == SetEntryKind::folder && !target.empty() &&
                                    (path_is_within(target, other) || path_is_within(other, target)));
        if (overlaps) {
            lines.push_back("refused: the entry \"" + path + "\" is a link to \"" + target +
                            "\", which overlaps another entry of its set; it is left out");
            return true;
        }
        return false;
    };
    set.entries.erase(std::remove_if(set.entries.begin(), set.entries.end(), left_out), set.entries.end());
    return lines;
}

std::vector<PlanEntry> play_plan(const ModSet& global_set, const ModSet& pack_set)
{
    std::vector<PlanEntry> plan;
    plan.reserve(global_set.entries.size() + pack_set.entries.size());
    add_set(global_set, true, plan);
    add_set(pack_set, false, plan);
    return plan;
}

std::vector<PlanEntry> play_plan(const ModSet& global_set, const ModSet& pack_set,
                                 const std::string& overwrite_folder)
{
    std::vector<PlanEntry> plan = play_plan(global_set, pack_set);
    add_overwrite_entry(plan, overwrite_folder);
    return plan;
}

std::vector<PlanEntry> plan_for_play(ModSet global_set, ModSet pack_set, const std::string& overwrite_folder,
                                     std::vector<std::string>& lines)
{
    // Each set's read problems come before its refused links, and the global set comes first.
    for (ModSet* set : {&global_set, &pack_set}) {
        lines.insert(lines.end(), set->problems.begin(), set->problems.end());
        const std::vector<std::string> left_out = leave_out_links_outside_set(*set);
        lines.insert(lines.end(), left_out.begin(), left_out.end());
    }
    return play_plan(global_set, pack_set, overwrite_folder);
}

void add_overwrite_entry(std::vector<PlanEntry>& plan, const std::string& overwrite_folder)
{
    // Returns early when the plan already ends in an overwrite entry, so a second call adds
    // nothing; a missing or non-folder path also adds nothing.
    if (overwrite_folder.empty() || (!plan.empty() && plan.back().overwrite))
        return;
    std::error_code code;
    if (!std::filesystem::is_directory(std::filesystem::u8path(overwrite_folder), code))
        return;
    PlanEntry entry;
    entry.global = false;
    entry.overwrite = true;
    entry.kind = SetEntryKind::folder;
    entry.path = overwrite_folder;
    const size_t slash = overwrite_folder.find_last_of("/\\");
    // The name is the last part of the path, split at either slash: "a/b/overwrite" gives
    // "overwrite".
    entry.name = slash == std::string::npos ? overwrite_folder : overwrite_folder.substr(slash + 1);
    plan.push_back(std::move(entry));
}

size_t plan_layer_count(const std::vector<PlanEntry>& plan)
{
    // Trace: global folder A, global files f1 and f2, pack file f3, then pack folder B. The game
    // counts 1, A makes 2, f1 starts a run for 3, f2 joins it, f3 starts a run in a new set for 4,
    // and B makes 5. The overwrite entry is not counted.
    size_t layers = 1;  // the game folder
    bool in_run = false;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].overwrite)
            continue;
        // A run of files never spans the two sets: each set stages its own.
        const bool new_set = i > 0 && plan[i].global != plan[i - 1].global;
        if (plan[i].kind == SetEntryKind::folder) {
            ++layers;
            in_run = false;
        } else if (!in_run || new_set) {
            ++layers;
            in_run = true;
        }
    }
    return layers;
}

bool mod_matches_nothing(const std::vector<std::string>& mod_top_level,
                         const std::vector<std::string>& game_top_level, bool fold_case)
{
    // Only loose files: a mod may add a new ".dll" or ".esp" anywhere.
    if (mod_top_level.empty())
        return false;
    // Game names pass through the same path_key as the mod's, so with fold_case "Data" and "data"
    // meet; a single shared name means the mod matches something.
    std::unordered_set<std::string> game;
    for (const std::string& name : game_top_level)
        game.insert(path_key(name, fold_case));
    for (const std::string& name : mod_top_level)
        if (game.count(path_key(name, fold_case)) != 0)
            return false;
    return true;
}
