// The Windows loader's file work against plain loops over the same files,
// under Wine (scripts/bench.sh): laying in and putting back 10,000 files from
// 100 mods, against hard-linking them into the game folder and deleting them
// again; and the same with the copy path forced (a game on another drive
// than the data directory), against copying them and deleting them. Each
// figure is the median of several runs, the four kinds taken in turn, and
// is printed as a ratio to its floor from the same run. Then a game whose
// mods go to two folders (half of each mod's files through its "@Second"
// folder) against the same loop over the same files; and a folder kept per
// pack, swapped for the pack's copy and back around a Play, with 10,000
// files in it against 10 (the swap renames, whatever the folder holds).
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

// The second folder's share of each mod in the game of two folders: its
// later half of files, below the mod's "@Second" folder.
constexpr int first_folder_files = files_per_mod / 2;

// The game of two folders: where file `file` of a mod lies in the mod, and
// the folder (0 the mods folder, 1 the second) it goes to.
std::string two_folder_file(int mod, int file, int& folder)
{
    folder = file < first_folder_files ? 0 : 1;
    return (folder == 0 ? "" : "@Second/") + relative_file(mod, file);
}

void make_two_folder_mods(const std::string& pack_folder)
{
    const std::string block(4096, 'x');
    for (int mod = 0; mod < mod_count; ++mod) {
        char mod_name[16];
        std::snprintf(mod_name, sizeof mod_name, "mod%03d", mod);
        for (int file = 0; file < files_per_mod; ++file) {
            int folder = 0;
            const fs::path path = fs::u8path(pack_folder + "/" + mod_name + "/" + two_folder_file(mod, file, folder));
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << block;
        }
    }
}

// The floor: the same files linked (or copied) into the game's folders
// (`folders`: one, or the two of the game of two folders), their folders
// made, then all of it deleted, in a plain loop of the same system calls
// the engine makes (CreateHardLinkW or CopyFileW, then DeleteFileW).
double plain_loop(const std::string& pack_folder, const std::vector<std::string>& folders, bool copy)
{
    const auto start = std::chrono::steady_clock::now();
    const auto file_of = [&folders](int mod, int file, int& folder) {
        folder = 0;
        return folders.size() == 1 ? relative_file(mod, file) : two_folder_file(mod, file, folder);
    };
    for (int mod = 0; mod < mod_count; ++mod) {
        char mod_name[16];
        std::snprintf(mod_name, sizeof mod_name, "mod%03d", mod);
        for (const std::string& folder : folders)
            fs::create_directories(fs::u8path(folder + "/" + relative_file(mod, 0)).parent_path());
        for (int file = 0; file < files_per_mod; ++file) {
            int folder = 0;
            const std::string source = pack_folder + "/" + mod_name + "/" + file_of(mod, file, folder);
            const std::string target = folders[folder] + "/" + relative_file(mod, file);
            std::string error;
            if (!(copy ? deploy_copy_new(source, target, false, error) : deploy_hard_link(source, target, error)))
                fail(error);
        }
    }
    for (int mod = 0; mod < mod_count; ++mod) {
        for (int file = 0; file < files_per_mod; ++file) {
            int folder = 0;
            file_of(mod, file, folder);
            std::string error;
            if (!deploy_remove_file(folders[folder] + "/" + relative_file(mod, file), error))
                fail(error);
        }
        for (const std::string& folder : folders)
            fs::remove(fs::u8path(folder + "/" + relative_file(mod, 0)).parent_path());
    }
    for (const std::string& folder : folders)
        fs::remove(fs::u8path(folder + "/Data"));
    return seconds_since(start);
}

// A folder made beside the data directory, resolved.
std::string bench_folder(const std::string& data, const std::string& name)
{
    const std::string folder = data + "../../" + name;
    fs::create_directories(fs::u8path(folder));
    return fs::canonical(fs::u8path(folder)).u8string();
}

void write_game_file(const std::string& name, const std::string& text)
{
    fs::create_directories(fs::u8path(game_file_path(name)).parent_path());
    std::ofstream(fs::u8path(game_file_path(name)), std::ios::binary) << text;
}

// Laying in and putting back through the engine: the whole time, and the
// lay-in's part of it in `lay_in`.
double deploy_run(const std::vector<PlanEntry>& plan, const std::string& game_folder, bool copy,
                  std::vector<double>& lay_in, const std::string& game_name = game)
{
    DeployOptions options;
    options.force_copy = copy;
    std::string said;
    const DeploySay say = [&said](const std::string& line) { said += line + "\n"; };
    const auto start = std::chrono::steady_clock::now();
    if (deploy_lay_in({game_name, pack, game_folder}, plan, options, say) != 0)
        fail("the engine failed:\n" + said);
    lay_in.push_back(seconds_since(start));
    if (deploy_put_back({game_name, pack, game_folder}, options, say) != 0)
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
    const std::string game_path = bench_folder(data, "bench-game");
    std::ofstream(fs::u8path(game_path + "/game.exe"), std::ios::binary) << "a game";
    // The game file names the folder: the engine lays into no other.
    write_game_file(game, "[game]\nPath = " + game_path + "/game.exe\nCWD = " + game_path + "\n");
    const std::vector<PlanEntry> plan = read_deploy_plan(game, pack, [](const std::string&) {});

    // The game of two folders: its mods folder and the folder "Second".
    const std::string two_folders = "BenchFolders";
    const std::string two_pack_folder = mod_set_folder_slashed(two_folders, pack);
    fs::create_directories(fs::u8path(mod_set_folder_slashed(two_folders, global_folder_name)));
    make_two_folder_mods(two_pack_folder);
    const std::string first = bench_folder(data, "bench-first");
    const std::string second = bench_folder(data, "bench-second");
    write_game_file(two_folders, "[game]\nPath = " + first + "/game.exe\nCWD = " + first + "\n[folders]\nMods = " +
                                     first + "\nSecond = " + second + "\n");
    const std::vector<PlanEntry> two_plan = read_deploy_plan(two_folders, pack, [](const std::string&) {});

    // The games whose "Settings" is kept per pack, holding 10 files and
    // 10,000; their mods folder holds only the game.
    const std::vector<int> settings_sizes = {10, mod_count * files_per_mod};
    std::vector<std::string> swap_games;
    for (const int size : settings_sizes) {
        const std::string name = "BenchSwap" + std::to_string(size);
        swap_games.push_back(name);
        fs::create_directories(fs::u8path(mod_set_folder_slashed(name, pack)));
        fs::create_directories(fs::u8path(mod_set_folder_slashed(name, global_folder_name)));
        const std::string root = bench_folder(data, "bench-" + name);
        const std::string settings = bench_folder(data, "bench-" + name + "-settings");
        std::ofstream(fs::u8path(root + "/game.exe"), std::ios::binary) << "a game";
        for (int file = 0; file < size; ++file) {
            const fs::path path = fs::u8path(settings + "/" + relative_file(file / files_per_mod, file % files_per_mod));
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << "a setting";
        }
        write_game_file(name, "[game]\nPath = " + root + "/game.exe\nCWD = " + root + "\n[folders]\nSettings = " +
                                  settings + "\n[per_pack]\nSettings = yes\n");
        // The pack's first Play copies the folder: not what is measured.
        std::vector<double> ignored;
        deploy_run({}, root, false, ignored, name);
    }

    std::vector<double> link_floor, link_deploy, copy_floor, copy_deploy, link_lay_in, copy_lay_in;
    std::vector<double> two_floor, two_deploy, two_lay_in;
    std::vector<std::vector<double>> swaps(settings_sizes.size()), swap_lay_ins(settings_sizes.size());
    for (int run = 0; run < runs; ++run) {
        link_floor.push_back(plain_loop(pack_folder, {game_path}, false));
        link_deploy.push_back(deploy_run(plan, game_path, false, link_lay_in));
        copy_floor.push_back(plain_loop(pack_folder, {game_path}, true));
        copy_deploy.push_back(deploy_run(plan, game_path, true, copy_lay_in));
        two_floor.push_back(plain_loop(two_pack_folder, {first, second}, false));
        two_deploy.push_back(deploy_run(two_plan, first, false, two_lay_in, two_folders));
        for (size_t i = 0; i < settings_sizes.size(); ++i) {
            const std::string root = fs::canonical(fs::u8path(data + "../../bench-" + swap_games[i])).u8string();
            swaps[i].push_back(deploy_run({}, root, false, swap_lay_ins[i], swap_games[i]));
        }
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
    std::printf("lay in + put back, %d files from %d mods into two folders, linked: %.3f s vs. hard link + delete "
                "loop %.3f s: %.2f x (target <= 2 x; lay in %.3f s)\n",
                files, mod_count, median(two_deploy), median(two_floor), median(two_deploy) / median(two_floor),
                median(two_lay_in));
    std::printf("a folder kept per pack swapped in and back around a Play, %d files in it: %.4f s vs. %d files: "
                "%.4f s: %.2f x (target <= 1.5 x)\n",
                settings_sizes[1], median(swaps[1]), settings_sizes[0], median(swaps[0]),
                median(swaps[1]) / median(swaps[0]));
    return 0;
}
