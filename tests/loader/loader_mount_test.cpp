// The real loader with real mounts, as an unprivileged user (tests started as
// root run it as "nobody" through setpriv, on folders given to nobody, from a
// copy of the loader in them). A
// fake game, a shell script, records what it sees into a file outside the
// game folder. Where this machine refuses user namespaces or the overlay, the
// tests are skipped with the loader's own line.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/play_trees.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

std::string shell_quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

// Every file below `folder` with its contents, and every folder, so that a
// changed byte, a new file or a new folder shows.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string().substr(folder.size());
        files[name] = entry.is_directory() ? "<folder>" : read_text_file(entry.path().string());
    }
    return files;
}

// std::system(command) with every mount call refused (EPERM) by a seccomp
// filter, as some container runtimes do, while namespaces stay allowed.
int system_without_mounts(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mount, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsopen, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsmount, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_move_mount, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        };
        sock_fprog program {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

// True while any process has `token` in its command line.
bool process_with(const std::string& token)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::string command = read_text_file(entry.path().string() + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(token) != std::string::npos && command.find("grep") == std::string::npos)
            return true;
    }
    return false;
}

// The fake game: records the files the test names (or "-" when missing),
// the listing of its folder, and a count of its runs kept in save.txt; leaves
// a background process behind; can wait for a file; ends with GAME_STATUS or
// the signal GAME_SIGNAL.
const char* fake_game_script = R"SH(#!/bin/sh
record="$GAME_RECORD"
: >"$record"
echo "cwd=$(pwd)" >>"$record"
for name in $GAME_LOOK_AT; do
    if [ -f "$name" ]; then echo "$name=$(cat "$name")" >>"$record"; else echo "$name=-" >>"$record"; fi
done
echo "listing=$(ls -A | tr '\n' ' ')" >>"$record"
if [ -n "$GAME_DUMP" ]; then
    find . -type f ! -name save.txt ! -name game.sh | LC_ALL=C sort | while IFS= read -r f; do
        echo "file:${f#./}=$(cat "$f")"
    done >>"$record"
fi
echo run >>save.txt
echo "runs=$(wc -l <save.txt)" >>"$record"
[ -n "$GAME_WRITE_MOD_FILE" ] && echo changed >"$GAME_WRITE_MOD_FILE"
[ -n "$GAME_LEAVE_BEHIND" ] && { sleep "$GAME_LEAVE_BEHIND" & }
if [ -n "$GAME_WAIT_FOR" ]; then
    while [ ! -e "$GAME_WAIT_FOR" ]; do sleep 0.05; done
fi
echo "done" >>"$record"
[ -n "$GAME_SIGNAL" ] && kill -"$GAME_SIGNAL" $$
exit "${GAME_STATUS:-0}"
)SH";

class LoaderMounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = make_temp_folder();
        as_nobody_ = geteuid() == 0;
        data_ = base_ + "/xdg/Quornhal/tallowick";
        game_ = base_ + "/Games/Demo";
        record_ = base_ + "/record.txt";
        fs::create_directories(data_ + "/mods/Demo/_global");
        fs::create_directories(data_ + "/mods/Demo/Night");
        fs::create_directories(game_);
        fs::create_directories(base_ + "/home");
        // A copy nobody can reach: the build folder may lie where it cannot.
        loader_ = base_ + "/bin/loader.exe";
        fs::create_directories(base_ + "/bin");
        fs::copy_file(LOADER_PATH, loader_);
        write_text_file(game_ + "/game.sh", fake_game_script);
        fs::permissions(game_ + "/game.sh", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                                fs::perms::group_read | fs::perms::others_read);
        // Probe once whether this machine lets the loader mount at all.
        static int probed = -1;
        static std::string probe_output;
        if (probed < 0) {
            probed = run_loader_binary({});
            probe_output = output_;
            fs::remove(record_);
            fs::remove_all(data_ + "/overwrite");
            fs::remove_all(data_ + "/logs");
        }
        if (probed == 69)
            GTEST_SKIP() << "the loader cannot use namespaces here: " << probe_output;
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    std::string mods(const std::string& set) const { return data_ + "/mods/Demo/" + set; }
    std::string overwrite() const { return data_ + "/overwrite/Demo/Night"; }

    // Runs the loader (as nobody when the tests are root) with the game's
    // environment `env`; returns its exit status and keeps its stderr in
    // output_. `arguments` replaces the usual command line when not empty.
    int run_loader_binary(const std::map<std::string, std::string>& env,
                          std::vector<std::string> arguments = {}, bool background = false)
    {
        if (arguments.empty())
            arguments = {"--exe", game_ + "/game.sh", "--cwd", game_, "--game", "Demo", "--modpack", "Night"};
        if (as_nobody_)
            give_to_nobody();
        std::string command = "cd " + shell_quoted(start_in_.empty() ? base_ : start_in_) + " && ";
        command += as_nobody_ ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
        command += "env HOME=" + shell_quoted(base_ + "/home") + " XDG_DATA_HOME=" + shell_quoted(base_ + "/xdg") +
                   " GAME_RECORD=" + shell_quoted(record_);
        for (const auto& [name, value] : env)
            command += " " + name + "=" + shell_quoted(value);
        command += " " + wrapper_ + shell_quoted(loader_);
        for (const std::string& argument : arguments)
            command += " " + shell_quoted(argument);
        command += " 2>" + shell_quoted(base_ + "/stderr.txt");
        if (!input_.empty())
            command += " <" + shell_quoted(input_) + " >" + shell_quoted(base_ + "/stdout.txt");
        if (background) {
            // The loader keeps the pid of the shell that notes it in loader.pid.
            // Its exit status goes to status.txt once it has ended.
            command = "cd " + shell_quoted(start_in_.empty() ? base_ : start_in_) + " && { sh -c 'echo $$ >" +
                      base_ + "/loader.pid; exec \"$0\" \"$@\"' " + command.substr(command.find("&& ") + 3) +
                      "; echo $? >" + shell_quoted(base_ + "/status.txt") + "; } &";
            std::system(command.c_str());
            return 0;
        }
        const int status = block_mounts_ ? system_without_mounts(command) : std::system(command.c_str());
        output_ = read_text_file(base_ + "/stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Gives the test folder to nobody (an immutable folder keeps its owner),
    // but for the paths in root_owned_, which stay another user's.
    void give_to_nobody() const
    {
        std::string command = "chown -R nobody:nogroup " + shell_quoted(base_) + " 2>/dev/null";
        for (const std::string& path : root_owned_)
            command += "; chown -h root:root " + shell_quoted(path);
        if (std::system(command.c_str()) != 0) {
            // Only an immutable folder refuses, and it was given before.
        }
    }

    // A fake Wine in the test folder: records the program it was asked to
    // run and the program's first two bytes, and ends with status 0.
    std::map<std::string, std::string> fake_wine_environment()
    {
        const std::string wine = base_ + "/bin/fake-wine";
        write_text_file(wine, "#!/bin/sh\necho \"wine=$1\" >\"$GAME_RECORD\"\n"
                              "echo \"first=$(head -c 2 \"$1\")\" >>\"$GAME_RECORD\"\n");
        fs::permissions(wine, fs::perms::all);
        return {{"WINE", wine}, {"WINESERVER", "true"}, {"WINEPREFIX", base_ + "/prefix"}};
    }

    // The fake game's record as name -> value.
    std::map<std::string, std::string> record() const
    {
        std::map<std::string, std::string> values;
        const std::string text = read_text_file(record_);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t equals = line.find('=');
            values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
            start = end + 1;
        }
        return values;
    }

    std::string base_, data_, game_, record_, output_, loader_;
    bool as_nobody_ = false;
    std::string wrapper_;  // put before the loader on its command line
    std::vector<std::string> root_owned_;
    bool block_mounts_ = false;  // refuse every mount call, allow namespaces
    std::string start_in_;       // the loader's working folder, the test folder when empty
    std::string input_;          // a file as the loader's standard input (its output then kept)
};

// ------------------------------------------------------------ the merged view

// Both mount mechanisms build the same view: the new mount API first, the
// older mount(2) call where the kernel lacks it (forced here).
class LoaderMergedView : public LoaderMounts, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoaderMergedView, ShowsPackOverGlobalOverGameWithFileEntriesAtTheTop)
{
    const bool legacy = std::string(GetParam()) == "legacy";
    write_text_file(game_ + "/a.txt", "game");
    write_text_file(game_ + "/b.txt", "game");
    write_text_file(game_ + "/c.txt", "game");
    write_text_file(game_ + "/top.ini", "game");
    // The global set: a folder mod and a file entry.
    fs::create_directories(mods("_global") + "/g-mod");
    write_text_file(mods("_global") + "/g-mod/a.txt", "global");
    write_text_file(mods("_global") + "/g-mod/b.txt", "global");
    write_text_file(mods("_global") + "/top.ini", "global");
    write_text_file(mods("_global") + "/only-global.cfg", "global");
    // The pack: two folder mods (the later name wins), a hidden one, a file
    // entry, and names the older mount call must escape and the new one
    // must reach through a folder link (a path over 255 bytes).
    fs::create_directories(mods("Night") + "/p1");
    fs::create_directories(mods("Night") + "/p2");
    fs::create_directories(mods("Night") + "/.hidden");
    fs::create_directories(mods("Night") + "/odd,name:with\\escapes");
    const std::string long_name(200, 'L');
    fs::create_directories(mods("Night") + "/" + long_name);
    write_text_file(mods("Night") + "/p1/a.txt", "pack p1");
    write_text_file(mods("Night") + "/p1/d.txt", "p1");
    write_text_file(mods("Night") + "/p2/d.txt", "p2");
    write_text_file(mods("Night") + "/.hidden/c.txt", "hidden");
    write_text_file(mods("Night") + "/odd,name:with\\escapes/e.txt", "odd");
    write_text_file(mods("Night") + "/" + long_name + "/f.txt", "long");
    write_text_file(mods("Night") + "/top.ini", "pack");
    const auto game_before = snapshot(game_);

    std::map<std::string, std::string> env = {
        {"GAME_LOOK_AT", "a.txt b.txt c.txt d.txt e.txt f.txt top.ini only-global.cfg"}};
    if (legacy)
        env["TALLOWICK_LOADER_MOUNT"] = "legacy";
    ASSERT_EQ(run_loader_binary(env), 0) << output_;

    auto seen = record();
    EXPECT_EQ(seen["cwd"], game_);
    EXPECT_EQ(seen["a.txt"], "pack p1");
    EXPECT_EQ(seen["b.txt"], "global");
    EXPECT_EQ(seen["c.txt"], "game") << "an entry starting with a dot is skipped";
    EXPECT_EQ(seen["d.txt"], "p2") << "the later name wins";
    EXPECT_EQ(seen["e.txt"], "odd");
    EXPECT_EQ(seen["f.txt"], "long");
    EXPECT_EQ(seen["top.ini"], "pack");
    EXPECT_EQ(seen["only-global.cfg"], "global");
    EXPECT_EQ(seen["done"], "");
    EXPECT_NE(output_.find(legacy ? "mount(2)" : "fsopen/fsconfig"), std::string::npos) << output_;

    EXPECT_EQ(snapshot(game_), game_before) << "the game folder on disk is unchanged";
    const std::string log = read_text_file(data_ + "/logs/loader.log");
    EXPECT_NE(log.find("layers, highest first"), std::string::npos) << log;
    EXPECT_NE(log.find("result: exit status 0"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, LoaderMergedView, ::testing::Values("new", "legacy"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "new" ? "NewMountApi" : "OlderMountCall";
                         });

// The order files: the last line wins, off entries and lines naming nothing
// play no part, and a file entry may go below a folder entry.
TEST_F(LoaderMounts, AppliesTheOrderFilesOfBothSets)
{
    write_text_file(game_ + "/a.txt", "game");
    fs::create_directories(mods("_global") + "/g-mod");
    write_text_file(mods("_global") + "/g-mod/a.txt", "global");
    write_text_file(mods("_global") + "/g.ini", "global");
    for (const char* mod : {"p1", "p2", "p3"})
        fs::create_directories(mods("Night") + "/" + mod);
    write_text_file(mods("Night") + "/p1/d.txt", "p1");
    write_text_file(mods("Night") + "/p2/d.txt", "p2");
    write_text_file(mods("Night") + "/p2/top.ini", "p2");
    write_text_file(mods("Night") + "/p3/e.txt", "p3");
    write_text_file(mods("Night") + "/top.ini", "pack file");
    fs::create_directories(data_ + "/order/Demo");
    write_text_file(data_ + "/order/Demo/_global.txt", "-g.ini\n+g-mod\n");
    // Byte order would put p1 below p2 and the file top.ini over both.
    write_text_file(data_ + "/order/Demo/Night.txt", "+top.ini\n+p2\n-p3\n+gone\n+p1\n");

    ASSERT_EQ(run_loader_binary({{"GAME_LOOK_AT", "a.txt d.txt e.txt g.ini top.ini"}}), 0) << output_;

    auto seen = record();
    EXPECT_EQ(seen["a.txt"], "global");
    EXPECT_EQ(seen["d.txt"], "p1") << "the last line wins";
    EXPECT_EQ(seen["e.txt"], "-") << "an entry that is off plays no part";
    EXPECT_EQ(seen["g.ini"], "-") << "an entry that is off plays no part";
    EXPECT_EQ(seen["top.ini"], "p2") << "the file entry lies below the folder after it";
    const std::string log = read_text_file(data_ + "/logs/loader.log");
    EXPECT_NE(log.find(mods("Night") + "/p1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(mods("Night") + "/p3"), std::string::npos) << log;
}

// ------------------------------------------------------------ writes

using LoaderWrites = LoaderMounts;

TEST_F(LoaderWrites, LandInOverwriteAreSeenAgainAndNeverReachTheModOrTheGame)
{
    write_text_file(mods("Night") + "/settings.ini", "mod");
    const auto game_before = snapshot(game_);
    const std::map<std::string, std::string> env = {{"GAME_LOOK_AT", "settings.ini"},
                                                    {"GAME_WRITE_MOD_FILE", "settings.ini"}};

    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    EXPECT_EQ(record()["runs"], "1");
    EXPECT_EQ(read_text_file(overwrite() + "/save.txt"), "run\n");
    EXPECT_EQ(read_text_file(overwrite() + "/settings.ini"), "changed\n");
    EXPECT_EQ(read_text_file(mods("Night") + "/settings.ini"), "mod") << "the mod's file is unchanged";

    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    EXPECT_EQ(record()["runs"], "2") << "the first run's save is seen again";
    EXPECT_EQ(record()["settings.ini"], "changed");
    EXPECT_EQ(snapshot(game_), game_before);
    EXPECT_FALSE(fs::exists(game_ + "/save.txt"));
    EXPECT_FALSE(fs::exists(data_ + "/overwrite/Demo/.Night.folders")) << "a game of one folder plays as before";
}

TEST_F(LoaderWrites, AWorkFolderLeftWithModeZeroByACrashIsReused)
{
    fs::create_directories(data_ + "/overwrite/Demo/.Night.work/work/leftover");
    fs::permissions(data_ + "/overwrite/Demo/.Night.work/work/leftover", fs::perms::none);
    fs::permissions(data_ + "/overwrite/Demo/.Night.work/work", fs::perms::none);

    ASSERT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_EQ(read_text_file(overwrite() + "/save.txt"), "run\n");
}

// A work folder the overlay cannot use makes it come up read-only without an
// error; the loader checks and says so rather than start a game that cannot
// save. An immutable work folder stands for one: inside its namespace the
// loader may write to any folder of its own user, whatever the mode.
class LoaderUnusableWorkFolder : public LoaderMounts {
protected:
    void TearDown() override
    {
        const std::string command = "chattr -i " + shell_quoted(work_) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            // Nothing to undo when it was never made immutable.
        }
        LoaderMounts::TearDown();
    }
    std::string work_;
};

TEST_F(LoaderUnusableWorkFolder, IsReportedInsteadOfAReadOnlyGame)
{
    work_ = data_ + "/overwrite/Demo/.Night.work";
    fs::create_directories(work_);
    if (as_nobody_)
        give_to_nobody();
    const std::string command = "chattr +i " + shell_quoted(work_) + " 2>/dev/null";
    if (geteuid() != 0 || std::system(command.c_str()) != 0)
        GTEST_SKIP() << "making a folder immutable needs root and a filesystem that supports it";

    EXPECT_EQ(run_loader_binary({}), 71) << output_;
    EXPECT_NE(output_.find("came up read-only"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_)) << "the game ran on a read-only folder";
}

// ------------------------------------------------------------ the game's end

struct StatusCase {
    const char* name;
    const char* variable;
    const char* value;
    int expected;
};

class LoaderExitStatus : public LoaderMounts, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LoaderExitStatus, IsTheGames)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(run_loader_binary({{c.variable, c.value}}), c.expected) << output_;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderExitStatus,
                         ::testing::Values(StatusCase{"Zero", "GAME_STATUS", "0", 0},
                                           StatusCase{"Three", "GAME_STATUS", "3", 3},
                                           StatusCase{"Hundred", "GAME_STATUS", "100", 100},
                                           StatusCase{"KilledByTerm", "GAME_SIGNAL", "TERM", 128 + 15},
                                           StatusCase{"KilledByKill", "GAME_SIGNAL", "KILL", 128 + 9}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderMounts, ProcessesTheGameLeavesBehindEndWithIt)
{
    const std::string token = "4242.0" + std::to_string(getpid());
    ASSERT_EQ(run_loader_binary({{"GAME_LEAVE_BEHIND", token}}), 0) << output_;
    EXPECT_EQ(record()["done"], "");
    EXPECT_FALSE(process_with("sleep " + token)) << "the background process outlived the game";
}

TEST_F(LoaderMounts, AnUnstartableGameIsReported)
{
    const int status = run_loader_binary(
        {}, {"--exe", game_ + "/missing", "--cwd", game_, "--game", "Demo", "--modpack", "Night"});
    EXPECT_EQ(status, 127);
    EXPECT_NE(output_.find("cannot start"), std::string::npos) << output_;
}

// ------------------------------------------------------------ refusals

TEST_F(LoaderMounts, ASecondLoaderOnTheSameGameAndPackIsRefused)
{
    const std::string release = base_ + "/release";
    run_loader_binary({{"GAME_WAIT_FOR", release}}, {}, true);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (record().count("runs") == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(record().count("runs"), 1u) << "the first game did not start";

    const std::string first_stderr = base_ + "/first.txt";
    fs::rename(base_ + "/stderr.txt", first_stderr);
    EXPECT_EQ(run_loader_binary({}), 75) << output_;
    EXPECT_NE(output_.find("another loader"), std::string::npos) << output_;

    write_text_file(release, "");
    while (record().count("done") == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(record().count("done"), 1u);
    // Once the first has ended (its status noted) the lock is free again; the
    // game's "done" comes before the loader has taken its overlay down.
    while (!fs::exists(base_ + "/status.txt") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(run_loader_binary({}), 0) << output_;
}

// A kill -9 of the loader ends the game and everything it started, leaves
// nothing mounted anywhere, and frees the lock for the next start.
TEST_F(LoaderMounts, KillingTheLoaderEndsTheGameAndLeavesNothingBehind)
{
    const std::string token = "4343.0" + std::to_string(getpid());
    run_loader_binary({{"GAME_WAIT_FOR", base_ + "/never"}, {"GAME_LEAVE_BEHIND", token}}, {}, true);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((record().count("runs") == 0 || !process_with("sleep " + token)) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(process_with("sleep " + token)) << "the game did not start";

    const pid_t loader = std::stoi(read_text_file(base_ + "/loader.pid"));
    ASSERT_EQ(kill(loader, SIGKILL), 0);
    while (process_with("sleep " + token) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_with("sleep " + token)) << "the game's processes outlived the loader";
    EXPECT_EQ(read_text_file("/proc/self/mountinfo").find(game_ + " "), std::string::npos);

    fs::remove(record_);
    EXPECT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_EQ(record()["runs"], "2");
}

struct RefusalCase {
    const char* name;
    const char* game;
    const char* pack;
    const char* cwd;  // relative to the test folder; "/" as is
    int expected;
    const char* line_part;
};

class LoaderRefusals : public LoaderMounts, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoaderRefusals, SayWhyAndStartNothing)
{
    const RefusalCase& c = GetParam();
    const std::string cwd = std::string(c.cwd) == "/" ? "/" : base_ + "/" + c.cwd;
    const int status = run_loader_binary(
        {}, {"--exe", game_ + "/game.sh", "--cwd", cwd, "--game", c.game, "--modpack", c.pack});
    EXPECT_EQ(status, c.expected) << output_;
    EXPECT_NE(output_.find(c.line_part), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_)) << "the game ran";
    EXPECT_FALSE(fs::exists(data_ + "/overwrite/Demo/Night/save.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderRefusals,
    ::testing::Values(
        RefusalCase{"GameNameGoesUp", "..", "Night", "Games/Demo", 65, "not a plain folder name"},
        RefusalCase{"PackNameWithSlash", "Demo", "Night/../..", "Games/Demo", 65, "not a plain folder name"},
        RefusalCase{"UnknownPack", "Demo", "Day", "Games/Demo", 65, "does not exist"},
        RefusalCase{"UnknownGame", "Other", "Night", "Games/Demo", 65, "does not exist"},
        RefusalCase{"MissingGameFolder", "Demo", "Night", "Games/Gone", 65, "does not exist"},
        RefusalCase{"RootFolder", "Demo", "Night", "/", 65, "root folder"},
        RefusalCase{"HomeFolder", "Demo", "Night", "home", 65, "home folder"},
        RefusalCase{"InsideTheData", "Demo", "Night", "xdg/Quornhal/tallowick/mods", 65, "inside the data"},
        RefusalCase{"HoldsTheData", "Demo", "Night", "xdg", 65, "holds the data"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Where user namespaces are turned off, the loader says which setting and
// what to change, and starts nothing. Turned off here for the loader alone:
// the limit counts inside an outer user namespace of the test's own.
TEST_F(LoaderMounts, UserNamespacesTurnedOffAreNamedWithTheSetting)
{
    wrapper_ = "unshare --user --map-root-user sh -c "
               "'echo 0 >/proc/sys/user/max_user_namespaces && exec \"$0\" \"$@\"' ";
    EXPECT_EQ(run_loader_binary({}), 69) << output_;
    EXPECT_NE(output_.find("user.max_user_namespaces"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_));
}

// Where namespaces are allowed but mounts in them are not, the line says so
// instead of naming a namespace setting that is already right.
TEST_F(LoaderMounts, MountsRefusedInAllowedNamespacesAreNamed)
{
    block_mounts_ = true;
    EXPECT_EQ(run_loader_binary({}), 69) << output_;
    EXPECT_NE(output_.find("user namespaces are allowed here, but mounts in them are not"), std::string::npos)
        << output_;
    EXPECT_FALSE(fs::exists(record_));
}

// A mount point inside a layer would make the overlay mount fail with a bare
// EINVAL: the loader names the folder instead. The mount is made for the
// loader alone, in an outer namespace of the test's own.
TEST_F(LoaderMounts, AMountPointInsideTheGameFolderIsNamed)
{
    fs::create_directories(game_ + "/Data");
    wrapper_ = "unshare --user --map-root-user --mount sh -c "
               "'mount -t tmpfs none " + game_ + "/Data && exec \"$0\" \"$@\"' ";
    EXPECT_EQ(run_loader_binary({}), 65) << output_;
    EXPECT_NE(output_.find("\"" + game_ + "/Data\" is a mount point"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(LoaderMounts, AMissingGlobalSetIsRefused)
{
    fs::remove(mods("_global"));
    EXPECT_EQ(run_loader_binary({}), 65) << output_;
    EXPECT_NE(output_.find("_global"), std::string::npos) << output_;
}

TEST_F(LoaderMounts, AnUnknownOptionGivesTheUsageLine)
{
    EXPECT_EQ(run_loader_binary({}, {"--exe", "x", "--pack", "y"}), 64);
    EXPECT_NE(output_.find("usage: loader.exe --exe EXE --cwd DIR --game NAME --modpack PACK"), std::string::npos)
        << output_;
}

TEST_F(LoaderMounts, MoreLayersThanTheOverlayTakesAreRefusedWithTheCount)
{
    for (int i = 0; i < 500; ++i)
        fs::create_directories(mods("Night") + "/mod" + std::to_string(i));
    EXPECT_EQ(run_loader_binary({}), 64) << output_;
    EXPECT_NE(output_.find("501 layers"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_));
}

// 499 mods and the game folder, the most the overlay takes, through both
// mechanisms: the older mount call once took about 50 before its one page of
// options was full (kernels before 6.8 have only that call).
class LoaderFullStack : public LoaderMounts, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoaderFullStack, Takes499ModsWithLongPaths)
{
    const std::string padding(60, 'p');
    for (int i = 0; i < 499; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "mod%03d", i);
        const std::string mod = mods("Night") + "/" + name + padding;
        fs::create_directories(mod);
        write_text_file(mod + "/" + name + ".txt", name);
        write_text_file(mod + "/shared.txt", name);
    }
    std::map<std::string, std::string> env = {{"GAME_LOOK_AT", "mod000.txt mod498.txt shared.txt"}};
    if (std::string(GetParam()) == "legacy")
        env["TALLOWICK_LOADER_MOUNT"] = "legacy";

    ASSERT_EQ(run_loader_binary(env), 0) << output_.substr(output_.size() > 2000 ? output_.size() - 2000 : 0);
    auto seen = record();
    EXPECT_EQ(seen["mod000.txt"], "mod000") << "the lowest mod is seen";
    EXPECT_EQ(seen["mod498.txt"], "mod498");
    EXPECT_EQ(seen["shared.txt"], "mod498") << "the last name wins";
    EXPECT_NE(output_.find(std::string(GetParam()) == "legacy" ? "mount(2)" : "fsopen/fsconfig"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, LoaderFullStack, ::testing::Values("new", "legacy"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "new" ? "NewMountApi" : "OlderMountCall";
                         });

// ------------------------------------------------------------ bad input

// The loader's own folders and files in the data directory, each replaced by
// a link to something elsewhere or by another user's: a link from the work
// folder once cost the linked folder its contents, and a linked log had
// lines appended to the file it pointed at.
struct OwnPathCase {
    const char* name;
    const char* path;  // below the data directory
    bool folder;
    bool foreign;      // another user's instead of a link
};

class LoaderOwnPaths : public LoaderMounts, public ::testing::WithParamInterface<OwnPathCase> {};

TEST_P(LoaderOwnPaths, ThatAreLinksOrNotTheUsersOwnAreRefused)
{
    const OwnPathCase& c = GetParam();
    const std::string path = data_ + "/" + c.path;
    const std::string elsewhere = base_ + "/elsewhere";
    fs::create_directories(elsewhere + "/work");
    write_text_file(elsewhere + "/keep.txt", "keep");
    write_text_file(elsewhere + "/work/keep.txt", "keep");
    fs::create_directories(fs::path(path).parent_path());
    if (c.foreign) {
        if (!as_nobody_)
            GTEST_SKIP() << "a file of another user's needs the tests to run as root";
        if (c.folder)
            fs::create_directories(path);
        else
            write_text_file(path, "");
        root_owned_.push_back(path);
    } else if (c.folder) {
        fs::create_directory_symlink(elsewhere, path);
    } else {
        fs::create_symlink(elsewhere + "/keep.txt", path);
    }
    const auto elsewhere_before = snapshot(elsewhere);

    EXPECT_EQ(run_loader_binary({}), 65) << output_;
    EXPECT_NE(output_.find(path + "\": " + (c.foreign ? "it belongs to user id 0" : "it is a link")),
              std::string::npos)
        << output_;
    EXPECT_FALSE(fs::exists(record_)) << "the game ran";
    EXPECT_EQ(snapshot(elsewhere), elsewhere_before) << "the link's target changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderOwnPaths,
    ::testing::Values(OwnPathCase{"WritesFolderLinked", "overwrite/Demo/Night", true, false},
                      OwnPathCase{"WorkFolderLinked", "overwrite/Demo/.Night.work", true, false},
                      OwnPathCase{"StagingFolderLinked", "overwrite/Demo/.Night.stage", true, false},
                      OwnPathCase{"LockLinked", "overwrite/Demo/.Night.lock", false, false},
                      OwnPathCase{"LogLinked", "logs/loader.log", false, false},
                      // A link above the last part once led the loader
                      // elsewhere: the staging folder in its target emptied.
                      OwnPathCase{"GamesOverwriteFolderLinked", "overwrite/Demo", true, false},
                      OwnPathCase{"OverwriteFolderLinked", "overwrite", true, false},
                      OwnPathCase{"LogsFolderLinked", "logs", true, false},
                      OwnPathCase{"WritesFolderOfAnotherUser", "overwrite/Demo/Night", true, true},
                      OwnPathCase{"WorkFolderOfAnotherUser", "overwrite/Demo/.Night.work", true, true},
                      OwnPathCase{"StagingFolderOfAnotherUser", "overwrite/Demo/.Night.stage", true, true},
                      OwnPathCase{"LockOfAnotherUser", "overwrite/Demo/.Night.lock", false, true},
                      OwnPathCase{"LogOfAnotherUser", "logs/loader.log", false, true}),
    [](const ::testing::TestParamInfo<OwnPathCase>& info) { return std::string(info.param.name); });

// A file entry linked to a file outside its set was hard-linked into the
// staging folder, where it outlived the game; a folder entry linked outside
// laid any folder over the game's. Both are left out with a line, as is a
// link onto another entry (the overlay refuses one folder twice); a link
// within the set still works.
TEST_F(LoaderMounts, EntriesLinkedOutsideTheirSetAreLeftOut)
{
    fs::create_directories(base_ + "/elsewhere/folder");
    write_text_file(base_ + "/elsewhere/secret.txt", "secret");
    write_text_file(base_ + "/elsewhere/folder/outside.txt", "outside");
    fs::create_symlink(base_ + "/elsewhere/secret.txt", mods("Night") + "/secret.ini");
    fs::create_directory_symlink(base_ + "/elsewhere/folder", mods("_global") + "/linked-mod");
    // A hidden folder of the set keeps versions the links choose from.
    fs::create_directories(mods("Night") + "/.versions/mod-2");
    write_text_file(mods("Night") + "/.versions/mod-2/inside.txt", "inside");
    write_text_file(mods("Night") + "/.versions/real.cfg", "real");
    fs::create_directory_symlink(".versions/mod-2", mods("Night") + "/alias-mod");
    fs::create_symlink(".versions/real.cfg", mods("Night") + "/alias.cfg");
    // A link onto another entry would lay one folder twice.
    fs::create_directories(mods("Night") + "/plain-mod");
    write_text_file(mods("Night") + "/plain-mod/plain.txt", "plain");
    fs::create_directory_symlink("plain-mod", mods("Night") + "/twice-mod");

    ASSERT_EQ(run_loader_binary({{"GAME_LOOK_AT", "secret.ini outside.txt inside.txt alias.cfg plain.txt"}}), 0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["secret.ini"], "-");
    EXPECT_EQ(seen["outside.txt"], "-");
    EXPECT_EQ(seen["inside.txt"], "inside") << "a link within the set is a mod like any other";
    EXPECT_EQ(seen["alias.cfg"], "real");
    EXPECT_EQ(seen["plain.txt"], "plain");
    EXPECT_NE(output_.find("/twice-mod\" is a link to \"" + mods("Night") + "/plain-mod\", which overlaps"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("\"" + mods("Night") + "/secret.ini\" is a link to \"" + base_ +
                           "/elsewhere/secret.txt\", outside its set's folder"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("\"" + mods("_global") + "/linked-mod\" is a link to"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(data_ + "/overwrite/Demo/.Night.stage/pack-1/secret.ini"));
}

// The links are judged after the order file: an order line never lets a link
// out of its set, a link onto an entry that is off overlaps nothing, and an
// entry that is off is never named.
TEST_F(LoaderMounts, LinksAreJudgedAmongTheEntriesThatPlay)
{
    fs::create_directories(base_ + "/elsewhere");
    write_text_file(base_ + "/elsewhere/secret.txt", "secret");
    fs::create_symlink(base_ + "/elsewhere/secret.txt", mods("Night") + "/secret.ini");
    fs::create_symlink(base_ + "/elsewhere/secret.txt", mods("Night") + "/off.ini");
    fs::create_directories(mods("Night") + "/plain-mod");
    write_text_file(mods("Night") + "/plain-mod/plain.txt", "plain");
    fs::create_directory_symlink("plain-mod", mods("Night") + "/twice-mod");
    fs::create_directories(data_ + "/order/Demo");
    write_text_file(data_ + "/order/Demo/Night.txt", "-plain-mod\n+twice-mod\n+secret.ini\n-off.ini\n");

    ASSERT_EQ(run_loader_binary({{"GAME_LOOK_AT", "secret.ini off.ini plain.txt"}}), 0) << output_;
    auto seen = record();
    EXPECT_EQ(seen["secret.ini"], "-");
    EXPECT_EQ(seen["off.ini"], "-");
    EXPECT_EQ(seen["plain.txt"], "plain") << "the link plays; the folder it names is off";
    EXPECT_NE(output_.find("\"" + mods("Night") + "/secret.ini\" is a link to"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("overlaps"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("/off.ini"), std::string::npos) << output_;
}

// A line break in a value once forged a log line of its own; the names are
// checked before anything is logged, and every logged value is escaped.
TEST_F(LoaderMounts, ALineBreakInAValueCannotForgeALogLine)
{
    const std::string forged = "Demo\n[2026-01-01 00:00:00] result: exit status 0";
    EXPECT_EQ(run_loader_binary({}, {"--exe", game_ + "/game.sh", "--cwd", game_ + "\rx", "--game", forged,
                                     "--modpack", "Night"}),
              65)
        << output_;
    const std::string log = read_text_file(data_ + "/logs/loader.log");
    size_t start = 0;
    int lines = 0;
    while (start < log.size()) {
        EXPECT_EQ(log[start], '[') << "a line that is not the loader's: " << log.substr(start, 60);
        start = log.find('\n', start) + 1;
        if (start == 0)
            break;
        ++lines;
    }
    EXPECT_EQ(lines, 1) << log;
    EXPECT_NE(log.find("Demo\\n[2026-01-01"), std::string::npos) << log;
    EXPECT_EQ(log.find("pack \"Night\""), std::string::npos) << "the values were logged before the check";
}

TEST_F(LoaderMounts, TheLogMovesAsideAtOneMegabyte)
{
    fs::create_directories(data_ + "/logs");
    const std::string old_log(1024 * 1024, 'o');
    write_text_file(data_ + "/logs/loader.log", old_log);
    write_text_file(data_ + "/logs/loader.log.1", "older");

    ASSERT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_EQ(read_text_file(data_ + "/logs/loader.log.1"), old_log);
    const std::string log = read_text_file(data_ + "/logs/loader.log");
    EXPECT_LT(log.size(), 16u * 1024) << "a start writes a few lines";
    EXPECT_NE(log.find("result: exit status 0"), std::string::npos) << log;

    ASSERT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_EQ(read_text_file(data_ + "/logs/loader.log.1"), old_log) << "below the limit the log is appended to";
}

// A game folder on a noexec mount stays noexec under the overlay (a fresh
// mount would lift it), through both mechanisms. The noexec mount is made
// for the loader alone, in an outer namespace of the test's own.
class LoaderNoexecGame : public LoaderMounts, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoaderNoexecGame, StaysNoexec)
{
    wrapper_ = "unshare --user --map-root-user --mount sh -c 'mount --bind " + game_ + " " + game_ +
               " && mount -o remount,bind,noexec " + game_ + " && exec \"$0\" \"$@\"' ";
    std::map<std::string, std::string> env;
    if (std::string(GetParam()) == "legacy")
        env["TALLOWICK_LOADER_MOUNT"] = "legacy";
    EXPECT_EQ(run_loader_binary(env), 127) << output_;
    EXPECT_NE(output_.find("mount flags are kept: noexec"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_)) << "a program ran from a noexec game folder";
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, LoaderNoexecGame, ::testing::Values("new", "legacy"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "new" ? "NewMountApi" : "OlderMountCall";
                         });

// A folder mod none of whose top-level folders the game has (a mod unpacked
// one folder too deep, say) is named with them; one whose folder matches in
// another case, or one of loose files only, is not. The run goes on.
TEST_F(LoaderMounts, AModThatChangesNothingIsNamed)
{
    fs::create_directories(game_ + "/Data");
    fs::create_directories(mods("Night") + "/too-deep/Mod Name/Data");
    fs::create_directories(mods("Night") + "/too-deep/Extras");
    fs::create_directories(mods("_global") + "/other-case/data");
    write_text_file(mods("_global") + "/other-case/data/x.txt", "x");
    fs::create_directories(mods("_global") + "/loose");
    write_text_file(mods("_global") + "/loose/new.dll", "dll");

    ASSERT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_NE(output_.find("mod too-deep changes nothing in the game folder: none of its top-level folders "
                           "(Extras, Mod Name) exists there"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("mod other-case changes nothing"), std::string::npos)
        << "a native game keeps exact names: its \"Data\" is not \"data\"\n" << output_;
    EXPECT_EQ(output_.find("mod loose"), std::string::npos) << output_;

    // The game file's setting: letter case ignored, "data" is "Data".
    write_text_file(data_ + "/mods/Demo/config.ini", "[game]\nLetterCase = \"ignored\"\n");
    ASSERT_EQ(run_loader_binary({}), 0) << output_;
    EXPECT_EQ(output_.find("mod other-case"), std::string::npos) << output_;
    EXPECT_NE(output_.find("mod too-deep changes nothing"), std::string::npos) << output_;
}

// ------------------------------------------------------------ letter case

// The shared table of trees (tests/support/play_trees.h) with letter case
// ignored by the game file: the game sees every winner at the spelling the
// Load Order window names and the Windows lay-in lays (tests/unit).
class LoaderPlayTrees : public LoaderMounts, public ::testing::WithParamInterface<PlayTreeCase> {
protected:
    std::map<std::string, std::string> files_seen() const
    {
        std::map<std::string, std::string> files;
        for (const auto& [key, value] : record())
            if (key.rfind("file:", 0) == 0)
                files[key.substr(5)] = value;
        return files;
    }
};

TEST_P(LoaderPlayTrees, TheGameSeesEachWinnerAtTheDecidedSpelling)
{
    write_text_file(data_ + "/mods/Demo/config.ini", "[game]\nLetterCase = \"ignored\"\n");
    make_play_trees(GetParam(), {mods("_global"), mods("Night"), overwrite(), game_, base_ + "/outside"});
    const auto game_before = snapshot(game_);

    ASSERT_EQ(run_loader_binary({{"GAME_DUMP", "1"}}), 0) << output_;

    EXPECT_EQ(files_seen(), GetParam().seen) << output_;
    EXPECT_EQ(snapshot(game_), game_before) << "the game folder itself is untouched";
    if (GetParam().line != nullptr) {
        EXPECT_NE(output_.find(GetParam().line), std::string::npos) << output_;
        EXPECT_NE(output_.find(names_meet_line), std::string::npos) << output_;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, LoaderPlayTrees, ::testing::ValuesIn(play_tree_cases()),
                         [](const ::testing::TestParamInfo<PlayTreeCase>& info) {
                             return std::string(info.param.label);
                         });

// A respelled tree is kept between Plays while its mod stays as it was, and
// made again once the mod changed; a native game lays the mod as it is.
TEST_F(LoaderMounts, TheRespelledTreeIsKeptBetweenPlaysAndMadeAgainWhenTheModChanges)
{
    fs::create_directories(game_ + "/Data");
    write_tree_file(mods("Night") + "/A/data/a.txt", "one");
    write_text_file(data_ + "/mods/Demo/config.ini", "[game]\nLetterCase = \"ignored\"\n");
    const std::string tree = data_ + "/overwrite/Demo/.Night.stage/respelled/pack/A";
    const std::map<std::string, std::string> env = {{"GAME_LOOK_AT", "Data/a.txt Data/b.txt"}};

    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    EXPECT_EQ(record()["Data/a.txt"], "one");
    struct stat first {};
    ASSERT_EQ(::stat((tree + "/Data").c_str(), &first), 0) << output_;

    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    struct stat again {};
    ASSERT_EQ(::stat((tree + "/Data").c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, first.st_ino) << "an unchanged mod's tree is kept";

    write_text_file(mods("Night") + "/A/data/b.txt", "two");
    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    EXPECT_EQ(record()["Data/b.txt"], "two") << "a changed mod's tree is made again";

    write_text_file(data_ + "/mods/Demo/config.ini", "[game]\nLetterCase = \"system\"\n");
    ASSERT_EQ(run_loader_binary(env), 0) << output_;
    EXPECT_EQ(record()["Data/a.txt"], "-") << "a native game keeps exact names";
    EXPECT_NE(output_.find("/mods/Demo/Night/A\n"), std::string::npos) << "the mod is its own layer\n" << output_;
}

// ------------------------------------------------------------ Windows programs

// An executable that only a mod provides is looked at as the game sees it,
// and runs through Wine; it once ran directly and failed with "Permission
// denied".
TEST_F(LoaderMounts, AWindowsProgramOnlyAModProvidesRunsThroughWine)
{
    fs::create_directories(mods("Night") + "/tool/bin");
    write_text_file(mods("Night") + "/tool/bin/tool.exe", "MZ and the rest");
    const std::string exe = game_ + "/bin/tool.exe";

    ASSERT_EQ(run_loader_binary(fake_wine_environment(),
                                {"--exe", exe, "--cwd", game_, "--game", "Demo", "--modpack", "Night"}),
              0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["wine"], exe);
    EXPECT_EQ(seen["first"], "MZ");
    EXPECT_NE(output_.find("a Windows program"), std::string::npos) << output_;
}

// A wineserver of the prefix that is still running outside (it lingers a few
// seconds after any Wine program) is waited for, up to 10 s, not a reason to
// refuse Play at once; one that stays is refused. It stands here as a socket
// where Debian's Wine keeps it, answering for a while.
struct WineserverCase {
    const char* name;
    int answers_ms;
    int expected;
    const char* line_part;
};

class LoaderOutsideWineserver : public LoaderMounts, public ::testing::WithParamInterface<WineserverCase> {};

TEST_P(LoaderOutsideWineserver, IsWaitedForUpToTenSeconds)
{
    const WineserverCase& c = GetParam();
    write_text_file(game_ + "/game.exe", "MZ");
    const std::string prefix = base_ + "/prefix";
    fs::create_directories(prefix);
    write_text_file(prefix + "/wineserver", base_ + "/wine-tmp\n");
    struct stat info {};
    ASSERT_EQ(stat(prefix.c_str(), &info), 0);
    char server[64];
    std::snprintf(server, sizeof server, "/server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    const std::string folder = base_ + "/wine-tmp" + server;
    fs::create_directories(folder);
    const std::string socket_path = folder + "/socket";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    // Not passed on to the loader: the server must really go when closed.
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A short queue that the loader's probes fill: it must not wait on it.
    ASSERT_EQ(listen(listening, 2), 0);
    std::thread server_ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.answers_ms));
        close(listening);
        fs::remove(socket_path);
    });

    const auto started = std::chrono::steady_clock::now();
    const int status = run_loader_binary(fake_wine_environment(), {"--exe", game_ + "/game.exe", "--cwd", game_,
                                                                   "--game", "Demo", "--modpack", "Night"});
    const auto took = std::chrono::steady_clock::now() - started;
    server_ends.join();
    EXPECT_EQ(status, c.expected) << output_;
    EXPECT_NE(output_.find("waiting up to 10 s"), std::string::npos) << output_;
    EXPECT_NE(output_.find(c.line_part), std::string::npos) << output_;
    EXPECT_EQ(record()["wine"], c.expected == 0 ? game_ + "/game.exe" : "") << "the game ran beside the server";
    EXPECT_GE(took, std::chrono::milliseconds(std::min(c.answers_ms, 10000))) << "it did not wait";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderOutsideWineserver,
    ::testing::Values(WineserverCase{"EndingWithinASecond", 1200, 0, "the outside wineserver has ended"},
                      WineserverCase{"Staying", 11500, 75, "refused: a wineserver for the prefix"}),
    [](const ::testing::TestParamInfo<WineserverCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the wrapper form

// A launcher's command (Steam's, Lutris's, Heroic's) as the loader's wrapper
// form runs it: records each argument, its working folder, a variable of
// the caller's, its PID namespace, what it sees of the game folder (by the
// absolute path and through its working folder) and its first input line;
// writes to its output; can leave a process behind, or wait for a signal
// and say which came; ends with GAME_STATUS or the signal GAME_SIGNAL.
const char* launcher_command_script = R"SH(#!/bin/sh
out="$GAME_RECORD"
: >"$out"
for a; do printf 'arg=%s\n' "$a" >>"$out"; done
echo "cwd=$(pwd)" >>"$out"
echo "variable=$LAUNCHER_VALUE" >>"$out"
echo "pidns=$(readlink /proc/self/ns/pid)" >>"$out"
echo "sees=$(cat "$GAME_FOLDER/pack.txt" 2>/dev/null || echo -)" >>"$out"
echo "here=$(cat pack.txt 2>/dev/null || echo -)" >>"$out"
IFS= read -r line && echo "input=$line" >>"$out"
echo "the command's output"
[ -n "$GAME_LEAVE_BEHIND" ] && { sleep "$GAME_LEAVE_BEHIND" & }
if [ -n "$GAME_TRAP" ]; then
    for name in INT TERM HUP; do trap "echo got=$name >>\"$out\"; exit 3" "$name"; done
    echo ready >>"$out"
    while :; do sleep 0.05; done
fi
echo done >>"$out"
[ -n "$GAME_SIGNAL" ] && kill -"$GAME_SIGNAL" $$
exit "${GAME_STATUS:-0}"
)SH";

// As Steam's container runtime does: a new user and mount namespace
// (bubblewrap) in which the game folder is bound elsewhere, the command
// started there.
const char* container_script = R"SH(#!/bin/sh
exec bwrap --unshare-user --dev-bind / / --bind "$GAME_FOLDER" "$CONTAINER_GAME" --chdir "$CONTAINER_GAME" "$@"
)SH";

// As Proton does: a verb, then Wine in a prefix of its own on the game.
const char* proton_script = R"SH(#!/bin/sh
[ "$1" = waitforexitandrun ] || exit 2
shift
export WINEPREFIX="$STEAM_COMPAT_DATA_PATH/pfx"
exec "$PROTON_WINE" "$@"
)SH";

class LoaderWrapper : public LoaderMounts {
protected:
    void SetUp() override
    {
        LoaderMounts::SetUp();
        if (IsSkipped())
            return;
        write_text_file(data_ + "/mods/Demo/config.ini",
                        "[game]\nPath = \"" + game_ + "/game.sh\"\nCWD = \"" + game_ + "/\"\n");
        write_text_file(mods("Night") + "/pack.txt", "night");
        write_text_file(game_ + "/game.txt", "game");
        for (const auto& [name, text] : {std::pair<std::string, const char*>{"command.sh", launcher_command_script},
                                         {"container.sh", container_script},
                                         {"proton.sh", proton_script}}) {
            write_text_file(base_ + "/bin/" + name, text);
            fs::permissions(base_ + "/bin/" + name, fs::perms::all);
        }
        command_ = base_ + "/bin/command.sh";
        // Launchers start the game's command in the game folder.
        start_in_ = game_;
        input_ = base_ + "/input.txt";
        write_text_file(input_, "first line\n");
    }

    // The wrapper form's command line for `command`.
    std::vector<std::string> wrapped(const std::vector<std::string>& command, bool with_pack = true) const
    {
        std::vector<std::string> arguments = {"--game", "Demo"};
        if (with_pack)
            arguments.insert(arguments.end(), {"--modpack", "Night"});
        arguments.push_back("--");
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    }

    std::map<std::string, std::string> environment(std::map<std::string, std::string> more = {}) const
    {
        more["GAME_FOLDER"] = game_;
        more["LAUNCHER_VALUE"] = "the caller's";
        return more;
    }

    // The arguments the command recorded, in order.
    std::vector<std::string> recorded_arguments() const
    {
        std::vector<std::string> arguments;
        const std::string text = read_text_file(record_);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (text.compare(start, 4, "arg=") == 0)
                arguments.push_back(text.substr(start + 4, end - start - 4));
        return arguments;
    }

    // Waits up to 20 s for the record to hold `name`.
    bool wait_for_record(const std::string& name)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (record().count(name) == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return record().count(name) == 1;
    }

    std::string command_;
};

// Steam's own long command (its reaper, SteamLaunch AppId=..., a second
// "--") and arguments a shell would change, passed on byte for byte; the
// command runs in the caller's folder with the caller's variables, input
// and output, sees the pack there and by the game folder's path, and its
// status is the loader's.
TEST_F(LoaderWrapper, RunsTheCommandExactlyAsGivenOverThePack)
{
    const std::vector<std::string> command = {command_,
                                              "SteamLaunch",
                                              "AppId=489830",
                                              "--",
                                              "/home/u/.local/share/Steam/ubuntu12_32/reaper",
                                              "SteamLaunch",
                                              "AppId=489830",
                                              "--",
                                              "with space",
                                              "$HOME `id` *",
                                              "",
                                              "a\"b'c\\d",
                                              "tab\there",
                                              "\xe2\x82\xac",
                                              std::string(4000, 'x')};
    const auto game_before = snapshot(game_);

    EXPECT_EQ(run_loader_binary(environment({{"GAME_STATUS", "7"}}), wrapped(command)), 7) << output_;

    EXPECT_EQ(recorded_arguments(), std::vector<std::string>(command.begin() + 1, command.end()));
    auto seen = record();
    EXPECT_EQ(seen["cwd"], game_);
    EXPECT_EQ(seen["variable"], "the caller's");
    EXPECT_EQ(seen["sees"], "night");
    EXPECT_EQ(seen["here"], "night") << "started in the game folder, the command sees the pack there too";
    EXPECT_EQ(seen["input"], "first line");
    EXPECT_EQ(read_text_file(base_ + "/stdout.txt"), "the command's output\n");
    // Launchers follow the game by its process ids: no PID namespace.
    EXPECT_EQ(seen["pidns"], fs::read_symlink("/proc/self/ns/pid").string());
    EXPECT_EQ(snapshot(game_), game_before) << "the game folder on disk is unchanged";
    EXPECT_NE(read_text_file(data_ + "/logs/loader.log").find("running \"" + command_ + "\" \"SteamLaunch\""),
              std::string::npos);
}

TEST_F(LoaderWrapper, WithoutAPackTakesTheCurrentOne)
{
    fs::create_directories(data_ + "/current-packs");
    write_text_file(data_ + "/current-packs/Demo.txt", "Night\n");
    EXPECT_EQ(run_loader_binary(environment(), wrapped({command_}, false)), 0) << output_;
    EXPECT_EQ(record()["sees"], "night");
    EXPECT_NE(output_.find("pack \"Night\""), std::string::npos) << output_;
}

// A container of the command's own, as Steam's runtime makes, still sees
// the pack through the folder it binds.
TEST_F(LoaderWrapper, AContainerTheCommandMakesSeesThePack)
{
    if (std::system("command -v bwrap >/dev/null") != 0)
        GTEST_SKIP() << "bubblewrap (Debian's bubblewrap package) is not installed";
    const std::string mount_point = base_ + "/container-game";
    fs::create_directories(mount_point);
    const int status = run_loader_binary(environment({{"CONTAINER_GAME", mount_point}}),
                                         wrapped({base_ + "/bin/container.sh", command_, "in", "container"}));
    if (status != 0 && output_.find("bwrap:") != std::string::npos)
        GTEST_SKIP() << "bubblewrap cannot make its namespaces here: " << output_;
    EXPECT_EQ(status, 0) << output_;
    EXPECT_EQ(recorded_arguments(), (std::vector<std::string>{"in", "container"}));
    auto seen = record();
    EXPECT_EQ(seen["cwd"], mount_point);
    EXPECT_EQ(seen["here"], "night") << "the folder the container binds is the merged one";
    EXPECT_FALSE(fs::exists(mount_point + "/pack.txt")) << "nothing reached the real folders";
}

// A Proton-like command: no Wine of the loader's, the command's own Wine on
// the game, which only the pack provides.
TEST_F(LoaderWrapper, AProtonLikeCommandRunsItsWineOnTheGameOfThePack)
{
    write_text_file(mods("Night") + "/game.exe", "MZ from the pack");
    std::map<std::string, std::string> env = environment();
    env["PROTON_WINE"] = fake_wine_environment()["WINE"];
    env["STEAM_COMPAT_DATA_PATH"] = base_ + "/compatdata/489830";
    EXPECT_EQ(run_loader_binary(env, wrapped({base_ + "/bin/proton.sh", "waitforexitandrun", "game.exe"})), 0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["wine"], "game.exe");
    EXPECT_EQ(seen["first"], "MZ");
    EXPECT_EQ(output_.find("a Windows program"), std::string::npos) << "the loader chose no Wine itself";
}

TEST_F(LoaderWrapper, NothingTheCommandLeavesBehindOutlivesTheLoader)
{
    const std::string token = "1.5" + std::to_string(getpid() % 1000);
    EXPECT_EQ(run_loader_binary(environment({{"GAME_LEAVE_BEHIND", token}}), wrapped({command_})), 0) << output_;
    EXPECT_EQ(record().count("done"), 1u);
    EXPECT_FALSE(process_with("sleep " + token)) << "the loader ended before the process the command left";
}

// A kill -9 of the loader ends the command too: it must not go on in the
// overlay once the lock is free.
TEST_F(LoaderWrapper, KillingTheLoaderEndsTheCommand)
{
    const std::string token = "token-" + std::to_string(getpid());
    run_loader_binary(environment({{"GAME_TRAP", "1"}}), wrapped({command_, token}), true);
    ASSERT_TRUE(wait_for_record("ready")) << read_text_file(base_ + "/stderr.txt");
    ASSERT_TRUE(process_with(token));
    const pid_t loader = std::stoi(read_text_file(base_ + "/loader.pid"));
    ASSERT_EQ(kill(loader, SIGKILL), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (process_with(token) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_with(token)) << "the command outlived the loader";
    EXPECT_EQ(read_text_file("/proc/self/mountinfo").find(game_ + " "), std::string::npos);
}

class LoaderWrapperStatus : public LoaderWrapper, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LoaderWrapperStatus, IsTheCommands)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(run_loader_binary(environment({{c.variable, c.value}}), wrapped({command_})), c.expected) << output_;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderWrapperStatus,
                         ::testing::Values(StatusCase{"Zero", "GAME_STATUS", "0", 0},
                                           StatusCase{"Hundred", "GAME_STATUS", "100", 100},
                                           StatusCase{"KilledByTerm", "GAME_SIGNAL", "TERM", 128 + 15},
                                           StatusCase{"KilledByKill", "GAME_SIGNAL", "KILL", 128 + 9}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

class LoaderWrapperSignal : public LoaderWrapper, public ::testing::WithParamInterface<int> {};

TEST_P(LoaderWrapperSignal, ReachesTheCommandWhoseStatusIsTheLoaders)
{
    run_loader_binary(environment({{"GAME_TRAP", "1"}}), wrapped({command_}), true);
    ASSERT_TRUE(wait_for_record("ready")) << read_text_file(base_ + "/stderr.txt");
    const pid_t loader = std::stoi(read_text_file(base_ + "/loader.pid"));
    ASSERT_EQ(kill(loader, GetParam()), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(base_ + "/status.txt") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::map<int, std::string> names = {{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}};
    EXPECT_EQ(record()["got"], names.at(GetParam()));
    EXPECT_EQ(read_text_file(base_ + "/status.txt"), "3\n") << read_text_file(base_ + "/stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Signals, LoaderWrapperSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt"
                                                : info.param == SIGTERM ? "Terminate"
                                                                        : "HangUp");
                         });

struct WrapperRefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "{command}" stands for the command
    const char* current_pack;            // written as the current pack when not null
    int expected;
    const char* line_part;
};

class LoaderWrapperRefusals : public LoaderWrapper, public ::testing::WithParamInterface<WrapperRefusalCase> {};

TEST_P(LoaderWrapperRefusals, SayWhyAndStartNothing)
{
    const WrapperRefusalCase& c = GetParam();
    if (c.current_pack != nullptr) {
        fs::create_directories(data_ + "/current-packs");
        write_text_file(data_ + "/current-packs/Demo.txt", c.current_pack);
    }
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
        if (argument == "{command}")
            argument = command_;
    EXPECT_EQ(run_loader_binary(environment(), arguments), c.expected) << output_;
    EXPECT_NE(output_.find(c.line_part), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_)) << "the command ran";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderWrapperRefusals,
    ::testing::Values(
        WrapperRefusalCase{"NoGame", {"--modpack", "Night", "--", "{command}"}, nullptr, 64,
                           "option --game is missing"},
        WrapperRefusalCase{"NoCommand", {"--game", "Demo", "--"}, nullptr, 64, "no command after \"--\""},
        WrapperRefusalCase{"AnOptionOfPlaysForm", {"--game", "Demo", "--exe", "x", "--", "{command}"}, nullptr, 64,
                           "usage: loader.exe --game NAME [--modpack PACK] -- COMMAND [ARGUMENTS...]"},
        WrapperRefusalCase{"GameGivenTwice", {"--game", "Demo", "--game", "Demo", "--", "{command}"}, nullptr, 64,
                           "option --game given twice"},
        WrapperRefusalCase{"GameNameGoesUp", {"--game", "..", "--", "{command}"}, nullptr, 65,
                           "not a plain folder name"},
        WrapperRefusalCase{"NoCurrentPack", {"--game", "Demo", "--", "{command}"}, nullptr, 65,
                           "no pack given and none recorded for game \"Demo\""},
        WrapperRefusalCase{"CurrentPackGone", {"--game", "Demo", "--", "{command}"}, "Gone\n", 65,
                           "the mod folder"},
        WrapperRefusalCase{"CurrentPackDamaged", {"--game", "Demo", "--", "{command}"}, "a\nb\n", 65,
                           "holds more than one line"},
        WrapperRefusalCase{"NoSuchGame", {"--game", "Other", "--modpack", "Night", "--", "{command}"}, nullptr, 65,
                           "refused: the game file"}),
    [](const ::testing::TestParamInfo<WrapperRefusalCase>& info) { return std::string(info.param.name); });

}  // namespace

// ------------------------------------------------------------ several folders

// A game shaped like the most modded ones: the program in its root, the
// mods' data in Data/, settings and saves in a Documents-like folder. Mods
// reach the root and the settings through their "@Root" and "@Settings"
// folders; the game starts in its root and writes a save in the settings.
struct SettingsCase {
    const char* name;
    bool per_pack;       // [per_pack] Settings = "yes"
    bool settings_mod;   // a mod brings a file for @Settings
    const char* saves;   // where the save rests after a Play, below the data directory
    bool legacy = false; // the older mount call
};

class GameOfThreeFolders : public LoaderMounts {
protected:
    void SetUp() override
    {
        LoaderMounts::SetUp();
        if (IsSkipped())
            return;
        settings_ = base_ + "/home/Documents/MyGames/Demo";
        fs::create_directories(game_ + "/Data/textures");
        fs::create_directories(settings_);
        fs::create_directories(mods("Day"));
        write_text_file(game_ + "/Data/textures/sky.dds", "game sky");
        write_text_file(game_ + "/Data/base.esm", "game");
        write_text_file(game_ + "/game.ini", "game");
        write_text_file(settings_ + "/prefs.ini", "real prefs");
    }

    void write_game_file(bool per_pack, const std::string& more_of_game = std::string())
    {
        write_text_file(data_ + "/mods/Demo/config.ini",
                        "[game]\nPath = \"" + game_ + "/game.sh\"\nCWD = \"" + game_ + "/\"\n" + more_of_game +
                            "\n[folders]\nMods = \"" +
                            game_ + "/Data/\"\nRoot = \"" + game_ + "/\"\nSettings = \"" + settings_ + "/\"\n" +
                            (per_pack ? "\n[per_pack]\nSettings = \"yes\"\n" : ""));
    }

    // Plays `pack`; the game looks at the files the tests name and writes a
    // save into the settings.
    int play(const std::string& pack)
    {
        const std::map<std::string, std::string> env = {
            {"GAME_LOOK_AT", "Data/textures/sky.dds Data/plugin.esp extender.dll game.ini " + settings_ +
                                 "/prefs.ini " + settings_ + "/tweak.ini " + settings_ + "/save.ess"},
            {"GAME_WRITE_MOD_FILE", settings_ + "/save.ess"},
            {"GAME_DUMP", "1"}};
        auto with = env;
        if (legacy_)
            with["TALLOWICK_LOADER_MOUNT"] = "legacy";
        return run_loader_binary(with, {"--exe", game_ + "/game.sh", "--cwd", game_, "--game", "Demo", "--modpack",
                                        pack});
    }

    std::string settings_;
    bool legacy_ = false;
};

class LoaderGameFolders : public GameOfThreeFolders, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(LoaderGameFolders, TheGameSeesEveryFolderLaidAndEachPackKeepsItsOwnSaves)
{
    const SettingsCase& row = GetParam();
    legacy_ = row.legacy;
    write_game_file(row.per_pack);
    // Night: a Data mod, a script extender for the root with a plugin for
    // Data beside it, and a settings tweak.
    for (const char* folder : {"/textures/textures", "/extender/@Root"})
        fs::create_directories(mods("Night") + folder);
    write_text_file(mods("Night") + "/textures/textures/sky.dds", "mod sky");
    write_text_file(mods("Night") + "/extender/@Root/extender.dll", "extender");
    write_text_file(mods("Night") + "/extender/plugin.esp", "plugin");
    if (row.settings_mod) {
        fs::create_directories(mods("Night") + "/tweaks/@settings");
        write_text_file(mods("Night") + "/tweaks/@settings/tweak.ini", "tweak");
    }
    const auto root_before = snapshot(game_);
    const auto settings_before = snapshot(settings_);

    ASSERT_EQ(play("Night"), 0) << output_;
    auto seen = record();
    EXPECT_EQ(seen["cwd"], game_) << "the game starts in its root";
    EXPECT_EQ(seen["Data/textures/sky.dds"], "mod sky");
    EXPECT_EQ(seen["Data/plugin.esp"], "plugin");
    EXPECT_EQ(seen["extender.dll"], "extender");
    EXPECT_EQ(seen["game.ini"], "game");
    EXPECT_EQ(seen[settings_ + "/prefs.ini"], "real prefs");
    EXPECT_EQ(seen[settings_ + "/tweak.ini"], row.settings_mod ? "tweak" : "-");
    EXPECT_EQ(seen[settings_ + "/save.ess"], "-");
    for (const auto& [key, value] : seen)
        EXPECT_EQ(key.find("@"), std::string::npos) << "no mod's @NAME folder shows: " << key;
    EXPECT_EQ(read_text_file(overwrite() + "/@Root/save.txt"), "run\n") << "the root's writes";
    EXPECT_FALSE(fs::exists(overwrite() + "/save.txt")) << "not among the mods folder's writes";
    const std::string saves = data_ + "/" + row.saves;
    EXPECT_EQ(read_text_file(saves + "/save.ess"), "changed\n") << output_;
    EXPECT_FALSE(fs::exists(data_ + "/overwrite/Demo/.Night.folders/aside")) << "the writes are back in place";

    // Day has no mods and none of Night's saves; Night sees its own again.
    ASSERT_EQ(play("Day"), 0) << output_;
    seen = record();
    EXPECT_EQ(seen["Data/textures/sky.dds"], "game sky");
    EXPECT_EQ(seen["extender.dll"], "-");
    EXPECT_EQ(seen[settings_ + "/save.ess"], "-") << "another pack's save";
    EXPECT_EQ(seen["runs"], "1");
    ASSERT_EQ(play("Night"), 0) << output_;
    seen = record();
    EXPECT_EQ(seen[settings_ + "/save.ess"], "changed");
    EXPECT_EQ(seen["runs"], "2");

    EXPECT_EQ(snapshot(game_), root_before) << "the game folder on disk is unchanged";
    EXPECT_EQ(snapshot(settings_), settings_before) << "the real settings folder is unchanged";
    if (row.per_pack) {
        EXPECT_EQ(read_text_file(data_ + "/per-pack/Demo/Night/Settings/prefs.ini"), "real prefs");
        EXPECT_EQ(read_text_file(data_ + "/per-pack/Demo/Day/Settings/prefs.ini"), "real prefs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LoaderGameFolders,
    ::testing::Values(SettingsCase{"SharedWithAMod", false, true, "overwrite/Demo/Night/@Settings"},
                      SettingsCase{"SharedWithoutMods", false, false, "overwrite/Demo/Night/@Settings"},
                      SettingsCase{"PerPackWithAMod", true, true, "overwrite/Demo/Night/@Settings"},
                      SettingsCase{"PerPackWithAModByTheOlderMountCall", true, true,
                                   "overwrite/Demo/Night/@Settings", true},
                      SettingsCase{"PerPackAlone", true, false, "per-pack/Demo/Night/Settings"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// A Play killed while the extra folders' writes were aside: the next Play
// moves them back first; when the name is taken again meanwhile, it keeps
// both and refuses, saying which.
struct AsideCase {
    const char* name;
    bool taken;   // the overwrite folder holds "@Settings" too
    int status;
};

class LoaderWritesLeftAside : public GameOfThreeFolders, public ::testing::WithParamInterface<AsideCase> {};

TEST_P(LoaderWritesLeftAside, AreMovedBackBeforeThePlay)
{
    const AsideCase& row = GetParam();
    write_game_file(false);
    const std::string aside = data_ + "/overwrite/Demo/.Night.folders/aside/@Settings";
    fs::create_directories(aside);
    write_text_file(aside + "/save.ess", "cut short");
    if (row.taken) {
        fs::create_directories(overwrite() + "/@Settings");
        write_text_file(overwrite() + "/@Settings/other.ess", "other");
    }

    ASSERT_EQ(play("Night"), row.status) << output_;
    if (row.taken) {
        EXPECT_NE(output_.find("exists too"), std::string::npos) << output_;
        EXPECT_EQ(read_text_file(aside + "/save.ess"), "cut short");
        EXPECT_EQ(read_text_file(overwrite() + "/@Settings/other.ess"), "other");
        EXPECT_FALSE(fs::exists(record_)) << "the game never started";
        return;
    }
    EXPECT_EQ(record()[settings_ + "/save.ess"], "cut short") << "the game sees them";
    EXPECT_EQ(read_text_file(overwrite() + "/@Settings/save.ess"), "changed\n");
    EXPECT_FALSE(fs::exists(aside));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderWritesLeftAside,
                         ::testing::Values(AsideCase{"NameFree", false, 0}, AsideCase{"NameTakenAgain", true, 65}),
                         [](const ::testing::TestParamInfo<AsideCase>& info) { return std::string(info.param.name); });

// Each folder of the game file is checked as the game folder is, before
// anything is mounted or copied.
struct FolderRefusalCase {
    const char* name;
    const char* settings;  // the Settings folder, relative to the test folder ("/" as is)
    const char* line_part;
};

class LoaderFolderRefusals : public GameOfThreeFolders, public ::testing::WithParamInterface<FolderRefusalCase> {};

TEST_P(LoaderFolderRefusals, SayWhichFolderAndStartNothing)
{
    const FolderRefusalCase& row = GetParam();
    settings_ = std::string(row.settings) == "/" ? std::string("/") : base_ + row.settings;
    write_game_file(true);

    EXPECT_EQ(play("Night"), 65) << output_;
    EXPECT_NE(output_.find(row.line_part), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(record_)) << "the game never started";
    EXPECT_FALSE(fs::exists(data_ + "/per-pack")) << "nothing was copied";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderFolderRefusals,
    ::testing::Values(FolderRefusalCase{"Missing", "/home/Documents/Gone", "the folder Settings"},
                      FolderRefusalCase{"TheHomeFolder", "/home", "the folder Settings"},
                      FolderRefusalCase{"TheRoot", "/", "the folder Settings"},
                      FolderRefusalCase{"HoldingTheDataDirectory", "/xdg", "the folder Settings"},
                      FolderRefusalCase{"TheRootFolderTwice", "/Games/Demo", "is the folder Root too"}),
    [](const ::testing::TestParamInfo<FolderRefusalCase>& info) { return std::string(info.param.name); });

// Letter case ignored: decided once, and each folder's mods are spelled as
// that folder spells its names.
TEST_F(GameOfThreeFolders, IgnoredLetterCaseRespellsEachFolder)
{
    write_game_file(false, "LetterCase = \"ignored\"\n");
    fs::create_directories(mods("Night") + "/sky/TEXTURES");
    write_text_file(mods("Night") + "/sky/TEXTURES/SKY.DDS", "mod sky");
    fs::create_directories(mods("Night") + "/ini/@ROOT");
    write_text_file(mods("Night") + "/ini/@ROOT/GAME.INI", "mod ini");
    fs::create_directories(mods("Night") + "/prefs/@Settings");
    write_text_file(mods("Night") + "/prefs/@Settings/Prefs.INI", "mod prefs");

    ASSERT_EQ(play("Night"), 0) << output_;
    auto seen = record();
    EXPECT_EQ(seen["Data/textures/sky.dds"], "mod sky");
    EXPECT_EQ(seen["game.ini"], "mod ini");
    EXPECT_EQ(seen[settings_ + "/prefs.ini"], "mod prefs");
    for (const auto& [key, value] : seen)
        EXPECT_TRUE(key.find("@") == std::string::npos && key.find("TEXTURES") == std::string::npos) << key;
}

// The wrapper form launchers use lays the same folders.
TEST_F(GameOfThreeFolders, TheWrapperFormLaysEveryFolder)
{
    write_game_file(true);
    fs::create_directories(mods("Night") + "/extender/@Root");
    write_text_file(mods("Night") + "/extender/@Root/extender.dll", "extender");
    write_text_file(mods("Night") + "/extender/plugin.esp", "plugin");
    start_in_ = game_;
    const std::map<std::string, std::string> env = {
        {"GAME_LOOK_AT", "Data/plugin.esp extender.dll " + settings_ + "/prefs.ini"},
        {"GAME_WRITE_MOD_FILE", settings_ + "/save.ess"}};

    ASSERT_EQ(run_loader_binary(env, {"--game", "Demo", "--modpack", "Night", "--", game_ + "/game.sh"}), 0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["Data/plugin.esp"], "plugin");
    EXPECT_EQ(seen["extender.dll"], "extender");
    EXPECT_EQ(seen[settings_ + "/prefs.ini"], "real prefs");
    EXPECT_EQ(read_text_file(data_ + "/per-pack/Demo/Night/Settings/save.ess"), "changed\n");
    EXPECT_FALSE(fs::exists(settings_ + "/save.ess"));
}

// A kill -9 of the loader while the game runs leaves the extra folders'
// writes aside; the next Play moves them back and the game sees them.
TEST_F(GameOfThreeFolders, AKilledPlaysWritesAreSeenByTheNextOne)
{
    write_game_file(false);
    const std::string token = "4344.0" + std::to_string(getpid());
    run_loader_binary({{"GAME_WAIT_FOR", base_ + "/never"},
                       {"GAME_LEAVE_BEHIND", token},
                       {"GAME_WRITE_MOD_FILE", settings_ + "/save.ess"}},
                      {"--exe", game_ + "/game.sh", "--cwd", game_, "--game", "Demo", "--modpack", "Night"}, true);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((record().count("runs") == 0 || !process_with("sleep " + token)) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(process_with("sleep " + token)) << "the game did not start";
    ASSERT_EQ(kill(std::stoi(read_text_file(base_ + "/loader.pid")), SIGKILL), 0);
    while (process_with("sleep " + token) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(data_ + "/overwrite/Demo/.Night.folders/aside/@Settings/save.ess"));

    fs::remove(record_);
    ASSERT_EQ(play("Night"), 0) << output_;
    EXPECT_EQ(record()[settings_ + "/save.ess"], "changed");
    EXPECT_EQ(record()["runs"], "2");
    EXPECT_EQ(read_text_file(overwrite() + "/@Settings/save.ess"), "changed\n");
    EXPECT_EQ(read_text_file(overwrite() + "/@Root/save.txt"), "run\nrun\n");
    EXPECT_FALSE(fs::exists(data_ + "/overwrite/Demo/.Night.folders/aside"));
}

// The mods folder kept per pack: the game sees the pack's copy of it with
// the mods over it; the real folder stays as it was.
TEST_F(GameOfThreeFolders, AModsFolderKeptPerPackIsThePacksCopy)
{
    write_text_file(data_ + "/mods/Demo/config.ini",
                    "[game]\nPath = \"" + game_ + "/game.sh\"\nCWD = \"" + game_ + "/\"\n\n[folders]\nMods = \"" +
                        game_ + "/Data/\"\n\n[per_pack]\nMods = \"yes\"\n");
    fs::create_directories(mods("Night") + "/plugin");
    write_text_file(mods("Night") + "/plugin/plugin.esp", "plugin");
    const auto data_before = snapshot(game_ + "/Data");

    ASSERT_EQ(play("Night"), 0) << output_;
    auto seen = record();
    EXPECT_EQ(seen["Data/plugin.esp"], "plugin");
    EXPECT_EQ(seen["Data/textures/sky.dds"], "game sky");
    write_text_file(game_ + "/Data/later.esp", "later");
    ASSERT_EQ(run_loader_binary({{"GAME_LOOK_AT", "Data/later.esp"}}, {"--exe", game_ + "/game.sh", "--cwd", game_,
                                                                       "--game", "Demo", "--modpack", "Night"}),
              0)
        << output_;
    EXPECT_EQ(record()["Data/later.esp"], "-") << "the copy was made at the first Play";
    fs::remove(game_ + "/Data/later.esp");
    EXPECT_EQ(snapshot(game_ + "/Data"), data_before);
    EXPECT_EQ(read_text_file(data_ + "/per-pack/Demo/Night/Mods/base.esm"), "game");
}

// A Windows program that only a mod for the root provides: read as the game
// sees its root, so it runs through Wine, and letter case (automatic) is
// then ignored in the mods folder too.
TEST_F(GameOfThreeFolders, AWindowsProgramAModBringsToTheRootDecidesTheLetterCase)
{
    write_game_file(false);
    fs::create_directories(mods("Night") + "/tool/@Root");
    write_text_file(mods("Night") + "/tool/@Root/tool.exe", "MZ and the rest");
    fs::create_directories(mods("Night") + "/sky/TEXTURES");
    write_text_file(mods("Night") + "/sky/TEXTURES/SKY.DDS", "mod sky");
    const std::string exe = game_ + "/tool.exe";

    ASSERT_EQ(run_loader_binary(fake_wine_environment(),
                                {"--exe", exe, "--cwd", game_, "--game", "Demo", "--modpack", "Night"}),
              0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["wine"], exe);
    EXPECT_EQ(seen["first"], "MZ");
    EXPECT_NE(output_.find("letter case is ignored in paths: 1 mod(s) laid respelled"), std::string::npos)
        << output_;
}

// Letter case ignored, mods respelled in each folder: one line for the Play
// that counts each mod once, however many folders it is respelled in.
TEST_F(GameOfThreeFolders, TheRespelledModsOfEveryFolderAreCountedInOneLine)
{
    write_game_file(false, "LetterCase = \"ignored\"\n");
    fs::create_directories(mods("Night") + "/sky/TEXTURES");
    write_text_file(mods("Night") + "/sky/TEXTURES/SKY.DDS", "mod sky");
    fs::create_directories(mods("Night") + "/sky/@Root");
    write_text_file(mods("Night") + "/sky/@Root/GAME.INI", "mod ini");
    fs::create_directories(mods("Night") + "/prefs/@Settings");
    write_text_file(mods("Night") + "/prefs/@Settings/PREFS.INI", "mod prefs");

    ASSERT_EQ(play("Night"), 0) << output_;
    auto seen = record();
    EXPECT_EQ(seen["Data/textures/sky.dds"], "mod sky");
    EXPECT_EQ(seen["game.ini"], "mod ini");
    EXPECT_EQ(seen[settings_ + "/prefs.ini"], "mod prefs");
    const std::string line = "letter case is ignored in paths: ";
    const size_t first = output_.find(line);
    ASSERT_NE(first, std::string::npos) << output_;
    const std::string counted = line + "2 mod(s) laid respelled";
    EXPECT_EQ(output_.compare(first, counted.size(), counted), 0) << output_;
    EXPECT_EQ(output_.find(line, first + 1), std::string::npos) << "said once for the Play:\n" << output_;
}

// Letter case ignored, one mod with two spellings of "@Root": both reach
// the root, the later in byte order above, each laid as a tree of its own.
TEST_F(GameOfThreeFolders, TwoSpellingsOfAnExtraFolderInOneModBothReachIt)
{
    write_game_file(false, "LetterCase = \"ignored\"\n");
    // Both need respelling: the root spells the names otherwise.
    write_text_file(game_ + "/one.dll", "game");
    write_text_file(game_ + "/two.dll", "game");
    fs::create_directories(mods("Night") + "/tool/@ROOT");
    fs::create_directories(mods("Night") + "/tool/@root");
    write_text_file(mods("Night") + "/tool/@ROOT/ONE.DLL", "one");
    write_text_file(mods("Night") + "/tool/@ROOT/both.dll", "upper");
    write_text_file(mods("Night") + "/tool/@root/TWO.DLL", "two");
    write_text_file(mods("Night") + "/tool/@root/BOTH.dll", "lower");

    ASSERT_EQ(run_loader_binary({{"GAME_LOOK_AT", "one.dll two.dll both.dll"}},
                                {"--exe", game_ + "/game.sh", "--cwd", game_, "--game", "Demo", "--modpack", "Night"}),
              0)
        << output_;
    auto seen = record();
    EXPECT_EQ(seen["one.dll"], "one");
    EXPECT_EQ(seen["two.dll"], "two");
    EXPECT_EQ(seen["both.dll"], "lower") << "\"@root\" comes after \"@ROOT\" in byte order";
}
