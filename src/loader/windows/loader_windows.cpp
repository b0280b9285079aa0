// The Windows loader's system calls (loader_windows.h), the Win32 side of
// its own-file checks (loader_files.h) and of the report pipe
// (loader_report.h).
#include "loader/loader_exit_codes.h"
#include "loader/loader_files.h"
#include "loader/loader_report.h"
#include "loader/windows/loader_windows.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <system_error>
#include <vector>

namespace {

// The wide form of `path`; false with `error` set when it cannot be made.
bool widen(const std::string& path, std::wstring& wide, std::string& error)
{
    try {
        wide = platform_widen(path);
        return true;
    } catch (const std::system_error& failure) {
        error = win32_error_text(static_cast<DWORD>(failure.code().value()));
        return false;
    }
}

// The wide form of the path `path` of a file call, with the long-path
// prefix when it is long (a process's folder takes no prefix: widen).
bool widen_for_file(const std::string& path, std::wstring& wide, std::string& error)
{
    if (!widen(path, wide, error))
        return false;
    wide = platform_long_path(wide);
    return true;
}

// The form of the existing file or folder `path` a process is started with:
// one past the old path limit in its short (8.3) form, which Windows takes
// as a program to start and as its working folder (and which every game can
// use as its own), else, where the volume keeps no short names, as it is
// (the application's name then in the long form, which CreateProcessW takes).
std::wstring startable(const std::wstring& path, bool application)
{
    constexpr size_t longest_plain_path = 247;  // as platform_long_path's
    if (path.size() <= longest_plain_path)
        return path;
    const std::wstring whole = platform_long_path(path);
    std::wstring shorter(whole.size() + 1, L'\0');
    const DWORD length = GetShortPathNameW(whole.c_str(), &shorter[0], static_cast<DWORD>(shorter.size()));
    if (length == 0 || length >= shorter.size())
        return application ? whole : path;
    shorter.resize(length);
    shorter = platform_short_path(shorter);
    return shorter.size() <= longest_plain_path || !application ? shorter : whole;
}

// Why the entry with `attributes` is not a plain folder (`folder`) or a
// regular file, or "".
std::string not_plain(DWORD attributes, bool folder)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return "it is a link";
    const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !is_folder)
        return "it is not a folder";
    if (!folder && is_folder)
        return "it is not a regular file";
    return std::string();
}

// A job object that ends its processes when its last handle closes (the
// loader's, at the loader's end however it comes), with a completion port
// that hears when its last process has ended.
struct GameJob {
    HANDLE job = nullptr;
    HANDLE port = nullptr;
    ~GameJob()
    {
        win32_close_if_open(port);
        win32_close_if_open(job);
    }
};

bool make_game_job(GameJob& game, std::string& error)
{
    game.job = CreateJobObjectW(nullptr, nullptr);
    if (game.job == nullptr) {
        error = win32_error_text(GetLastError());
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(game.job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        error = win32_error_text(GetLastError());
        return false;
    }
    game.port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (game.port == nullptr) {
        error = win32_error_text(GetLastError());
        return false;
    }
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association;
    association.CompletionKey = game.job;
    association.CompletionPort = game.port;
    if (!SetInformationJobObject(game.job, JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof association)) {
        error = win32_error_text(GetLastError());
        return false;
    }
    return true;
}

// Waits until the job's last process has ended.
void wait_for_empty_job(const GameJob& game)
{
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (!GetQueuedCompletionStatus(game.port, &message, &key, &detail, INFINITE))
            return;
        if (key == reinterpret_cast<ULONG_PTR>(game.job) && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO)
            return;
    }
}

}  // namespace

void platform_take_loader_report_pipe()
{
    // The loader's standard error is the program's report pipe: the game,
    // which inherits the loader's inheritable handles, must not hold it.
    HANDLE report = GetStdHandle(STD_ERROR_HANDLE);
    if (report != nullptr && report != INVALID_HANDLE_VALUE)
        SetHandleInformation(report, HANDLE_FLAG_INHERIT, 0);
}

std::string platform_not_own(const std::string& path, bool folder)
{
    std::wstring wide;
    std::string error;
    if (!widen_for_file(path, wide, error))
        return error;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string() : win32_error_text(code);
    }
    return not_plain(attributes, folder);
}

std::string platform_make_own_folder(const std::string& path)
{
    std::wstring wide;
    std::string error;
    if (!widen_for_file(path, wide, error))
        return error;
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return win32_error_text(GetLastError());
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return win32_error_text(GetLastError());
    return not_plain(attributes, true);
}

int platform_open_own_file_for_append(const std::string& path, std::string& error)
{
    std::wstring wide;
    if (!widen_for_file(path, wide, error))
        return -1;
    // A link is opened itself, never followed, and then refused.
    HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = win32_error_text(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        error = win32_error_text(GetLastError());
        CloseHandle(file);
        return -1;
    }
    error = not_plain(info.dwFileAttributes, false);
    if (!error.empty()) {
        CloseHandle(file);
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (descriptor < 0) {
        error = "no descriptor for the file";
        CloseHandle(file);
    }
    return descriptor;
}

namespace {

// Starts `command` (program `application`, or the command line's own first
// item when empty) in `cwd` (the loader's own when empty) in a new job
// object and waits until the job's last process has ended. `error_too`: the
// loader's standard error for the program's, else its standard output.
int run_in_job(const std::wstring& application, const std::wstring& command, const std::wstring& cwd,
               bool error_too, const std::string& shown, const std::function<void(const std::string&)>& say)
{
    GameJob game;
    std::string error;
    if (!make_game_job(game, error)) {
        say("cannot make the job object the game runs in: " + error);
        return loader_exit_system;
    }
    std::vector<wchar_t> command_text(command.begin(), command.end());
    command_text.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = win32_inheritable_standard_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = win32_inheritable_standard_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = win32_inheritable_standard_handle(error_too ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // Suspended until it is in the job, so nothing it starts escapes the job.
    const BOOL created =
        CreateProcessW(application.empty() ? nullptr : application.c_str(), command_text.data(), nullptr, nullptr,
                       TRUE, CREATE_SUSPENDED, nullptr, cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    const DWORD create_error = GetLastError();
    win32_close_if_open(startup.hStdInput);
    win32_close_if_open(startup.hStdOutput);
    win32_close_if_open(startup.hStdError);
    if (!created) {
        say("cannot start " + shown + ": " + win32_error_text(create_error));
        return loader_exit_not_started;
    }
    if (!AssignProcessToJobObject(game.job, process.hProcess)) {
        say("cannot put the game into its job object: " + win32_error_text(GetLastError()));
        TerminateProcess(process.hProcess, static_cast<UINT>(loader_exit_system));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return loader_exit_system;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    wait_for_empty_job(game);
    // The job's message can come before the process handle is signalled.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
    CloseHandle(process.hProcess);
    if (!known) {
        say("cannot read the game's exit code: " + win32_error_text(GetLastError()));
        return loader_exit_system;
    }
    return static_cast<int>(code);
}

}  // namespace

int platform_run_game_in_job(const std::string& exe, const std::string& cwd,
                             const std::function<void(const std::string&)>& say)
{
    std::wstring wide_exe;
    std::wstring wide_cwd;
    std::string error;
    if (!widen(exe, wide_exe, error) || !widen(cwd, wide_cwd, error)) {
        say("cannot start \"" + exe + "\": " + error);
        return loader_exit_not_started;
    }
    // A game deep in its folder starts through its short names.
    wide_exe = startable(wide_exe, true);
    wide_cwd = startable(wide_cwd, false);
    return run_in_job(wide_exe, L"\"" + platform_short_path(wide_exe) + L"\"", wide_cwd, false,
                      "\"" + exe + "\" in \"" + cwd + "\"", say);
}

int platform_run_command_line_in_job(const std::string& command_line,
                                     const std::function<void(const std::string&)>& say)
{
    std::wstring wide;
    std::string error;
    if (!widen(command_line, wide, error)) {
        say("cannot start " + command_line + ": " + error);
        return loader_exit_not_started;
    }
    return run_in_job(std::wstring(), wide, std::wstring(), true, command_line, say);
}

std::string platform_loader_command_line()
{
    try {
        return platform_narrow(GetCommandLineW());
    } catch (const std::system_error&) {
        return std::string();
    }
}

bool platform_set_environment(const std::string& name, const std::string& value)
{
    std::wstring wide_name, wide_value;
    std::string error;
    return widen(name, wide_name, error) && widen(value, wide_value, error) &&
           SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str()) != 0;
}
