// The winner index: the overlay's merge, walked only where two entries meet.
//
// The walk goes down the merged tree one folder at a time, depth first in
// name order. A folder that a single entry provides cannot hold a contested
// path, so it is never listed; a folder that several entries provide is
// listed in each of them and its names grouped. At a name that several
// entries provide the highest one wins; below a file (or a folder under a
// file) nothing of the lower entries shows, so the folders that go on merging
// are only those above the highest file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "modset/mod_set.h"
#include "modset/path_key.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

// One entry's name in a folder of the merged tree.
struct Child {
    std::string name;         // as on disk
    uint32_t entry = 0;       // index into the plan
    uint32_t provider = 0;    // index into the merged folder's providers (folders only)
    bool folder = false;
};

// A folder of the merged tree that several entries provide.
struct MergedFolder {
    std::string relative;                                  // "" at the top, else "a/b/"
    std::string game;                                      // the game's same folder on disk, or ""
    std::vector<std::pair<size_t, std::string>> providers;  // (entry, path on disk), lowest first
};

struct Walk {
    bool fold_case = false;
    const std::atomic<bool>* cancelled = nullptr;
    WinnerIndex* index = nullptr;

    bool stopped() const { return cancelled != nullptr && cancelled->load(std::memory_order_relaxed); }

};

struct Listing {
    const Walk* walk;
    size_t entry;
    size_t provider;
    const std::string* folder;
    std::vector<Child>* children;
};

// Whether an entry the listing could not classify is a real folder (a link
// is never followed: the overlay shows a link inside a layer as a link).
bool is_real_folder(const std::string& folder, const char* name, size_t length)
{
    try {
        std::error_code code;
        const fs::file_status status =
            fs::symlink_status(native_path(folder + "/" + std::string(name, length)), code);
        return !code && fs::is_directory(status);
    } catch (const std::exception&) {
        return false;
    }
}

void list_into(void* context, const char* name, size_t length, ListedKind kind)
{
    const Listing& listing = *static_cast<const Listing*>(context);
    listing.children->emplace_back();
    Child& child = listing.children->back();
    child.name.assign(name, length);
    child.entry = static_cast<uint32_t>(listing.entry);
    child.provider = static_cast<uint32_t>(listing.provider);
    child.folder = kind == ListedKind::folder ||
                   (kind == ListedKind::unknown && is_real_folder(*listing.folder, name, length));
}

// Lists one provider's folder into `children`; a problem line when it cannot.
void list_provider(Walk& walk, const MergedFolder& folder, size_t provider, std::vector<Child>& children)
{
    const size_t before = children.size();
    const std::string& path = folder.providers[provider].second;
    Listing listing{&walk, folder.providers[provider].first, provider, &path, &children};
    std::error_code code;
    FolderReadStage stage = FolderReadStage::opening;
    bool read = false;
    std::string reason;
    try {
        read = platform_read_folder(path, list_into, &listing, code, stage);
        reason = code.message();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (!read) {
        // Nothing partial: the entry then provides nothing here.
        children.resize(before);
        walk.index->problems.push_back("The folder \"" + path + "\" could not be read: " + reason);
    }
}

void merge_folder(Walk& walk, const MergedFolder& folder, std::vector<Child> children);

// The names of the game's folder `folder` by their folded form: how the game
// spells each, and whether it is a folder. Empty when it cannot be read (the
// game only lends its spelling).
using GameNames = std::unordered_map<std::string, std::pair<std::string, bool>>;
GameNames game_names_in(const std::string& folder)
{
    GameNames names;
    try {
        list_folder(folder, [&names](const char* name, size_t length, bool is_folder) {
            const std::string spelled(name, length);
            names.emplace(fold_letter_case(spelled), std::make_pair(spelled, is_folder));
        });
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

// Settles one name (`key`, as compared) that several entries provide in
// `folder`; `group` holds its children, lowest entry first; `game` the game's
// names there, when it lends its spelling. Goes on into the folders that
// merge.
void settle(Walk& walk, const MergedFolder& folder, const std::string& key, const GameNames* game,
            std::vector<const Child*>& group)
{
    // An entry that provides a name twice (two spellings that fold alike)
    // counts once, with its first.
    group.erase(std::unique(group.begin(), group.end(),
                            [](const Child* a, const Child* b) { return a->entry == b->entry; }),
                group.end());
    if (group.size() < 2)
        return;
    const Child& highest = *group.back();
    PathClaim claim;
    claim.winner = highest.entry;
    MergedFolder below;
    const auto in_game = game == nullptr ? GameNames::const_iterator() : game->find(key);
    if (game != nullptr && in_game != game->end()) {
        // The game's own spelling of a name it has too.
        claim.path = folder.relative + in_game->second.first;
        if (in_game->second.second)
            below.game = folder.game + "/" + in_game->second.first;
    } else {
        claim.path = folder.relative + highest.name;
    }
    // Highest first: folders merge until the first file; it and everything
    // under it is hidden.
    bool hidden = false;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        const Child& child = **it;
        if (!hidden && child.folder) {
            below.providers.emplace_back(child.entry, folder.providers[child.provider].second + "/" + child.name);
            continue;
        }
        hidden = true;
        if (child.entry != claim.winner)
            claim.losers.push_back(child.entry);
    }
    below.relative = claim.path + "/";
    if (!claim.losers.empty()) {
        ++walk.index->wins[claim.winner];
        for (size_t loser : claim.losers)
            ++walk.index->losses[loser];
        walk.index->claims.push_back(std::move(claim));
    }
    // A folder only one entry provides holds nothing contested.
    if (below.providers.size() >= 2 && !walk.stopped()) {
        std::reverse(below.providers.begin(), below.providers.end());
        merge_folder(walk, below, {});
    }
}

// Lists `folder` in each of its providers (after `children`, the names
// already known there) and settles every name two of them share, in name
// order, so the claims come in tree order.
void merge_folder(Walk& walk, const MergedFolder& folder, std::vector<Child> children)
{
    for (size_t provider = 0; provider < folder.providers.size(); ++provider) {
        list_provider(walk, folder, provider, children);
        // Providers of one folder tend to hold as many names as the first.
        if (provider == 0 && children.capacity() < children.size() * folder.providers.size())
            children.reserve(children.size() * folder.providers.size());
    }
    // The names compared: as they are, or folded (Windows).
    std::vector<std::string> folded_names;
    if (walk.fold_case) {
        folded_names.reserve(children.size());
        for (const Child& child : children)
            folded_names.push_back(fold_letter_case(child.name));
    }
    const auto key = [&](const Child* child) -> const std::string& {
        return walk.fold_case ? folded_names[static_cast<size_t>(child - children.data())] : child->name;
    };
    std::vector<const Child*> sorted;
    sorted.reserve(children.size());
    for (const Child& child : children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), [&key](const Child* a, const Child* b) {
        const int order = key(a).compare(key(b));
        return order != 0 ? order < 0 : a->entry < b->entry;
    });
    // Only where letter case is ignored can the game's spelling differ.
    GameNames game_names;
    const bool game_spelling = walk.fold_case && !folder.game.empty();
    if (game_spelling)
        game_names = game_names_in(folder.game);
    std::vector<const Child*> group;
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i + 1;
        while (end < sorted.size() && key(sorted[end]) == key(sorted[i]))
            ++end;
        if (end - i >= 2) {
            group.assign(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                         sorted.begin() + static_cast<std::ptrdiff_t>(end));
            settle(walk, folder, key(sorted[i]), game_spelling ? &game_names : nullptr, group);
        }
        i = end;
    }
}

}  // namespace

WinnerIndex build_winner_index(const std::vector<PlanEntry>& plan, bool fold_case,
                               const std::atomic<bool>* cancelled)
{
    return build_winner_index_for_game(plan, std::string(), fold_case, cancelled);
}

WinnerIndex build_winner_index_for_game(const std::vector<PlanEntry>& plan, const std::string& game_folder,
                                        bool fold_case, const std::atomic<bool>* cancelled)
{
    WinnerIndex index;
    index.wins.assign(plan.size(), 0);
    index.losses.assign(plan.size(), 0);
    Walk walk;
    walk.fold_case = fold_case;
    walk.cancelled = cancelled;
    walk.index = &index;

    // One entry alone contests nothing.
    if (plan.size() < 2)
        return index;
    // The top of the game folder: the file entries' own names and the
    // contents of every folder entry.
    MergedFolder top;
    top.game = game_folder;
    std::vector<Child> top_files;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].kind == SetEntryKind::folder) {
            top.providers.emplace_back(i, plan[i].path);
            continue;
        }
        Child child;
        child.name = plan[i].name;
        child.entry = static_cast<uint32_t>(i);
        top_files.push_back(std::move(child));
    }
    merge_folder(walk, top, std::move(top_files));
    return index;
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
