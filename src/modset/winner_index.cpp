// The winner index: the overlay's merge, walked only where two entries meet.
//
// The walk goes down the merged tree one folder at a time. A folder that a
// single entry provides cannot hold a contested path, so it is never listed;
// a folder that several entries provide is listed in each of them and its
// names grouped. At a name that several entries provide the highest one wins;
// below a file (or a folder under a file) nothing of the lower entries shows,
// so the folders that go on merging are only those above the highest file.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modset/mod_set.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace fs = std::filesystem;

namespace {

// One entry's name in a folder of the merged tree.
struct Child {
    std::string key;       // the name, folded when comparing without case
    std::string name;      // as on disk
    size_t entry = 0;      // index into the plan
    bool folder = false;
    std::string path;      // for a folder: its path on disk
};

// A folder of the merged tree that several entries provide.
struct MergedFolder {
    std::string relative;                          // "" at the top, else "a/b/"
    std::vector<std::pair<size_t, std::string>> providers;  // (entry, path on disk), lowest first
};

struct Walk {
    bool fold_case = false;
    const std::atomic<bool>* cancelled = nullptr;
    WinnerIndex* index = nullptr;
    std::vector<MergedFolder> pending;

    bool stopped() const { return cancelled != nullptr && cancelled->load(std::memory_order_relaxed); }

    std::string key_of(const std::string& name) const
    {
        if (!fold_case)
            return name;
        std::string key = name;
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return key;
    }
};

struct Listing {
    const Walk* walk;
    size_t entry;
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
    Child child;
    child.name.assign(name, length);
    child.key = listing.walk->key_of(child.name);
    child.entry = listing.entry;
    child.folder = kind == ListedKind::folder ||
                   (kind == ListedKind::unknown && is_real_folder(*listing.folder, name, length));
    if (child.folder)
        child.path = *listing.folder + "/" + child.name;
    listing.children->push_back(std::move(child));
}

// Lists one provider's folder into `children`; a problem line when it cannot.
void list_provider(Walk& walk, size_t entry, const std::string& folder, std::vector<Child>& children)
{
    const size_t before = children.size();
    Listing listing{&walk, entry, &folder, &children};
    std::error_code code;
    FolderReadStage stage = FolderReadStage::opening;
    bool read = false;
    std::string reason;
    try {
        read = platform_read_folder(folder, list_into, &listing, code, stage);
        reason = code.message();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (!read) {
        // Nothing partial: the entry then provides nothing here.
        children.resize(before);
        walk.index->problems.push_back("The folder \"" + folder + "\" could not be read: " + reason);
    }
}

// Settles the names that several entries provide in one merged folder;
// `group` holds one name's children, lowest entry first.
void settle(Walk& walk, const std::string& relative, std::vector<Child*>& group)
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
    claim.path = relative + highest.name;
    claim.winner = highest.entry;
    MergedFolder below;
    below.relative = claim.path + "/";
    // Highest first: folders merge until the first file; it and everything
    // under it is hidden.
    bool hidden = false;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        const Child& child = **it;
        if (!hidden && child.folder) {
            below.providers.emplace_back(child.entry, child.path);
            continue;
        }
        hidden = true;
        if (child.entry != claim.winner)
            claim.losers.push_back(child.entry);
    }
    if (!claim.losers.empty()) {
        ++walk.index->wins[claim.winner];
        for (size_t loser : claim.losers)
            ++walk.index->losses[loser];
        walk.index->claims.push_back(std::move(claim));
    }
    if (below.providers.size() >= 2) {
        std::reverse(below.providers.begin(), below.providers.end());
        walk.pending.push_back(std::move(below));
    }
}

void merge_folder(Walk& walk, MergedFolder folder, std::vector<Child> children)
{
    for (const auto& provider : folder.providers)
        list_provider(walk, provider.first, provider.second, children);
    std::vector<Child*> sorted;
    sorted.reserve(children.size());
    for (Child& child : children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), [](const Child* a, const Child* b) {
        return a->key != b->key ? a->key < b->key : a->entry < b->entry;
    });
    std::vector<Child*> group;
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i + 1;
        while (end < sorted.size() && sorted[end]->key == sorted[i]->key)
            ++end;
        if (end - i >= 2) {
            group.assign(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                         sorted.begin() + static_cast<std::ptrdiff_t>(end));
            settle(walk, folder.relative, group);
        }
        i = end;
    }
}

}  // namespace

WinnerIndex build_winner_index(const std::vector<PlanEntry>& plan, bool fold_case,
                               const std::atomic<bool>* cancelled)
{
    WinnerIndex index;
    index.wins.assign(plan.size(), 0);
    index.losses.assign(plan.size(), 0);
    Walk walk;
    walk.fold_case = fold_case;
    walk.cancelled = cancelled;
    walk.index = &index;

    // The top of the game folder: the file entries' own names and the
    // contents of every folder entry.
    MergedFolder top;
    std::vector<Child> top_files;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].kind == SetEntryKind::folder) {
            top.providers.emplace_back(i, plan[i].path);
            continue;
        }
        Child child;
        child.name = plan[i].name;
        child.key = walk.key_of(child.name);
        child.entry = i;
        top_files.push_back(std::move(child));
    }
    // One entry alone contests nothing.
    if (plan.size() < 2)
        return index;
    merge_folder(walk, std::move(top), std::move(top_files));
    while (!walk.pending.empty() && !walk.stopped()) {
        MergedFolder folder = std::move(walk.pending.back());
        walk.pending.pop_back();
        merge_folder(walk, std::move(folder), {});
    }
    std::sort(index.claims.begin(), index.claims.end(),
              [](const PathClaim& a, const PathClaim& b) { return a.path < b.path; });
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
