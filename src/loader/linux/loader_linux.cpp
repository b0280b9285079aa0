// The loader's Linux side: every system call it makes lives here.
#include "loader/linux/loader_linux.h"

#include "loader/loader_exit_codes.h"
#include "platform/platform.h"


#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Say = std::function<void(const std::string&)>;

// The longest value the new mount API takes for one option.
constexpr size_t max_fsconfig_value = 255;
// The older mount call cuts its option text at one page less the final zero.
constexpr size_t max_legacy_options = 4095;

std::string error_text(int code)
{
    return std::strerror(code);
}

// The first line of a /proc/sys file, or "" when it is missing.
std::string sysctl_value(const char* path)
{
    std::ifstream in(path);
    std::string value;
    std::getline(in, value);
    return value;
}

bool write_proc_file(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Why the system refused a user namespace, and what an administrator can
// change, in one line.
std::string namespace_refusal(const std::string& what, int code)
{
    const std::string prefix = "cannot run the game in a private namespace: " + what + " (" +
                               error_text(code) + "): ";
    if (sysctl_value("/proc/sys/kernel/unprivileged_userns_clone") == "0")
        return prefix + "user namespaces are turned off (kernel.unprivileged_userns_clone = 0); an "
                        "administrator can allow them with \"sysctl -w kernel.unprivileged_userns_clone=1\"";
    if (sysctl_value("/proc/sys/user/max_user_namespaces") == "0")
        return prefix + "user namespaces are turned off (user.max_user_namespaces = 0); an "
                        "administrator can allow them with \"sysctl -w user.max_user_namespaces=10000\"";
    if (sysctl_value("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1")
        return prefix + "AppArmor restricts unprivileged user namespaces "
                        "(kernel.apparmor_restrict_unprivileged_userns = 1); an administrator can "
                        "give loader.exe an AppArmor profile that allows \"userns\", or run "
                        "\"sysctl -w kernel.apparmor_restrict_unprivileged_userns=0\"";
    if (code == ENOSPC || code == EUSERS)
        return prefix + "the limit of user namespaces is reached (user.max_user_namespaces)";
    return prefix + "the system (a security policy or a container) does not allow user namespaces "
                    "here; an administrator must allow unprivileged user namespaces";
}

// Why the system refused a mount inside a user namespace it allowed, in one
// line: unlike a refused namespace, no setting of the kernel's names it.
std::string mount_refusal(const std::string& what, int code)
{
    if (sysctl_value("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1")
        return namespace_refusal(what, code);
    return "cannot run the game in a private namespace: " + what + " (" + error_text(code) +
           "): user namespaces are allowed here, but mounts in them are not (a security policy such as "
           "seccomp, AppArmor or SELinux, or a container's settings); an administrator must allow "
           "mounting an overlay and a tmpfs inside unprivileged user namespaces";
}

// Enters a new user namespace with this user mapped to itself, and a new
// mount namespace whose mounts do not propagate back.
bool enter_user_and_mount_namespace(const Say& say)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        say(namespace_refusal("a new user and mount namespace was refused", errno));
        return false;
    }
    // Without "deny" an unprivileged process may not write its gid_map.
    write_proc_file("/proc/self/setgroups", "deny");
    if (!write_proc_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !write_proc_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
        say(namespace_refusal("the user could not be mapped into its namespace", errno));
        return false;
    }
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return true;
}

// The kernel's own messages about a failed fsconfig, one line.
std::string fs_context_messages(int fs)
{
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t length = read(fs, buffer, sizeof buffer - 1);
        if (length <= 0)
            break;
        std::string message(buffer, static_cast<size_t>(length));
        // "e overlayfs: ..." (error), "w ..." (warning), "i ..." (information)
        if (message.size() > 2 && message[1] == ' ')
            message = message.substr(2);
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

// A value the new mount API takes: the path itself, or for a path longer
// than it takes, the /proc/self/fd link of the folder opened here.
bool path_value(const std::string& path, std::vector<int>& opened, std::string& value)
{
    if (path.size() <= max_fsconfig_value) {
        value = path;
        return true;
    }
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    opened.push_back(fd);
    value = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

enum class MountResult { mounted, unsupported, failed };

// The new mount API: fsopen, fsconfig with one "lowerdir+" per layer,
// fsmount and move_mount. `unsupported` when the kernel lacks the API or
// "lowerdir+" (before 6.8).
MountResult mount_with_new_api(const FolderMount& launch, unsigned int attributes, std::string& failure,
                               int& code)
{
    const int fs = fsopen("overlay", FSOPEN_CLOEXEC);
    if (fs < 0) {
        code = errno;
        if (code == ENOSYS)
            return MountResult::unsupported;
        failure = "fsopen(\"overlay\") failed: " + error_text(code);
        return MountResult::failed;
    }
    std::vector<int> opened;
    auto done = [&](MountResult result) {
        for (int fd : opened)
            close(fd);
        close(fs);
        return result;
    };
    auto set = [&](const char* key, const std::string& path, std::string& what) {
        std::string value;
        if (!path_value(path, opened, value)) {
            code = errno;
            what = std::string(key) + " \"" + path + "\": " + error_text(code);
            return false;
        }
        if (fsconfig(fs, FSCONFIG_SET_STRING, key, value.c_str(), 0) != 0) {
            code = errno;
            const std::string kernel = fs_context_messages(fs);
            what = std::string(key) + " \"" + path + "\": " + error_text(code) +
                   (kernel.empty() ? "" : " (" + kernel + ")");
            return false;
        }
        return true;
    };

    if (fsconfig(fs, FSCONFIG_SET_FLAG, "userxattr", nullptr, 0) != 0) {
        code = errno;
        failure = "the overlay does not take \"userxattr\": " + error_text(code) + " " + fs_context_messages(fs);
        return done(MountResult::failed);
    }
    for (size_t i = 0; i < launch.layers.size(); ++i) {
        std::string what;
        if (!set("lowerdir+", launch.layers[i], what)) {
            // A kernel before 6.8 does not know "lowerdir+" at all.
            if (i == 0 && code == EINVAL)
                return done(MountResult::unsupported);
            failure = "the layer " + what;
            return done(MountResult::failed);
        }
    }
    std::string what;
    if (!set("upperdir", launch.upper, what) || !set("workdir", launch.work, what)) {
        failure = "the overlay refused " + what;
        return done(MountResult::failed);
    }
    if (fsconfig(fs, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0) {
        code = errno;
        const std::string kernel = fs_context_messages(fs);
        failure = "the overlay could not be created: " + error_text(code) +
                  (kernel.empty() ? "" : " (" + kernel + ")");
        return done(MountResult::failed);
    }
    const int mount_fd = fsmount(fs, FSMOUNT_CLOEXEC, attributes);
    if (mount_fd < 0) {
        code = errno;
        failure = "fsmount failed: " + error_text(code);
        return done(MountResult::failed);
    }
    const int moved = move_mount(mount_fd, "", AT_FDCWD, launch.target.c_str(), MOVE_MOUNT_F_EMPTY_PATH);
    code = errno;
    close(mount_fd);
    if (moved != 0) {
        failure = "the overlay could not be placed over \"" + launch.target + "\": " + error_text(code);
        return done(MountResult::failed);
    }
    return done(MountResult::mounted);
}

// Room for one descriptor per layer, the upper and work folders, and the
// loader's own few: raises the soft limit towards the hard one when short.
void allow_descriptors(size_t count)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= count)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= count ? count : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The older mount(2) call with one option text, which the kernel cuts at one
// page. Every folder is opened here and named by its descriptor number,
// relative to /proc/self/fd as the working folder: three or four bytes a
// layer, whatever the paths, so 500 layers fit and nothing needs escaping.
bool mount_with_legacy_call(const FolderMount& launch, unsigned long flags, std::string& failure, int& code)
{
    std::vector<int> opened;
    // The working folder to return to (a relative --exe is read from it).
    const int previous = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    auto done = [&](bool result) {
        for (int fd : opened)
            close(fd);
        if (previous >= 0) {
            if (fchdir(previous) != 0) {
                // The game enters its own working folder later anyway.
            }
            close(previous);
        }
        return result;
    };
    allow_descriptors(launch.layers.size() + 64);
    auto open_folder = [&](const std::string& path, std::string& name) {
        const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            code = errno;
            failure = "cannot open the folder \"" + path + "\": " + error_text(code);
            return false;
        }
        opened.push_back(fd);
        name = std::to_string(fd);
        return true;
    };
    std::string options = "userxattr,lowerdir=", name;
    for (size_t i = 0; i < launch.layers.size(); ++i) {
        if (!open_folder(launch.layers[i], name))
            return done(false);
        options += (i > 0 ? ":" : "") + name;
    }
    if (!open_folder(launch.upper, name))
        return done(false);
    options += ",upperdir=" + name;
    if (!open_folder(launch.work, name))
        return done(false);
    options += ",workdir=" + name;
    if (options.size() > max_legacy_options) {
        code = E2BIG;
        failure = "the overlay's options take " + std::to_string(options.size()) + " bytes, more than the " +
                  std::to_string(max_legacy_options) + " the older mount call takes (this kernel lacks the newer one)";
        return done(false);
    }
    if (chdir("/proc/self/fd") != 0) {
        code = errno;
        failure = "cannot enter /proc/self/fd: " + error_text(code);
        return done(false);
    }
    if (mount("overlay", launch.target.c_str(), "overlay", flags, options.c_str()) != 0) {
        code = errno;
        failure = "the overlay mount failed: " + error_text(code);
        return done(false);
    }
    return done(true);
}

// The target's own noexec, nosuid and nodev, which a fresh mount over it
// would lift: as mount(2) flags and as fsmount attributes.
struct KeptFlags {
    unsigned long mount_flags = 0;
    unsigned int attributes = 0;
    std::string names;
};

KeptFlags flags_of(const std::string& target)
{
    KeptFlags kept;
    struct statvfs info {};
    if (statvfs(target.c_str(), &info) != 0)
        return kept;
    const struct {
        unsigned long statvfs_flag;
        unsigned long mount_flag;
        unsigned int attribute;
        const char* name;
    } table[] = {{ST_NOEXEC, MS_NOEXEC, MOUNT_ATTR_NOEXEC, "noexec"},
                 {ST_NOSUID, MS_NOSUID, MOUNT_ATTR_NOSUID, "nosuid"},
                 {ST_NODEV, MS_NODEV, MOUNT_ATTR_NODEV, "nodev"}};
    for (const auto& row : table) {
        if ((info.f_flag & row.statvfs_flag) == 0)
            continue;
        kept.mount_flags |= row.mount_flag;
        kept.attributes |= row.attribute;
        kept.names += (kept.names.empty() ? "" : ", ") + std::string(row.name);
    }
    return kept;
}

// Mounts the overlay of one folder; says which mechanism worked (the first
// mount in full, each later one with its folder). False after saying why not.
bool mount_overlay(const FolderMount& launch, bool legacy_only, bool first, const Say& say, int& status)
{
    std::string failure;
    int code = 0;
    const KeptFlags kept = flags_of(launch.target);
    MountResult result = MountResult::unsupported;
    if (!legacy_only)
        result = mount_with_new_api(launch, kept.attributes, failure, code);
    const std::string mechanism =
        first ? "mechanism: user, mount and PID namespace; overlay mounted with "
              : "the overlay over \"" + launch.target + "\" mounted with ";
    if (result == MountResult::mounted) {
        say(mechanism + "fsopen/fsconfig (lowerdir+)");
    } else if (result == MountResult::unsupported) {
        result = mount_with_legacy_call(launch, kept.mount_flags, failure, code) ? MountResult::mounted
                                                                                   : MountResult::failed;
        if (result == MountResult::mounted)
            say(mechanism + "mount(2)");
    }
    if (result == MountResult::mounted && !kept.names.empty())
        say("the game folder's mount flags are kept: " + kept.names);
    if (result == MountResult::failed) {
        status = loader_exit_system;
        if (code == EPERM || code == EACCES) {
            say(mount_refusal("the overlay mount over \"" + launch.target + "\" was refused", code));
            status = loader_exit_unavailable;
        } else if (code == ENODEV) {
            say("cannot mount the overlay: this kernel has no overlay filesystem; an administrator "
                "can load it with \"modprobe overlay\"");
            status = loader_exit_unavailable;
        } else if (code == E2BIG) {
            say("cannot mount the overlay: " + failure);
            status = loader_exit_usage;
        } else {
            say("cannot mount the overlay: " + failure);
        }
        return false;
    }
    // A work folder the overlay cannot use leaves it read-only without an error.
    struct statvfs info {};
    if (statvfs(launch.target.c_str(), &info) != 0 || (info.f_flag & ST_RDONLY) != 0) {
        say("the overlay came up read-only: the work folder \"" + launch.work +
            "\" cannot be used (check its owner and mode, and that it is on the filesystem of \"" +
            launch.upper + "\")");
        status = loader_exit_system;
        return false;
    }
    return true;
}

// Binds the folder `launch.bind` over `launch.target` (a pack's own copy in
// place of the real folder). False after saying why not.
bool bind_folder(const FolderMount& launch, const Say& say, int& status)
{
    if (mount(launch.bind.c_str(), launch.target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0) {
        say("the pack's own copy \"" + launch.bind + "\" bound over \"" + launch.target + "\"");
        return true;
    }
    const int code = errno;
    if (code == EPERM || code == EACCES) {
        say(mount_refusal("binding \"" + launch.bind + "\" over \"" + launch.target + "\" was refused", code));
        status = loader_exit_unavailable;
    } else {
        say("cannot bind the pack's own copy \"" + launch.bind + "\" over \"" + launch.target +
            "\": " + error_text(code));
        status = loader_exit_system;
    }
    return false;
}

// Lays every folder of `launch`, in its order. False after a line.
bool mount_folders(const NamespaceLaunch& launch, const Say& say, int& status)
{
    bool first = true;
    for (const FolderMount& folder : launch.mounts) {
        if (folder.layers.empty() ? !bind_folder(folder, say, status)
                                  : !mount_overlay(folder, launch.legacy_only, first, say, status))
            return false;
        first = first && folder.layers.empty();
    }
    return true;
}

// A private folder for Wine's server sockets: a wineserver outside the
// namespace cannot be reached, and the game's server is its own.
bool private_wine_socket_folder(const Say& say)
{
    const std::string folder = "/tmp/.wine-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        say("cannot make Wine's socket folder \"" + folder + "\": " + error_text(errno));
        return false;
    }
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) {
        const int code = errno;
        say(code == EPERM || code == EACCES
                ? mount_refusal("the tmpfs for Wine's server over \"" + folder + "\" was refused", code)
                : "cannot give Wine a private socket folder over \"" + folder + "\": " + error_text(code));
        return false;
    }
    return true;
}

int status_code(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return loader_exit_system;
}

// Waits for the namespace's process `pid` and gives its status as the
// loader's (128 + N for signal N).
int wait_for_namespace(pid_t pid, const Say& say)
{
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0) {
        if (errno != EINTR) {
            say("lost the game's namespace: " + error_text(errno));
            return loader_exit_system;
        }
    }
    return status_code(wait_status);
}

volatile sig_atomic_t forward_to = 0;

void forward_signal(int signal_number)
{
    if (forward_to > 0)
        kill(static_cast<pid_t>(forward_to), signal_number);
}

// SIGTERM and SIGHUP (and SIGINT when `interrupt`) go on to `pid`.
void forward_signals_to(pid_t pid, bool interrupt = false)
{
    forward_to = pid;
    struct sigaction action {};
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A launcher stops its game with SIGINT to the process it started.
    if (interrupt)
        sigaction(SIGINT, &action, nullptr);
    // The terminal sends these to the game itself (same process group).
    action.sa_handler = SIG_IGN;
    if (!interrupt)
        sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
}

// Reaps every child that ends until `child` does; its wait status, or -1
// when there is nothing left to wait for.
int reap_until(pid_t child)
{
    for (;;) {
        int wait_status = 0;
        const pid_t ended = waitpid(-1, &wait_status, 0);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ended == child)
            return wait_status;
    }
}

// Reaps children until none is left: a subreaper's wait for everything a
// run left behind.
void reap_all()
{
    while (reap_until(-2) != -1) {
    }
}

std::vector<char*> argv_of(const std::vector<std::string>& items)
{
    std::vector<char*> argv;
    for (const std::string& item : items)
        argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs in the game's process after fork: enters the working directory and
// executes the game. On failure writes errno into `report` and ends.
[[noreturn]] void exec_game(const NamespaceLaunch& launch, int report)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaction(signal_number, &action, nullptr);
    int stage = 0;
    if (chdir(launch.cwd.c_str()) == 0) {
        stage = 1;
        std::vector<char*> argv = argv_of(launch.command);
        execvp(argv[0], argv.data());
    }
    const int report_data[2] = {stage, errno};
    ssize_t ignored = write(report, report_data, sizeof report_data);
    (void)ignored;
    _exit(loader_exit_not_started);
}

// Starts `launch.command` in `launch.cwd` in a child (ended with its parent
// when `with_parent`), passes this process's signals on to it (SIGINT too
// when `with_parent`: the wrapper form) and makes sure it started. Its pid,
// or -1 with the loader's status in `status` after a line.
pid_t start_game(const NamespaceLaunch& launch, bool with_parent, const Say& say, int& status)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        say("cannot start the game: " + error_text(errno));
        status = loader_exit_system;
        return -1;
    }
    const pid_t game = fork();
    if (game < 0) {
        say("cannot start the game: " + error_text(errno));
        status = loader_exit_system;
        return -1;
    }
    if (game == 0) {
        // Killed with the loader (and so its parent), the command must not
        // go on in the overlay once the lock is free for another run.
        if (with_parent)
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(report[0]);
        exec_game(launch, report[1]);
    }
    close(report[1]);
    forward_signals_to(game, with_parent);
    int failure[2] = {0, 0};
    ssize_t got;
    do {
        got = read(report[0], failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        if (failure[0] == 0)
            say("cannot enter the game's working directory \"" + launch.cwd + "\": " + error_text(failure[1]));
        else
            say("cannot start \"" + launch.command[0] + "\": " + error_text(failure[1]));
        waitpid(game, nullptr, 0);
        status = loader_exit_not_started;
        return -1;
    }
    return game;
}

// The first process of the PID namespace: starts the game, reaps every
// process that ends, waits for Wine's server after the game, and ends with
// the game's status, which ends every process left in the namespace.
[[noreturn]] void namespace_init(const NamespaceLaunch& launch, const Say& say)
{
    // The holder's end ends the namespace too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int status = 0;
    const pid_t game = start_game(launch, false, say, status);
    if (game < 0)
        _exit(status);

    const auto wait_for = reap_until;
    const int game_status = wait_for(game);
    if (launch.wine) {
        // The server writes the registry when it ends; the namespace must
        // outlive it.
        const pid_t waiter = fork();
        if (waiter == 0) {
            std::vector<std::string> items = {launch.wineserver, "-w"};
            std::vector<char*> argv = argv_of(items);
            execvp(argv[0], argv.data());
            _exit(loader_exit_not_started);
        }
        if (waiter > 0)
            wait_for(waiter);
    }
    _exit(game_status < 0 ? loader_exit_system : status_code(game_status));
}

// The wrapper form inside the user and mount namespaces: starts the command
// as given, passes signals on, and, as a subreaper, waits for every process
// it leaves behind. The command's status (128 + N for signal N).
int run_wrapped_command(const NamespaceLaunch& launch, const Say& say)
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        say("cannot wait for the processes the command leaves behind: " + error_text(errno));
    int status = 0;
    const pid_t command = start_game(launch, true, say, status);
    if (command < 0)
        return status;
    const int command_status = reap_until(command);
    reap_all();
    return command_status < 0 ? loader_exit_system : status_code(command_status);
}

// Why the file `info` describes is not a plain folder (`folder`) or regular
// file of this user's own, or "".
std::string not_own(const std::string& path, const struct stat& info, bool folder)
{
    if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        return "it is a link" + (length > 0 ? " to \"" + std::string(target, static_cast<size_t>(length)) + "\""
                                            : std::string());
    }
    if (folder && !S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (!folder && !S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (info.st_uid != getuid())
        return "it belongs to user id " + std::to_string(info.st_uid) + ", not to you (user id " +
               std::to_string(getuid()) + ")";
    return std::string();
}

}  // namespace

std::string platform_not_own(const std::string& path, bool folder)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : error_text(errno);
    return not_own(path, info, folder);
}

std::string platform_make_own_folder(const std::string& path)
{
    // mkdir never follows a link in the last place: a planted one stays.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return error_text(errno);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return error_text(errno);
    return not_own(path, info, true);
}

int platform_open_own_file_for_append(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == ELOOP ? platform_not_own(path, false) : error_text(errno);
        if (error.empty())
            error = "it is a link";
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(error = not_own(path, info, false)).empty()) {
        if (error.empty())
            error = error_text(errno);
        close(fd);
        return -1;
    }
    return fd;
}

WineServerProbe platform_probe_wineserver(const std::string& prefix)
{
    WineServerProbe probe;
    struct stat info {};
    if (stat(prefix.c_str(), &info) != 0)
        return probe;
    char name[64];
    std::snprintf(name, sizeof name, "/server-%llx-%llx/socket", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    // Wine keeps its server folders in /tmp/.wine-UID; Debian's Wine in a
    // temporary folder whose name the prefix's "wineserver" file holds.
    std::vector<std::string> roots = {"/tmp/.wine-" + std::to_string(getuid())};
    std::ifstream named(prefix + "/wineserver");
    std::string folder;
    if (std::getline(named, folder) && !folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        roots.push_back(folder[0] == '/' ? folder : std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + folder);
    }
    for (const std::string& root : roots) {
        const std::string socket_path = root + name;
        if (probe.socket.empty())
            probe.socket = socket_path;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (socket_path.size() >= sizeof address.sun_path)
            continue;
        std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
        // Never blocks: a server that is busy (its queue full) is running.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                              errno == EAGAIN || errno == EINPROGRESS;
        close(fd);
        if (answered) {
            probe.socket = socket_path;
            probe.running = true;
            break;
        }
    }
    return probe;
}

namespace {

// The first `count` bytes of the file `path` (fewer when it is shorter or
// cannot be read).
std::string first_bytes_of(const std::string& path, size_t count)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    bytes.resize(count);
    const ssize_t got = read(fd, &bytes[0], count);
    close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

// The namespaces' holder, a child of the loader: enters the user and mount
// namespaces, mounts, makes the PID namespace and waits for its first
// process. The loader itself stays outside, so its own end is an ordinary one.
int hold_namespace(const NamespaceLaunch& launch, const Say& say)
{
    if (!enter_user_and_mount_namespace(say))
        return loader_exit_unavailable;
    int status = 0;
    if (!mount_folders(launch, say, status))
        return status;
    NamespaceLaunch chosen = launch;
    if (chosen.choose_command) {
        status = chosen.choose_command(first_bytes_of(chosen.exe, 2), chosen);
        if (status != 0)
            return status;
    }
    if (chosen.wine && !private_wine_socket_folder(say))
        return loader_exit_system;
    // Launchers follow the game by its process ids: no PID namespace here.
    if (chosen.wrapper)
        return run_wrapped_command(chosen, say);
    if (unshare(CLONE_NEWPID) != 0) {
        say(namespace_refusal("a new PID namespace was refused", errno));
        return loader_exit_unavailable;
    }
    const pid_t init = fork();
    if (init < 0) {
        say("cannot start the game's namespace: " + error_text(errno));
        return loader_exit_system;
    }
    if (init == 0)
        namespace_init(chosen, say);
    // Signals for the loader go to the game through the namespace's first
    // process, which passes them on.
    forward_signals_to(init);
    return wait_for_namespace(init, say);
}

}  // namespace

int platform_run_in_namespace(const NamespaceLaunch& launch, const Say& say)
{
    std::fflush(nullptr);
    // What the holder leaves when it is killed becomes the loader's to wait for.
    if (launch.wrapper && prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        say("cannot wait for the processes the command leaves behind: " + error_text(errno));
    const pid_t holder = fork();
    if (holder < 0) {
        say("cannot start the game's namespace: " + error_text(errno));
        return loader_exit_system;
    }
    if (holder == 0) {
        // The loader's end ends the namespace too.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        _exit(hold_namespace(launch, say));
    }
    forward_signals_to(holder, launch.wrapper);
    const int status = wait_for_namespace(holder, say);
    if (launch.wrapper)
        reap_all();
    return status;
}

bool platform_same_filesystem(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}
