// The merged tree of a plan (play_tree.h), walked one folder at a time,
// depth first in name order; the winner index is its claims.
//
// A folder that a single entry provides cannot hold a contested path, so the
// winner index never lists it; a full walk (the loaders) does. At a name that
// several entries provide the highest one wins; below a file (or a folder
// under a file) nothing of the lower entries shows, so the folders that go on
// merging are only those above the highest file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "modset/mod_set.h"
#include "modset/path_key.h"
#include "modset/play_tree.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

// One entry's name in a folder of the merged tree.
struct Child {
    std::string name;         // as on disk
    uint32_t entry = 0;       // index into the plan
    uint32_t provider = 0;    // index into the merged folder's providers
    bool folder = false;
    bool link = false;
    bool top_file = false;    // a file entry itself (its source is the entry's path)
    FileFacts facts;
};

// A folder of the merged tree.
struct MergedFolder {
    std::string relative;                                  // "" at the top, else "a/b/" as decided
    std::string game;                                      // the game's same folder on disk, or ""
    std::vector<std::pair<size_t, std::string>> providers;  // (entry, path on disk), lowest first
};

struct Walk {
    const std::vector<PlanEntry>* plan = nullptr;
    PlayTreeOptions options;
    PlayTree* tree = nullptr;

    bool stopped() const
    {
        return options.cancelled != nullptr && options.cancelled->load(std::memory_order_relaxed);
    }
    std::string key(const std::string& name) const { return options.fold_case ? fold_letter_case(name) : name; }
    // An extra folder's "@NAME" at the top of a folder entry: laid elsewhere.
    bool left_out_at_top(const std::string& name) const
    {
        for (const std::string& left_out : options.left_out_at_top)
            if (fold_letter_case(name) == fold_letter_case(left_out))
                return true;
        return false;
    }
};

// Whether an entry the listing could not classify is a real folder or a
// link (a link is never followed: the overlay shows a link inside a layer as
// a link).
void classify(const std::string& folder, const std::string& name, bool& is_folder, bool& is_link)
{
    try {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(native_path(folder + "/" + name), code);
        is_folder = !code && fs::is_directory(status);
        is_link = !code && fs::is_symlink(status);
    } catch (const std::exception&) {
        is_folder = is_link = false;
    }
}

struct DiskListing {
    const std::string* folder;
    std::vector<ListedName>* names;
};

void list_into(void* context, const char* name, size_t length, ListedKind kind)
{
    const DiskListing& listing = *static_cast<const DiskListing*>(context);
    listing.names->emplace_back();
    ListedName& listed = listing.names->back();
    listed.name.assign(name, length);
    listed.folder = kind == ListedKind::folder;
    listed.link = kind == ListedKind::link;
    if (kind == ListedKind::unknown)
        classify(*listing.folder, listed.name, listed.folder, listed.link);
}

bool list_disk(const std::string& folder, std::vector<ListedName>& names, std::string& error)
{
    DiskListing listing{&folder, &names};
    std::error_code code;
    FolderReadStage stage = FolderReadStage::opening;
    try {
        if (platform_read_folder(folder, list_into, &listing, code, stage))
            return true;
        error = code.message();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    return false;
}

// Lists one provider's folder into `children`; a problem line when it cannot.
void list_provider(Walk& walk, const MergedFolder& folder, size_t provider, std::vector<Child>& children)
{
    const std::string& path = folder.providers[provider].second;
    std::vector<ListedName> names;
    std::string error;
    const bool read = walk.options.lister ? walk.options.lister(path, names, error) : list_disk(path, names, error);
    if (!read) {
        // Nothing partial: the entry then provides nothing here.
        walk.tree->index.problems.push_back("The folder \"" + path_for_line(path) + "\" could not be read: " + error);
        ++walk.tree->unreadable;
        return;
    }
    for (ListedName& listed : names) {
        if (folder.relative.empty() && walk.left_out_at_top(listed.name))
            continue;
        if (listed.link && !listed.folder && !walk.options.links_show) {
            // A link, a pipe or a device: a pipe would never end being copied.
            walk.tree->skipped.push_back("skipped: \"" + path + "/" + listed.name + "\" is not a plain file");
            continue;
        }
        children.emplace_back();
        Child& child = children.back();
        child.name = std::move(listed.name);
        child.entry = static_cast<uint32_t>(folder.providers[provider].first);
        child.provider = static_cast<uint32_t>(provider);
        child.folder = listed.folder;
        child.link = listed.link && !listed.folder;
        child.facts = listed.facts;
    }
}

void merge_folder(Walk& walk, const MergedFolder& folder, std::vector<Child> children);

// The names of the game's folder `folder` by their key: how the game spells
// each, and whether it is a folder. Empty when it cannot be read (the game
// only lends its spelling).
using GameNames = std::unordered_map<std::string, std::pair<std::string, bool>>;
GameNames game_names_in(const Walk& walk, const std::string& folder)
{
    GameNames names;
    try {
        list_folder(folder, [&](const char* name, size_t length, bool is_folder) {
            const std::string spelled(name, length);
            names.emplace(walk.key(spelled), std::make_pair(spelled, is_folder));
        });
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

std::string source_of(const Walk& walk, const MergedFolder& folder, const Child& child)
{
    if (child.top_file)
        return (*walk.plan)[child.entry].path;
    return folder.providers[child.provider].second + "/" + child.name;
}

// Settles one name (`key`, as compared) in `folder`; `group` holds the
// children that provide it, lowest first (by entry, then byte order); `game`
// the game's names there. Goes on into the folders that merge.
void settle(Walk& walk, const MergedFolder& folder, const std::string& key, const GameNames* game,
            const std::vector<const Child*>& group)
{
    PlayTree& tree = *walk.tree;
    const Child& highest = *group.back();
    // As the game spells it, else as the lowest entry does.
    std::string spelled = group.front()->name;
    MergedFolder below;
    const auto in_game = game == nullptr ? GameNames::const_iterator() : game->find(key);
    if (game != nullptr && in_game != game->end()) {
        spelled = in_game->second.first;
        if (in_game->second.second)
            below.game = folder.game + "/" + in_game->second.first;
    }
    const std::string path = folder.relative + spelled;
    PathClaim claim;
    claim.path = path;
    claim.winner = highest.entry;
    // Highest first: folders merge until the first file; it and everything
    // under it is hidden.
    bool hidden = false;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        const Child& child = **it;
        if (walk.options.full && child.name != spelled)
            tree.entries[child.entry].respelled = true;
        if (!hidden && child.folder) {
            below.providers.emplace_back(child.entry, source_of(walk, folder, child));
            continue;
        }
        if (!hidden && &child == &highest && walk.options.full) {
            // The highest is a file: the game sees it.
            PlayFile file;
            file.path = path;
            file.source = source_of(walk, folder, child);
            file.entry = child.entry;
            file.link = child.link;
            file.facts = child.facts;
            tree.entries[child.entry].files.emplace_back(file.source, path);
            tree.files.push_back(std::move(file));
        }
        hidden = true;
        if (&child == &highest)
            continue;
        if (child.entry != claim.winner) {
            if (std::find(claim.losers.begin(), claim.losers.end(), child.entry) == claim.losers.end())
                claim.losers.push_back(child.entry);
            continue;
        }
        // Two names of one entry that meet: the later in byte order wins.
        tree.index.problems.push_back("\"" + path_for_line(source_of(walk, folder, highest)) + "\" and \"" +
                                      path_for_line(source_of(walk, folder, child)) +
                                      "\" name one path where letter case is ignored; the first is used");
        if (walk.options.full)
            tree.entries[child.entry].respelled = true;
    }
    // Two folders of one entry under names that meet merge as one.
    for (size_t i = 1; i < below.providers.size(); ++i)
        if (below.providers[i].first == below.providers[i - 1].first && walk.options.full)
            tree.entries[below.providers[i].first].respelled = true;
    if (!claim.losers.empty()) {
        ++tree.index.wins[claim.winner];
        for (size_t loser : claim.losers)
            ++tree.index.losses[loser];
        tree.index.claims.push_back(std::move(claim));
    }
    below.relative = path + "/";
    std::reverse(below.providers.begin(), below.providers.end());
    if (walk.options.full) {
        size_t last_entry = SIZE_MAX;
        for (const auto& provider : below.providers)
            if (provider.first != last_entry)
                tree.entries[last_entry = provider.first].folders.push_back(path);
    }
    // A folder that only one entry provides, under one spelling, holds
    // nothing contested (under two, its names may meet).
    if ((walk.options.full ? !below.providers.empty() : below.providers.size() >= 2) && !walk.stopped())
        merge_folder(walk, below, {});
}

// Lists `folder` in each of its providers (after `children`, the names
// already known there) and settles every name in name order, so that the
// claims come in tree order; without a full walk only the names two entries
// share.
void merge_folder(Walk& walk, const MergedFolder& folder, std::vector<Child> children)
{
    for (size_t provider = 0; provider < folder.providers.size(); ++provider) {
        list_provider(walk, folder, provider, children);
        // Providers of one folder tend to hold as many names as the first.
        if (provider == 0 && children.capacity() < children.size() * folder.providers.size())
            children.reserve(children.size() * folder.providers.size());
    }
    std::vector<std::string> keys;
    if (walk.options.fold_case) {
        keys.reserve(children.size());
        for (const Child& child : children)
            keys.push_back(fold_letter_case(child.name));
    }
    const auto key = [&](const Child* child) -> const std::string& {
        return walk.options.fold_case ? keys[static_cast<size_t>(child - children.data())] : child->name;
    };
    std::vector<const Child*> sorted;
    sorted.reserve(children.size());
    for (const Child& child : children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), [&key](const Child* a, const Child* b) {
        const int order = key(a).compare(key(b));
        if (order != 0)
            return order < 0;
        return a->entry != b->entry ? a->entry < b->entry : a->name < b->name;
    });
    // Only where letter case is ignored can the game's spelling differ.
    GameNames game_names;
    const bool game_spelling = walk.options.fold_case && !folder.game.empty();
    if (game_spelling)
        game_names = game_names_in(walk, folder.game);
    std::vector<const Child*> group;
    for (size_t i = 0; i < sorted.size() && !walk.stopped();) {
        size_t end = i + 1;
        while (end < sorted.size() && key(sorted[end]) == key(sorted[i]))
            ++end;
        // The winner index needs only the names provided twice.
        if (walk.options.full || end - i >= 2) {
            group.assign(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                         sorted.begin() + static_cast<std::ptrdiff_t>(end));
            settle(walk, folder, key(sorted[i]), game_spelling ? &game_names : nullptr, group);
        }
        i = end;
    }
}

}  // namespace

PlayTree build_play_tree(const std::vector<PlanEntry>& plan, const PlayTreeOptions& options)
{
    PlayTree tree;
    tree.index.wins.assign(plan.size(), 0);
    tree.index.losses.assign(plan.size(), 0);
    if (options.full)
        tree.entries.resize(plan.size());
    Walk walk;
    walk.plan = &plan;
    walk.options = options;
    walk.tree = &tree;

    // One entry alone contests nothing (but its own names may meet).
    if (plan.size() < 2 && !options.full && !options.fold_case)
        return tree;
    // The top of the game folder: the file entries' own names and the
    // contents of every folder entry.
    MergedFolder top;
    top.game = options.game_folder;
    std::vector<Child> top_files;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].kind == SetEntryKind::folder) {
            top.providers.emplace_back(i, plan[i].path);
            continue;
        }
        Child child;
        child.name = plan[i].name;
        child.entry = static_cast<uint32_t>(i);
        child.top_file = true;
        top_files.push_back(std::move(child));
    }
    merge_folder(walk, top, std::move(top_files));
    return tree;
}

bool links_show_on_this_system()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

WinnerIndex build_winner_index(const std::vector<PlanEntry>& plan, bool fold_case,
                               const std::atomic<bool>* cancelled)
{
    return build_winner_index_for_game(plan, std::string(), fold_case, cancelled);
}

WinnerIndex build_winner_index_for_game(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                                        bool fold_case, const std::atomic<bool>* cancelled)
{
    PlayTreeOptions options;
    options.fold_case = fold_case;
    options.game_folder = game_folder;
    options.links_show = links_show_on_this_system();
    options.cancelled = cancelled;
    return std::move(build_play_tree(plan, options).index);
}

std::vector<const PathClaim*> claims_won_by(const WinnerIndex& index, size_t entry)
{
    std::vector<const PathClaim*> won;
    for (const PathClaim& claim : index.claims)
        if (claim.winner == entry)
            won.push_back(&claim);
    return won;
}

std::vector<const PathClaim*> claims_lost_by(const WinnerIndex& index, size_t entry)
{
    std::vector<const PathClaim*> lost;
    for (const PathClaim& claim : index.claims)
        if (std::find(claim.losers.begin(), claim.losers.end(), entry) != claim.losers.end())
            lost.push_back(&claim);
    return lost;
}

namespace {

// The game folder's listings, each read once however many entries meet it:
// by relative path ("" the top, else "a/b/"), each name by its key, with how
// the game spells it and whether it is a real folder.
struct GameListing {
    std::unordered_map<std::string, std::pair<std::string, bool>> names;
};

struct ReplacedCount {
    std::string game_folder;
    bool fold_case = false;
    bool links_show = true;
    const std::atomic<bool>* cancelled = nullptr;
    std::vector<std::string> left_out_at_top;  // folded: laid over another folder
    std::unordered_map<std::string, GameListing> listings;

    bool stopped() const { return cancelled != nullptr && cancelled->load(std::memory_order_relaxed); }
    std::string key(const std::string& name) const { return fold_case ? fold_letter_case(name) : name; }

    const GameListing& game_listing(const std::string& relative)
    {
        const auto found = listings.find(relative);
        if (found != listings.end())
            return found->second;
        GameListing& listing = listings[relative];
        std::vector<ListedName> names;
        std::string error;
        // A game folder that cannot be read has nothing replaced in it.
        if (list_disk(game_folder + "/" + relative, names, error))
            for (ListedName& listed : names)
                listing.names.emplace(key(listed.name), std::make_pair(listed.name, listed.folder));
        return listing;
    }

    // The game's files in its folder `relative` and all below it.
    size_t files_below(const std::string& relative)
    {
        size_t files = 0;
        for (const auto& name : game_listing(relative).names) {
            if (stopped())
                break;
            files += name.second.second ? files_below(relative + name.second.first + "/") : 1;
        }
        return files;
    }

    // What an entry's names of one key hide of the game's name of that key
    // in its folder `relative`: `folders` are the entry's folders of that
    // key (they merge), `file` whether it has a file (or link) of it too.
    size_t hidden_by(const std::string& relative, const std::string& name_key, const std::vector<std::string>& folders,
                     bool file)
    {
        const GameListing& listing = game_listing(relative);
        const auto in_game = listing.names.find(name_key);
        if (in_game == listing.names.end())
            return 0;
        if (!in_game->second.second)
            return 1;  // a file of the game (or a link), under the entry's file or folder
        const std::string below = relative + in_game->second.first + "/";
        if (file)
            return files_below(below);  // the entry's file hides the game's folder and all in it
        return in_folders(folders, below);
    }

    // What the entry's folders `sources` (one, or several whose names meet
    // with letter case ignored, which merge) hide of the game's folder
    // `relative`.
    size_t in_folders(const std::vector<std::string>& sources, const std::string& relative)
    {
        // By key: the entry's folders of it, and whether a file has it too.
        std::unordered_map<std::string, std::pair<std::vector<std::string>, bool>> names;
        std::vector<std::string> order;
        for (const std::string& source : sources) {
            std::vector<ListedName> listed;
            std::string error;
            if (stopped() || !list_disk(source, listed, error))
                continue;  // the winner index says which folder could not be read
            for (const ListedName& name : listed) {
                if (name.link && !name.folder && !links_show)
                    continue;  // left out of the lay-in
                if (relative.empty() && !left_out_at_top.empty() &&
                    std::find(left_out_at_top.begin(), left_out_at_top.end(), fold_letter_case(name.name)) !=
                        left_out_at_top.end())
                    continue;  // an extra folder's "@NAME": counted over that folder
                const std::string name_key = key(name.name);
                auto& group = names[name_key];
                if (group.first.empty() && !group.second)
                    order.push_back(name_key);
                if (name.folder)
                    group.first.push_back(source + "/" + name.name);
                else
                    group.second = true;
            }
        }
        size_t hidden = 0;
        for (const std::string& name_key : order) {
            const auto& group = names[name_key];
            hidden += hidden_by(relative, name_key, group.first, group.second);
        }
        return hidden;
    }
};

}  // namespace

std::vector<size_t> count_game_files_replaced(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                                              bool fold_case, const std::atomic<bool>* cancelled,
                                              const std::vector<std::string>& left_out_at_top)
{
    std::vector<size_t> replaced(plan.size(), 0);
    if (game_folder.empty())
        return replaced;
    ReplacedCount count;
    count.game_folder = game_folder;
    count.fold_case = fold_case;
    count.links_show = links_show_on_this_system();
    count.cancelled = cancelled;
    for (const std::string& name : left_out_at_top)
        count.left_out_at_top.push_back(fold_letter_case(name));
    for (size_t i = 0; i < plan.size() && !count.stopped(); ++i) {
        const PlanEntry& entry = plan[i];
        if (entry.kind == SetEntryKind::file)
            replaced[i] = count.hidden_by("", count.key(entry.name), {}, true);
        else
            replaced[i] = count.in_folders({entry.path}, "");
    }
    return replaced;
}
