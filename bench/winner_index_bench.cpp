// The winner index against a bare recursive listing of the same trees (every
// folder of every entry read once, nothing kept), rounds interleaved, medians
// printed as ratios. The trees:
//   - 500 folder mods of 200 files each, all at the same 200 paths in 10
//     folders (every folder is shared, so every folder is listed);
//   - 500 folder mods of 200 files each, each below a folder of its own
//     under shared Data/textures;
//   - one folder mod of 100,000 files (1,000 folders of 100);
//   - that mod twice (the global set and the pack hold the same tree), so
//     that all of it is shared;
// and the first again with letter case ignored, as on Windows.
//   winner_index_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "modset/mod_set.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every file of the trees is a hard link to one of a few (a file takes some
// 65,000 links): quick to make by the hundred thousand, and listed like any
// other file.
fs::path link_root;
size_t links = 0;

void write_file(const std::string& path)
{
    const fs::path source = link_root / ("file-" + std::to_string(links++ / 50000) + ".dds");
    if (!fs::exists(source))
        std::ofstream(source, std::ios::binary) << "x";
    fs::create_hard_link(source, path);
}

// The floor: every folder below `folder` read once, the entries counted.
size_t bare_listing(const std::string& folder)
{
    struct Walk {
        std::string folder;
        std::vector<std::string> below;
        size_t entries = 0;
    };
    Walk walk;
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        walk.folder = pending.back();
        pending.pop_back();
        walk.below.clear();
        std::error_code code;
        FolderReadStage stage;
        platform_read_folder(
            walk.folder,
            [](void* context, const char* name, size_t length, ListedKind kind) {
                Walk& into = *static_cast<Walk*>(context);
                ++into.entries;
                if (kind == ListedKind::folder)
                    into.below.push_back(into.folder + "/" + std::string(name, length));
            },
            &walk, code, stage);
        pending.insert(pending.end(), walk.below.begin(), walk.below.end());
    }
    return walk.entries;
}

struct Case {
    const char* label;
    std::vector<PlanEntry> plan;
    bool fold_case = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

PlanEntry folder_entry(const std::string& path, bool global)
{
    PlanEntry entry;
    entry.global = global;
    entry.name = fs::path(path).filename().string();
    entry.kind = SetEntryKind::folder;
    entry.path = path;
    return entry;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path root = fs::temp_directory_path() / ("tallowick-index-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
    link_root = root;

    std::fprintf(stderr, "winner index: making the trees in %s\n", root.string().c_str());
    Case same{"500 mods x 200 files, all at the same paths", {}};
    Case same_folded{"  the same, letter case ignored (Windows)", {}, true};
    Case own{"500 mods x 200 files, each in a folder of its own", {}};
    for (int mod = 0; mod < 500; ++mod) {
        const std::string name = "mod-" + std::to_string(1000 + mod);
        const std::string same_root = (root / "same" / name).string();
        const std::string own_root = (root / "own" / name).string();
        for (int folder = 0; folder < 10; ++folder) {
            const std::string same_folder = same_root + "/Data/part" + std::to_string(folder);
            const std::string own_folder =
                own_root + "/Data/textures/" + name + "/part" + std::to_string(folder);
            fs::create_directories(same_folder);
            fs::create_directories(own_folder);
            for (int file = 0; file < 20; ++file) {
                write_file(same_folder + "/file" + std::to_string(file) + ".dds");
                write_file(own_folder + "/file" + std::to_string(file) + ".dds");
            }
        }
        same.plan.push_back(folder_entry(same_root, false));
        own.plan.push_back(folder_entry(own_root, false));
    }
    const std::string big = (root / "big" / "huge-mod").string();
    for (int folder = 0; folder < 1000; ++folder) {
        const std::string path = big + "/Data/f" + std::to_string(folder);
        fs::create_directories(path);
        for (int file = 0; file < 100; ++file)
            write_file(path + "/file" + std::to_string(file) + ".dds");
    }
    fs::create_directories(root / "global");
    fs::create_directory_symlink(big, root / "global" / "huge-mod");
    same_folded.plan = same.plan;
    const Case alone{"1 mod x 100,000 files", {folder_entry(big, false)}};
    const Case twice{"the 100,000-file mod in both sets",
                     {folder_entry((root / "global" / "huge-mod").string(), true), folder_entry(big, false)}};

    std::printf("%-52s %10s %10s %8s %s\n", "winner index", "index ms", "listing ms", "ratio", "(target <= 2)");
    for (const Case* c : std::vector<const Case*>{&same, &same_folded, &own, &alone, &twice}) {
        std::vector<double> index_ms, listing_ms;
        size_t claims = 0, entries = 0;
        for (int run = 0; run <= runs; ++run) {
            double start = now_ms();
            const WinnerIndex index = build_winner_index(c->plan, c->fold_case);
            const double index_time = now_ms() - start;
            start = now_ms();
            size_t listed = 0;
            for (const PlanEntry& entry : c->plan)
                listed += bare_listing(entry.path);
            const double listing_time = now_ms() - start;
            // The first round only warms the caches.
            if (run == 0)
                continue;
            index_ms.push_back(index_time);
            listing_ms.push_back(listing_time);
            claims = index.claims.size();
            entries = listed;
        }
        const double index_median = median(index_ms);
        const double listing_median = median(listing_ms);
        std::printf("%-52s %10.1f %10.1f %8.2f (%zu claims, %zu entries listed bare)\n", c->label, index_median,
                    listing_median, listing_median > 0 ? index_median / listing_median : 0.0, claims, entries);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
