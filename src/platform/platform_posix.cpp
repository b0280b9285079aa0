// The POSIX half of the platform layer: shell requests through xdg-open, the
// file dialog through zenity, processes through posix_spawn, files and folders
// through the system calls. It links neither SDL nor GLib, so loader.exe can
// use it; the window's handle and the trash are in platform_desktop_posix.cpp.
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>  // FICLONE
#endif

void* native_window = nullptr;

namespace {

// Waits for `pid` on a thread of its own, so the child never lingers as a
// zombie and the caller never blocks.
void reap_in_background(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// The items of `arguments` as the zero-terminated array posix_spawn takes.
// The pointers stay valid while `arguments` lives.
std::vector<char*> argv_of(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& item : arguments)
        argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// True when an executable file named `program` is found on PATH.
bool on_path(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat state;
        if (stat(candidate.c_str(), &state) == 0 && S_ISREG(state.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts `program` (looked up on PATH) with `arguments`, reaped in the
// background. False when it could not be started.
bool spawn_detached(const char* program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv = argv_of(arguments);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    reap_in_background(pid);
    return true;
}

}  // namespace

void platform_set_dll_directory() {}

bool platform_enter_program_folder()
{
    return true;  // the launcher starts the program in its own folder
}

bool platform_explore_folder(const std::string& folder)
{
    return spawn_detached("xdg-open", {"xdg-open", folder});
}

bool platform_open_file(const std::string& file)
{
    return spawn_detached("xdg-open", {"xdg-open", file});
}

namespace {

// The user's home folder (HOME, else the password database), with one "/" at
// the end, so that the dialog opens the folder and selects nothing in it;
// empty when neither knows it.
std::string home_folder_for_dialog()
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        home = entry->pw_dir;
    }
    if (!home.empty() && home.back() != '/')
        home += '/';
    return home;
}

}  // namespace

std::string platform_home_folder()
{
    std::string home = home_folder_for_dialog();
    if (home.size() > 1)
        home.pop_back();
    return home;
}

namespace {

// Runs the program arguments[0] (found on PATH) with `arguments` and puts
// what it prints on its standard output into `output`. False when it ends
// with another status than 0, or (with `error` set) when it could not be
// started. Blocks until it ends.
bool run_for_output(const std::vector<std::string>& arguments, std::string& output, std::string& error)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The dialog prints the chosen path on its standard output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::vector<char*> argv = argv_of(arguments);
    pid_t pid = 0;
    const int code = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (code != 0) {
        close(pipe_ends[0]);
        error = std::strerror(code);
        return false;
    }
    output.clear();
    char chunk[512];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], chunk, sizeof chunk);
        if (got > 0)
            output.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A cancelled dialog exits with a non-zero status and prints nothing.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs zenity with `arguments` and puts what it prints (its choice) into
// `output`. False when cancelled or (with `error` set) when no dialog could
// be shown. Blocks until it is closed.
bool run_zenity(const std::vector<std::string>& arguments, std::string& output, std::string& error)
{
    if (!on_path("zenity")) {
        error = "no file dialog program found (install zenity)";
        return false;
    }
    return run_for_output(arguments, output, error);
}

// Runs zenity with `arguments` and writes the path it prints (its choice)
// into `buffer`. False when cancelled, when the path does not fit, or (with
// `error` set) when no dialog could be shown. Blocks until it is closed.
bool choose_with_zenity(const std::vector<std::string>& arguments, char* buffer, size_t size,
                        std::string& error)
{
    std::string output;
    if (!run_zenity(arguments, output, error))
        return false;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    if (output.empty() || size == 0 || output.size() > size - 1)
        return false;
    std::memcpy(buffer, output.c_str(), output.size() + 1);
    return true;
}

}  // namespace

bool platform_choose_executable(char* buffer, size_t size, const std::string& initial_folder,
                                std::string& error)
{
    // Games here are rarely .exe files, and the program's own folder (the
    // working directory, which holds loader.exe) is no place to look for
    // them: the dialog opens in the folder asked for, else in the home
    // folder, and shows every file, with the .exe filter offered second for
    // Windows games.
    std::vector<std::string> arguments = {"zenity", "--file-selection", "--title=Select your game executable",
                                          "--file-filter=All files | *",
                                          "--file-filter=Executable (.exe) | *.exe"};
    // zenity opens a folder named with a trailing separator itself.
    std::string start = initial_folder.empty() ? home_folder_for_dialog() : initial_folder;
    if (!start.empty() && start.back() != '/')
        start += '/';
    if (!start.empty())
        arguments.push_back("--filename=" + start);
    return choose_with_zenity(arguments, buffer, size, error);
}

bool platform_choose_folder(char* buffer, size_t size, const std::string& initial_folder, std::string& error)
{
    // zenity opens a folder named with a trailing separator itself.
    std::string start = initial_folder;
    if (!start.empty() && start.back() != '/')
        start += '/';
    return choose_with_zenity({"zenity", "--file-selection", "--directory",
                               "--title=Select the folder the mods go over", "--filename=" + start},
                              buffer, size, error);
}

bool platform_choose_archives(std::vector<std::string>& chosen, const std::string& initial_folder,
                              std::string& error)
{
    // Downloads are the user's, never in the program's working folder.
    std::string start = initial_folder.empty() ? home_folder_for_dialog() : initial_folder;
    if (!start.empty() && start.back() != '/')
        start += '/';
    // One path a line: a line break is the one byte a file name here
    // hardly ever holds.
    std::string output;
    if (!run_zenity({"zenity", "--file-selection", "--multiple", "--separator=\n",
                     "--title=Select the mod archives",
                     "--file-filter=Archives | *.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 *.tar.xz *.tar.zst",
                     "--file-filter=All files | *", "--filename=" + start},
                    output, error))
        return false;
    chosen.clear();
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string::npos)
            end = output.size();
        if (end > begin)
            chosen.push_back(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return !chosen.empty();
}

std::string platform_downloads_folder()
{
    if (!on_path("xdg-user-dir"))
        return std::string();
    std::string output, error;
    if (!run_for_output({"xdg-user-dir", "DOWNLOAD"}, output, error))
        return std::string();
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    // One line, an absolute path: anything else is no folder to start in.
    if (output.empty() || output[0] != '/' || output.find('\n') != std::string::npos)
        return std::string();
    while (output.size() > 1 && output.back() == '/')
        output.pop_back();
    return output;
}

std::string platform_programs_folder()
{
    return std::string();
}

bool platform_set_current_directory(const std::string& folder)
{
    return chdir(folder.c_str()) == 0;
}

namespace {

// Starts `application` in `directory` with `arguments` as its argv, the
// descriptor changes already in `actions`, and `env` (null: ours). False
// with `error` set when it could not be started.
bool spawn_in(const std::string& application, const std::vector<std::string>& arguments,
              const std::string& directory, posix_spawn_file_actions_t& actions, char* const* env,
              pid_t& pid, std::string& error)
{
    // posix_spawn reports a missing program too, but this says it up front.
    if (access(application.c_str(), X_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char*> argv = argv_of(arguments);
    const int code = posix_spawn(&pid, application.c_str(), &actions, nullptr, argv.data(),
                                 env != nullptr ? env : environ);
    if (code != 0) {
        error = std::strerror(code);
        return false;
    }
    return true;
}

// Our environment with `name` set to `value` (replacing what it held).
std::vector<std::string> environment_with(const std::string& name, const std::string& value)
{
    std::vector<std::string> items;
    const std::string prefix = name + "=";
    for (char** item = environ; *item != nullptr; ++item) {
        if (std::strncmp(*item, prefix.c_str(), prefix.size()) != 0)
            items.emplace_back(*item);
    }
    items.push_back(prefix + value);
    return items;
}

}  // namespace

bool platform_start_process(const std::string& application, const std::vector<std::string>& arguments,
                            const std::string& directory, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pid_t pid = 0;
    const bool started = spawn_in(application, arguments, directory, actions, nullptr, pid, error);
    posix_spawn_file_actions_destroy(&actions);
    if (started)
        reap_in_background(pid);
    return started;
}

bool platform_start_watched_process(const std::string& application, const std::vector<std::string>& arguments,
                                    const std::string& directory, WatchedProcess& started, std::string& error)
{
    // Taken before the pipe, which could otherwise take a free descriptor 2.
    int program_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (program_stderr < 0)
        program_stderr = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int pipe_ends[2];
    if (program_stderr < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        if (program_stderr >= 0)
            close(program_stderr);
        return false;
    }
    // The number the child finds the program's stderr under: one the two
    // copies below do not overwrite.
    int passed_as = 3;
    while (passed_as == pipe_ends[1] || passed_as == program_stderr)
        ++passed_as;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, program_stderr, passed_as);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    const std::vector<std::string> env_items =
        environment_with(game_stderr_variable, std::to_string(passed_as));
    std::vector<char*> env = argv_of(env_items);
    pid_t pid = 0;
    const bool spawned = spawn_in(application, arguments, directory, actions, env.data(), pid, error);
    posix_spawn_file_actions_destroy(&actions);
    close(program_stderr);
    close(pipe_ends[1]);
    if (!spawned) {
        close(pipe_ends[0]);
        return false;
    }
    started.process = pid;
    started.output = pipe_ends[0];
    return true;
}

size_t platform_read_watched_output(const WatchedProcess& watched, char* buffer, size_t size)
{
    if (watched.output < 0)
        return 0;
    for (;;) {
        const ssize_t got = read(static_cast<int>(watched.output), buffer, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

void platform_close_watched_output(WatchedProcess& watched)
{
    if (watched.output >= 0)
        close(static_cast<int>(watched.output));
    watched.output = -1;
}

std::int64_t platform_wait_watched_process(WatchedProcess& watched)
{
    platform_close_watched_output(watched);
    const pid_t pid = static_cast<pid_t>(watched.process);
    watched.process = -1;
    if (pid <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool platform_write_new_file(const std::string& path, const std::string& bytes, std::string& error)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            error = count < 0 ? std::strerror(errno) : "nothing could be written";
            close(file);
            return false;
        }
        written += static_cast<size_t>(count);
    }
    if (fsync(file) != 0) {
        error = std::strerror(errno);
        close(file);
        return false;
    }
    // A failed close can be the first report of a failed write (NFS, quotas).
    if (close(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// Copies what is left of `source` into `target` with read and write.
bool copy_by_reading(int source, int target, std::string& error)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (count == 0)
            return true;
        ssize_t written = 0;
        while (written < count) {
            const ssize_t step = write(target, buffer + written, static_cast<size_t>(count - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0) {
                error = step < 0 ? std::strerror(errno) : "nothing could be written";
                return false;
            }
            written += step;
        }
    }
}

#ifdef __linux__
// Copies `source` into `target` in the kernel. 1 when done, 0 when the
// kernel cannot do it for these files (nothing written: the caller reads and
// writes instead), -1 with `error` set on a real failure.
int copy_in_kernel(int source, int target, std::string& error)
{
    bool copied_any = false;
    for (;;) {
        const ssize_t count = copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (!copied_any && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                                errno == EINVAL || errno == EBADF))
                return 0;
            error = std::strerror(errno);
            return -1;
        }
        if (count == 0)
            return 1;
        copied_any = true;
    }
}
#endif

}  // namespace

bool platform_may_execute(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

bool platform_clone_file(const std::string& source, const std::string& target, CloneKind& kind,
                         std::string& error)
{
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat state {};
    if (fstat(from, &state) != 0 || !S_ISREG(state.st_mode)) {
        error = fstat(from, &state) != 0 ? std::strerror(errno) : "not a regular file";
        close(from);
        return false;
    }
    const int to = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        state.st_mode & 07777);
    if (to < 0) {
        error = std::strerror(errno);
        close(from);
        return false;
    }
    bool copied = false;
#ifdef __linux__
    if (ioctl(to, FICLONE, from) == 0) {
        kind = CloneKind::reflink;
        copied = true;
    } else {
        const int in_kernel = copy_in_kernel(from, to, error);
        if (in_kernel < 0) {
            close(from);
            close(to);
            return false;
        }
        if (in_kernel > 0) {
            kind = CloneKind::kernel_copy;
            copied = true;
        }
    }
#endif
    if (!copied) {
        if (!copy_by_reading(from, to, error)) {
            close(from);
            close(to);
            return false;
        }
        kind = CloneKind::plain_copy;
    }
    close(from);
    // The mode given to open is cut by the umask; the copy keeps the source's.
    fchmod(to, state.st_mode & 07777);
    // A failed close can be the first report of a failed write.
    if (close(to) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool platform_replace_file(const std::string& source, const std::string& target, std::string& error)
{
    if (rename(source.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The rename itself reaches the disk with the folder's own flush; where
    // the folder cannot be flushed the rename still stands.
    const size_t separator = target.find_last_of('/');
    const std::string folder = separator == std::string::npos ? "." : target.substr(0, separator + 1);
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

bool platform_read_folder(const std::string& folder,
                          void (*visit)(void* context, const char* name, size_t length,
                                        ListedKind kind),
                          void* context, std::error_code& error, FolderReadStage& stage)
{
    // Closed however the loop ends, a throwing `visit` included.
    const std::unique_ptr<DIR, int (*)(DIR*)> open_folder(opendir(folder.c_str()), closedir);
    DIR* entries = open_folder.get();
    if (entries == nullptr) {
        error.assign(errno, std::generic_category());
        stage = FolderReadStage::opening;
        return false;
    }
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(entries);
        if (entry == nullptr) {
            if (errno != 0) {
                error.assign(errno, std::generic_category());
                stage = FolderReadStage::reading;
                complete = false;
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ListedKind kind = ListedKind::other;
        switch (entry->d_type) {
        case DT_DIR: kind = ListedKind::folder; break;
        case DT_LNK: kind = ListedKind::link; break;
        case DT_UNKNOWN: kind = ListedKind::unknown; break;
        default: break;
        }
        visit(context, name, std::strlen(name), kind);
    }
    return complete;
}

std::string platform_cache_folder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    if (cache != nullptr && cache[0] == '/') {
        folder = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        folder = std::string(home) + "/.cache";
    }
    return folder + "/Quornhal/tallowick/";
}

std::string platform_data_folder()
{
    // Exactly as SDL 2 builds its "pref path": $XDG_DATA_HOME when set (even
    // empty or relative), else $HOME/.local/share; one "/" unless the value
    // already ends with one; every folder on the way made with mode 0700.
    std::string folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* base = data != nullptr ? data : std::getenv("HOME");
    if (base == nullptr)
        return {};
    folder = base;
    const char* append = data != nullptr ? "/" : "/.local/share/";
    if (!folder.empty() && folder.back() == '/')
        ++append;
    folder += append;
    folder += "Quornhal/tallowick";
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string parent = folder.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder + "/";
}

int platform_try_lock_file(const std::string& path, FileLock& lock, std::string& error)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        close(fd);
        if (code == EWOULDBLOCK)
            return 0;
        error = std::strerror(code);
        return -1;
    }
    lock.handle = fd;
    return 1;
}

void platform_unlock_file(FileLock& lock)
{
    if (lock.handle >= 0)
        close(static_cast<int>(lock.handle));  // closing the descriptor releases the flock
    lock.handle = -1;
}

void* platform_utf8_text_on_this_thread()
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return nullptr;
    struct Saved {
        locale_t previous;
        locale_t own;
    };
    return new Saved{uselocale(utf8), utf8};
}

void platform_restore_thread_text(void* previous)
{
    struct Saved {
        locale_t previous;
        locale_t own;
    };
    if (previous == nullptr)
        return;
    Saved* saved = static_cast<Saved*>(previous);
    uselocale(saved->previous);
    freelocale(saved->own);
    delete saved;
}

void platform_use_parent_console() {}

std::string platform_link_on_the_way(const std::string& root, const std::string& path)
{
    if (path.compare(0, root.size(), root) != 0)
        return "\"" + path + "\": it does not lie in \"" + root + "\"";
    int folder = open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT ? std::string() : "\"" + root + "\": " + std::strerror(errno);
    std::string problem;
    size_t start = root.size();
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // The path's own text up to this part, as the caller wrote it.
        const std::string walked = path.substr(0, end);
        struct stat info {};
        if (fstatat(folder, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                problem = "\"" + walked + "\": " + std::strerror(errno);
            break;
        }
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = readlinkat(folder, part.c_str(), target, sizeof target - 1);
            problem = "\"" + walked + "\": it is a link" +
                      (length > 0 ? " to \"" + std::string(target, static_cast<size_t>(length)) + "\"" : "");
            break;
        }
        if (path.find_first_not_of('/', start) == std::string::npos)
            break;  // the last part: a file or a folder
        if (!S_ISDIR(info.st_mode)) {
            problem = "\"" + walked + "\": it is not a folder";
            break;
        }
        const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            problem = "\"" + walked + "\": " + (errno == ELOOP ? "it is a link" : std::strerror(errno));
            break;
        }
        close(folder);
        folder = next;
    }
    close(folder);
    return problem;
}

std::string path_for_line(std::string path)
{
    return path;
}

std::string platform_real_path(const std::string& path, bool& folder, std::string& error)
{
    folder = false;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    struct stat info {};
    if (!real || stat(real.get(), &info) != 0) {
        error = std::strerror(errno);
        return std::string();
    }
    folder = S_ISDIR(info.st_mode);
    return real.get();
}

std::vector<std::string> platform_steam_folders()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    std::string base = home;
    if (base.back() != '/')
        base += '/';
    return {base + ".local/share/Steam", base + ".steam/steam",
            base + ".var/app/com.valvesoftware.Steam/.local/share/Steam"};
}
