// The Windows loader's file work against plain loops over the same files,
// under Wine (scripts/bench.sh): laying in and putting back 10,000 files from
// 100 mods, against hard-linking them into the game folder and deleting them
// again; and the same with the copy path forced (a game on another drive
// than the data directory), against copying them and deleting them. Each
// figure is the median of several runs, the four kinds taken in turn, and
// is printed as a ratio to its floor from the same run.
//   deploy_bench [RUNS]
// The data directory is the real one (scripts/bench.sh points Wine's
// application-data folder at a temporary one); the game folder is made
// beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/windows/deploy.h"
#include "loader/windows/deploy_files.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int mod_count = 100;
constexpr int files_per_mod = 100;
const std::string game = "Bench";
const std::string pack = "Pack";

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "deploy_bench: %s\n", why.c_str());
    std::exit(1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The mods' files, relative to a mod's folder (the same in each mod: the
// later mod wins each path, so every mod lays in files of its own names).
std::string relative_file(int mod, int file)
{
    char name[64];
    std::snprintf(name, sizeof name, "Data/m%03d/f%03d.dat", mod, file);
    return name;
}

void make_mods(const std::string& pack_folder)
{
    const std::string block(4096, 'x');
    for (int mod = 0; mod < mod_count; ++mod) {
        char mod_name[16];
        std::snprintf(mod_name, sizeof mod_name, "mod%03d", mod);
        for (int file = 0; file < files_per_mod; ++file) {
            const fs::path path = fs::u8path(pack_folder + "/" + mod_name + "/" + relative_file(mod, file));
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << block;
        }
    }
}

// The floor: the same files linked (or copied) into the game folder, their
// folders made, then all of it deleted, in a plain loop of the same system
// calls the engine makes (CreateHardLinkW or CopyFileW, then DeleteFileW).
double plain_loop(const std::string& pack_folder, const std::string& game_folder, bool copy)
{
    const auto start = std::chrono::steady_clock::now();
    for (int mod = 0; mod < mod_count; ++mod) {
        char mod_name[16];
        std::snprintf(mod_name, sizeof mod_name, "mod%03d", mod);
        fs::create_directories(fs::u8path(game_folder + "/" + relative_file(mod, 0)).parent_path());
        for (int file = 0; file < files_per_mod; ++file) {
            const std::string source = pack_folder + "/" + mod_name + "/" + relative_file(mod, file);
            const std::string target = game_folder + "/" + relative_file(mod, file);
            std::string error;
            if (!(copy ? deploy_copy_new(source, target, false, error) : deploy_hard_link(source, target, error)))
                fail(error);
        }
    }
    for (int mod = 0; mod < mod_count; ++mod) {
        for (int file = 0; file < files_per_mod; ++file) {
            std::string error;
            if (!deploy_remove_file(game_folder + "/" + relative_file(mod, file), error))
                fail(error);
        }
        fs::remove(fs::u8path(game_folder + "/" + relative_file(mod, 0)).parent_path());
    }
    fs::remove(fs::u8path(game_folder + "/Data"));
    return seconds_since(start);
}

// Laying in and putting back through the engine: the whole time, and the
// lay-in's part of it in `lay_in`.
double deploy_run(const std::vector<PlanEntry>& plan, const std::string& game_folder, bool copy,
                  std::vector<double>& lay_in)
{
    DeployOptions options;
    options.force_copy = copy;
    std::string said;
    const DeploySay say = [&said](const std::string& line) { said += line + "\n"; };
    const auto start = std::chrono::steady_clock::now();
    if (deploy_lay_in({game, pack, game_folder}, plan, options, say) != 0)
        fail("the engine failed:\n" + said);
    lay_in.push_back(seconds_since(start));
    if (deploy_put_back({game, pack, game_folder}, options, say) != 0)
        fail("the engine failed:\n" + said);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string data = data_directory();
    if (data.empty()) {
        std::fprintf(stderr, "deploy_bench: no data directory\n");
        return 1;
    }
    const std::string pack_folder = mod_set_folder_slashed(game, pack);
    fs::create_directories(fs::u8path(mod_set_folder_slashed(game, global_folder_name)));
    make_mods(pack_folder);
    const std::string game_folder = data + "../../bench-game";
    fs::create_directories(fs::u8path(game_folder));
    std::ofstream(fs::u8path(game_folder + "/game.exe"), std::ios::binary) << "a game";
    const std::string game_path = fs::canonical(fs::u8path(game_folder)).u8string();
    // The game file names the folder: the engine lays into no other.
    std::ofstream(fs::u8path(game_file_path(game)), std::ios::binary)
        << "[game]\nPath = " << game_path << "/game.exe\nCWD = " << game_path << "\n";
    const std::vector<PlanEntry> plan = read_deploy_plan(game, pack, [](const std::string&) {});

    std::vector<double> link_floor, link_deploy, copy_floor, copy_deploy, link_lay_in, copy_lay_in;
    for (int run = 0; run < runs; ++run) {
        link_floor.push_back(plain_loop(pack_folder, game_path, false));
        link_deploy.push_back(deploy_run(plan, game_path, false, link_lay_in));
        copy_floor.push_back(plain_loop(pack_folder, game_path, true));
        copy_deploy.push_back(deploy_run(plan, game_path, true, copy_lay_in));
    }
    const int files = mod_count * files_per_mod;
    std::printf("lay in + put back, %d files from %d mods, linked: %.3f s vs. hard link + delete loop %.3f s: "
                "%.2f x (target <= 2 x; lay in %.3f s)\n",
                files, mod_count, median(link_deploy), median(link_floor), median(link_deploy) / median(link_floor),
                median(link_lay_in));
    std::printf("lay in + put back, %d files from %d mods, copies forced: %.3f s vs. copy + delete loop %.3f s: "
                "%.2f x (target <= 1.5 x; lay in %.3f s)\n",
                files, mod_count, median(copy_deploy), median(copy_floor), median(copy_deploy) / median(copy_floor),
                median(copy_lay_in));
    return 0;
}
