// Letter case on the Linux overlay: preparing the respelled layers (the rule
// book's merge of the plan, then each entry's tree of hard links and its
// list) for a pack of 100 mods of 100 files each, every one spelled
// otherwise than the game folder spells it, against a plain loop that makes
// the same folders and hard-links the same files into a fresh tree. Each run
// starts from nothing; rounds interleaved, medians printed; then the same
// layers kept from an unchanged last Play. Linux only.
//   respell_bench [RUNS]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "loader/linux/loader_respell.h"
#include "loader/loader_plan.h"
#include "modset/mod_set.h"

namespace fs = std::filesystem;

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The plain loop: each mod's folders made, its files hard-linked.
size_t plain_links(const std::vector<PlanEntry>& plan, const std::string& root)
{
    size_t linked = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::string tree = root + "/" + std::to_string(i);
        fs::create_directories(tree + "/Data/Textures");
        const std::string source_folder = plan[i].path + "/data/textures";
        for (const fs::directory_entry& folder : fs::directory_iterator(source_folder)) {
            const std::string target = tree + "/Data/Textures/" + folder.path().filename().string();
            ::mkdir(target.c_str(), 0755);
            for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
                linked += ::link(file.path().c_str(), (target + "/" + file.path().filename().string()).c_str()) == 0;
        }
    }
    return linked;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path root = fs::temp_directory_path() / ("tallowick-respell-bench-" + std::to_string(getpid()));
    const std::string game = (root / "game").string();
    const std::string stage = (root / "stage").string();
    fs::create_directories(game + "/Data/Textures");
    std::vector<PlanEntry> plan;
    for (int mod = 0; mod < 100; ++mod) {
        const std::string name = "mod-" + std::to_string(100 + mod);
        const std::string path = (root / "mods" / name).string();
        for (int folder = 0; folder < 4; ++folder) {
            const std::string files = path + "/data/textures/" + name + "-" + std::to_string(folder);
            fs::create_directories(files);
            for (int file = 0; file < 25; ++file)
                std::ofstream(files + "/File" + std::to_string(file) + ".DDS") << file;
        }
        plan.push_back({false, name, SetEntryKind::folder, path});
    }
    size_t lines = 0;
    const LoaderSay say = [&lines](const std::string&) { ++lines; };
    std::vector<double> respelled_ms, plain_ms, kept_ms;
    size_t respelled_layers = 0, linked = 0;
    for (int round = 0; round <= runs; ++round) {
        std::error_code ignored;
        fs::remove_all(stage, ignored);
        fs::remove_all(root / "plain", ignored);
        fs::create_directories(stage);
        LayerPlan layers = plan_layers(plan, stage, game);
        double start = now_ms();
        if (!respell_layers(plan, game, stage, layers, say)) {
            std::fprintf(stderr, "respell_bench: the respelled layers could not be made\n");
            return 1;
        }
        const double respelled = now_ms() - start;
        // The next Play of the unchanged pack keeps them.
        LayerPlan again = plan_layers(plan, stage, game);
        start = now_ms();
        respell_layers(plan, game, stage, again, say);
        const double kept = now_ms() - start;
        start = now_ms();
        linked = plain_links(plan, (root / "plain").string());
        const double plain = now_ms() - start;
        respelled_layers = 0;
        for (const std::string& layer : layers.layers)
            respelled_layers += layer.compare(0, stage.size(), stage) == 0;
        // The first round only warms the caches.
        if (round == 0)
            continue;
        respelled_ms.push_back(respelled);
        kept_ms.push_back(kept);
        plain_ms.push_back(plain);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const double respelled = median(respelled_ms), plain = median(plain_ms), kept = median(kept_ms);
    std::printf("letter case: respelled layers, 100 mods x 10,000 files (%zu respelled, %zu linked by the loop), "
                "ms %.1f, plain hard-link loop ms %.1f, ratio (target <= 2.0) %.2f\n",
                respelled_layers, linked, respelled, plain, plain > 0 ? respelled / plain : 0.0);
    std::printf("  kept from an unchanged last Play: ms %.1f, against the plain loop %.2f (medians of %d runs)\n", kept,
                plain > 0 ? kept / plain : 0.0, runs);
    return 0;
}
