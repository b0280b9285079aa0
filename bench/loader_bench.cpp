// The loader's overhead: a game that only notes the time it starts and the
// time it ends, started directly and through the loader with 1, 100 and 499
// folder mods, and with 499 through the older mount call (the only one before
// Linux 6.8), and with 100 through the wrapper form launchers use, rounds
// interleaved, medians printed; with a second loader (the program before a
// change, built by scripts/bench.sh) its 100 mods as well, interleaved with
// the rest, and the ratio of the two overheads. Linux only.
//   loader_bench [RUNS [BEFORE-LOADER]]
// The same program is the game: with LOADER_BENCH_STAMP set it writes its
// start and end times into that file and ends (the loader passes the
// environment on, and no arguments).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

long long now_ns()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Set before main() runs: the game's first instruction, near enough.
const long long game_started = now_ns();

int run_game(const char* stamp_file)
{
    const long long started = game_started;
    std::FILE* file = std::fopen(stamp_file, "w");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "%lld %lld\n", started, now_ns());
    std::fclose(file);
    return 0;
}

struct Times {
    double start_ms;  // spawn -> the game's first instruction
    double exit_ms;   // the game's end -> the waiting parent sees the end
    double total_ms;
};

// One way of starting the game: its command line and the environment
// variables it adds.
struct Command {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> extra_environment;
};

bool run_once(const Command& command_line, const std::string& stamp_file, Times& times)
{
    const std::vector<std::string>& command = command_line.argv;
    std::vector<char*> environment(command_line.extra_environment.size());
    for (size_t i = 0; i < environment.size(); ++i)
        environment[i] = const_cast<char*>(command_line.extra_environment[i].c_str());
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.push_back(*variable);
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& item : command)
        argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    fs::remove(stamp_file);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const long long before = now_ns();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    const long long after = now_ns();
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(stamp_file);
    long long started = 0, ended = 0;
    if (!(in >> started >> ended) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    times = {(started - before) / 1e6, (after - ended) / 1e6, (after - before) / 1e6};
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* stamp_file = std::getenv("LOADER_BENCH_STAMP"))
        return run_game(stamp_file);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;

    const fs::path base = fs::temp_directory_path() / ("tallowick-loader-bench-" + std::to_string(getpid()));
    const fs::path data = base / "xdg" / "Quornhal" / "tallowick";
    const fs::path game = base / "Games" / "Bench";
    const std::string stamp = (base / "stamp.txt").string();
    fs::create_directories(game);
    fs::copy_file("/proc/self/exe", game / "game");
    fs::permissions(game / "game", fs::perms::owner_all);
    fs::create_directories(data / "mods" / "Bench" / "_global");
    setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);

    const int mod_counts[] = {1, 100, 499};
    std::vector<Command> commands = {{"game started directly", {(game / "game").string()}, {}}};
    for (int count : mod_counts) {
        const std::string pack = "mods" + std::to_string(count);
        for (int i = 0; i < count; ++i) {
            const fs::path mod = data / "mods" / "Bench" / pack / ("mod" + std::to_string(i));
            fs::create_directories(mod);
            std::ofstream(mod / "file.txt") << i;
        }
        commands.push_back({"loader, " + std::to_string(count) + " mods",
                            {LOADER_PATH, "--exe", (game / "game").string(), "--cwd", game.string(), "--game",
                             "Bench", "--modpack", pack},
                            {}});
    }
    // The same 499 mods through the older mount call.
    Command legacy = commands.back();
    legacy.name = "loader, 499 mods, mount(2)";
    legacy.extra_environment = {"TALLOWICK_LOADER_MOUNT=legacy"};
    commands.push_back(legacy);
    const size_t legacy_index = commands.size() - 1;
    // The loader before the change, 100 mods (a pack needing no respelling).
    const bool before = argc > 2;
    size_t before_index = 0;
    if (before) {
        Command old = commands[2];
        old.name = "loader before, 100 mods";
        old.argv[0] = argv[2];
        commands.push_back(old);
        before_index = commands.size() - 1;
    }
    // The wrapper form as a launcher starts it, 100 mods: the game folder
    // from the game file, the game as the command.
    std::ofstream(data / "mods" / "Bench" / "config.ini")
        << "[game]\nPath = \"" << (game / "game").string() << "\"\nCWD = \"" << game.string() << "/\"\n";
    commands.push_back({"wrapper form, 100 mods",
                        {LOADER_PATH, "--game", "Bench", "--modpack", "mods100", "--", (game / "game").string()},
                        {}});
    setenv("LOADER_BENCH_STAMP", stamp.c_str(), 1);

    std::vector<std::vector<Times>> results(commands.size());
    for (int round = 0; round < runs + 1; ++round) {
        for (size_t c = 0; c < commands.size(); ++c) {
            Times times {};
            if (!run_once(commands[c], stamp, times)) {
                std::fprintf(stderr, "loader_bench: run %zu failed (is the loader refused here?)\n", c);
                fs::remove_all(base);
                return 1;
            }
            if (round > 0)  // the first round warms the caches
                results[c].push_back(times);
        }
    }
    fs::remove_all(base);

    const double direct = median([&] {
        std::vector<double> v;
        for (const Times& t : results[0])
            v.push_back(t.total_ms);
        return v;
    }());
    std::printf("%-26s %10s %10s %10s %12s %8s\n", "loader overhead", "start ms", "exit ms", "total ms",
                "over direct", "ratio");
    std::vector<double> overheads;
    for (size_t c = 0; c < commands.size(); ++c) {
        std::vector<double> start, exit, total;
        for (const Times& t : results[c]) {
            start.push_back(t.start_ms);
            exit.push_back(t.exit_ms);
            total.push_back(t.total_ms);
        }
        overheads.push_back(median(total) - direct);
        std::printf("%-26s %10.2f %10.2f %10.2f %9.2f ms %7.1fx\n", commands[c].name.c_str(), median(start),
                    median(exit), median(total), median(total) - direct, median(total) / direct);
    }
    // The older mount call's overhead against the new mount API's, 499 mods.
    const double new_api = overheads[legacy_index - 1], older = overheads[legacy_index];
    std::printf("%-26s %7.1fx (%.2f ms over direct against %.2f ms; target: at most 2x)\n",
                "499 mods, mount(2) / new", new_api > 0 ? older / new_api : 0.0, older, new_api);
    if (before)
        std::printf("%-26s %7.2fx (%.2f ms over direct against %.2f ms before; target: at most 1.1x)\n",
                    "100 mods, now / before",
                    overheads[before_index] > 0 ? overheads[2] / overheads[before_index] : 0.0, overheads[2],
                    overheads[before_index]);
    // The wrapper form against Play's form, 100 mods (the second command).
    const double play_form = overheads[2], wrapper = overheads.back();
    std::printf("%-26s %7.2fx (%.2f ms over direct against %.2f ms; target: at most 1.1x)\n",
                "100 mods, wrapper / Play's", play_form > 0 ? wrapper / play_form : 0.0, wrapper, play_form);
    std::printf("(medians of %d runs each, rounds interleaved; target: at most 20 ms over direct with 100 mods)\n",
                runs);
    return 0;
}
