// The Win32 half of the platform layer: shell requests, the open-file dialog,
// the current directory, the DLL search path and process creation, all with
// the narrow (ANSI) entry points, since the program keeps narrow text only;
// file replacement, the recycle bin and the data directory with the wide
// ones. The window's handle, which needs SDL, is in platform_desktop_win32.cpp.
#include "common/command_line.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

void* native_window = nullptr;

std::string win32_error_text(DWORD code)
{
    char message[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, message, sizeof message, nullptr);
    while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' ||
                          message[length - 1] == ' '))
        message[--length] = '\0';
    std::string text = "error " + std::to_string(code);
    if (length > 0)
        text += std::string(": ") + message;
    return text;
}

namespace {

// ShellExecuteA reports success with a value greater than 32.
bool shell_succeeded(HINSTANCE result)
{
    return reinterpret_cast<INT_PTR>(result) > 32;
}

HWND owner_window()
{
    return static_cast<HWND>(native_window);
}

// The code page of narrow paths, chosen anew at each conversion.
UINT narrow_code_page()
{
    if (___lc_codepage_func() == CP_UTF8)
        return CP_UTF8;
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

[[noreturn]] void raise_conversion_error(DWORD code)
{
    throw std::system_error(static_cast<int>(code), std::system_category(),
                            "path text conversion");
}

}  // namespace

std::wstring platform_widen(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    if (text.size() > static_cast<size_t>(INT_MAX))
        raise_conversion_error(ERROR_FILENAME_EXCED_RANGE);
    const UINT code_page = narrow_code_page();
    const int length = static_cast<int>(text.size());
    const int wide_length =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide_length == 0)
        raise_conversion_error(GetLastError());
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, &wide[0],
                            wide_length) == 0)
        raise_conversion_error(GetLastError());
    return wide;
}

std::string platform_narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    if (text.size() > static_cast<size_t>(INT_MAX))
        raise_conversion_error(ERROR_FILENAME_EXCED_RANGE);
    const UINT code_page = narrow_code_page();
    const int length = static_cast<int>(text.size());
    // UTF-8 holds every character; the other code pages must not fall back
    // on a look-alike ("best fit") or on the default character.
    const bool utf8 = code_page == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* check_default = utf8 ? nullptr : &used_default;
    const int narrow_length =
        WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr, check_default);
    if (narrow_length == 0)
        raise_conversion_error(GetLastError());
    if (used_default)
        raise_conversion_error(ERROR_NO_UNICODE_TRANSLATION);
    std::string narrow(static_cast<size_t>(narrow_length), '\0');
    if (WideCharToMultiByte(code_page, flags, text.data(), length, &narrow[0], narrow_length,
                            nullptr, check_default) == 0)
        raise_conversion_error(GetLastError());
    if (used_default)
        raise_conversion_error(ERROR_NO_UNICODE_TRANSLATION);
    return narrow;
}

namespace {

// The folder of our own executable with its trailing separator, or "" when
// Windows cannot say.
std::string own_executable_folder()
{
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size())
            break;
        if (path.size() >= 32768)
            return "";  // longer than any Windows path
        path.resize(path.size() * 2);
    }
    std::string folder(path.data());
    size_t separator = folder.find_last_of("\\/");
    if (separator == std::string::npos)
        return "";
    folder.resize(separator + 1);
    return folder;
}

}  // namespace

void platform_set_dll_directory()
{
    // The "x86" folder beside our own executable, never a folder relative to
    // wherever the program was started from: a relative entry would let a
    // stray x86 folder next to some download supply DLLs to the program.
    const std::string folder = own_executable_folder();
    if (!folder.empty())
        SetDllDirectoryA((folder + "x86").c_str());
}

bool platform_enter_program_folder()
{
    const std::string folder = own_executable_folder();
    return !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != 0;
}

bool platform_explore_folder(const std::string& folder)
{
    return shell_succeeded(
        ShellExecuteA(owner_window(), "explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

bool platform_open_file(const std::string& file)
{
    // Cleared first, so a stale ERROR_NO_ASSOCIATION from an earlier call
    // cannot trigger the retry after an "open" that worked.
    SetLastError(ERROR_SUCCESS);
    HINSTANCE result =
        ShellExecuteA(owner_window(), "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (GetLastError() == ERROR_NO_ASSOCIATION)
        result = ShellExecuteA(owner_window(), "edit", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return shell_succeeded(result);
}

namespace {

// After GetOpenFileName returned false: sets `error` when the dialog failed;
// a cancel (no extended error) leaves it alone.
void note_open_file_dialog_failure(std::string& error)
{
    const DWORD code = CommDlgExtendedError();
    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "open-file dialog failed (error 0x%04lx)",
                      static_cast<unsigned long>(code));
        error = text;
    }
}

}  // namespace

bool platform_choose_executable(char* buffer, size_t size, const std::string& initial_folder,
                                std::string& error)
{
    OPENFILENAMEA request;
    ZeroMemory(&request, sizeof request);
    // sizeof, not a number: the structure is 152 bytes in a 64-bit program.
    request.lStructSize = sizeof(OPENFILENAMEA);
    request.hwndOwner = owner_window();
    request.lpstrFilter = "Executable (.exe)\0*.exe\0\0";
    request.lpstrFile = buffer;
    request.nMaxFile = static_cast<DWORD>(size);
    request.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
    request.lpstrTitle = "Select your game executable";
    request.Flags = OFN_FILEMUSTEXIST;
    if (GetOpenFileNameA(&request))
        return true;
    note_open_file_dialog_failure(error);
    return false;
}

bool platform_set_current_directory(const std::string& folder)
{
    return SetCurrentDirectoryA(folder.c_str()) != 0;
}

namespace {

// Starts `application` with `arguments` joined into its command line, in
// `directory`, with `startup`, `inherit` and `flags` as CreateProcessA takes
// them; the thread handle is closed at once. False with `error` set when it
// could not be started.
bool create_process(const std::string& application, const std::vector<std::string>& arguments,
                    const std::string& directory, STARTUPINFOA& startup, bool inherit, DWORD flags,
                    PROCESS_INFORMATION& process, std::string& error)
{
    const std::string command_line = join_option_pairs(arguments);
    ZeroMemory(&process, sizeof process);
    // CreateProcessA may write into the command line, so it gets a copy.
    std::vector<char> text(command_line.begin(), command_line.end());
    text.push_back('\0');
    if (!CreateProcessA(application.c_str(), text.data(), nullptr, nullptr, inherit ? TRUE : FALSE, flags,
                        nullptr, directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        error = win32_error_text(GetLastError());
        return false;
    }
    CloseHandle(process.hThread);
    return true;
}

}  // namespace

HANDLE win32_inheritable_standard_handle(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

void win32_close_if_open(HANDLE handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

bool platform_start_process(const std::string& application, const std::vector<std::string>& arguments,
                            const std::string& directory, std::string& error)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!create_process(application, arguments, directory, startup, false, 0, process, error))
        return false;
    // We never wait for the child nor touch it again; keeping the handle
    // would leak it.
    CloseHandle(process.hProcess);
    return true;
}

bool platform_start_watched_process(const std::string& application, const std::vector<std::string>& arguments,
                                    const std::string& directory, WatchedProcess& started, std::string& error)
{
    SECURITY_ATTRIBUTES inheritable;
    ZeroMemory(&inheritable, sizeof inheritable);
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        error = win32_error_text(GetLastError());
        return false;
    }
    // Only the write end goes to the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = win32_inheritable_standard_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = win32_inheritable_standard_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = write_end;
    PROCESS_INFORMATION process;
    const bool created =
        create_process(application, arguments, directory, startup, true, CREATE_NO_WINDOW, process, error);
    // The child holds its own copies; ours would keep the pipe from ending.
    win32_close_if_open(startup.hStdInput);
    win32_close_if_open(startup.hStdOutput);
    CloseHandle(write_end);
    if (!created) {
        CloseHandle(read_end);
        return false;
    }
    started.process = reinterpret_cast<std::intptr_t>(process.hProcess);
    started.output = reinterpret_cast<std::intptr_t>(read_end);
    return true;
}

size_t platform_read_watched_output(const WatchedProcess& watched, char* buffer, size_t size)
{
    if (watched.output == -1)
        return 0;
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    // Fails with ERROR_BROKEN_PIPE once every writer has closed its end.
    if (!ReadFile(reinterpret_cast<HANDLE>(watched.output), buffer, wanted, &got, nullptr))
        return 0;
    return got;
}

void platform_close_watched_output(WatchedProcess& watched)
{
    if (watched.output != -1)
        CloseHandle(reinterpret_cast<HANDLE>(watched.output));
    watched.output = -1;
}

std::int64_t platform_wait_watched_process(WatchedProcess& watched)
{
    platform_close_watched_output(watched);
    const bool known = watched.process != -1;
    HANDLE process = reinterpret_cast<HANDLE>(watched.process);
    watched.process = -1;
    if (!known)
        return -1;
    DWORD code = 0;
    const bool ended =
        WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ended ? static_cast<std::int64_t>(code) : -1;
}

namespace {

// Runs `step` with the wide forms of the paths; a path that cannot be
// converted is reported like any other failure.
template <typename Step>
bool with_wide_paths(std::string& error, Step step)
{
    try {
        return step();
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
}

}  // namespace

bool platform_may_execute(const std::string&)
{
    return true;
}

bool platform_clone_file(const std::string& source, const std::string& target, CloneKind& kind,
                         std::string& error)
{
    return with_wide_paths(error, [&] {
        // TRUE: never over an existing file.
        if (!CopyFileW(platform_widen(source).c_str(), platform_widen(target).c_str(), TRUE)) {
            error = win32_error_text(GetLastError());
            return false;
        }
        kind = CloneKind::plain_copy;
        return true;
    });
}

bool platform_write_new_file(const std::string& path, const std::string& bytes, std::string& error)
{
    return with_wide_paths(error, [&] {
        HANDLE file = CreateFileW(platform_widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = win32_error_text(GetLastError());
            return false;
        }
        size_t written = 0;
        while (written < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
            DWORD count = 0;
            if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr) || count == 0) {
                error = win32_error_text(GetLastError());
                CloseHandle(file);
                return false;
            }
            written += count;
        }
        if (!FlushFileBuffers(file)) {
            error = win32_error_text(GetLastError());
            CloseHandle(file);
            return false;
        }
        if (!CloseHandle(file)) {
            error = win32_error_text(GetLastError());
            return false;
        }
        return true;
    });
}

bool platform_replace_file(const std::string& source, const std::string& target, std::string& error)
{
    return with_wide_paths(error, [&] {
        if (MoveFileExW(platform_widen(source).c_str(), platform_widen(target).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        error = win32_error_text(GetLastError());
        return false;
    });
}

const char* const platform_trash_name = "the Recycle Bin";

bool platform_move_to_trash(const std::string& path, std::string& error)
{
    return with_wide_paths(error, [&] {
        // The shell wants a full path with backslashes only, ended by two zeros.
        std::wstring wide = platform_widen(path);
        for (wchar_t& c : wide) {
            if (c == L'/')
                c = L'\\';
        }
        while (wide.size() > 3 && wide.back() == L'\\')
            wide.pop_back();
        const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (length == 0) {
            error = win32_error_text(GetLastError());
            return false;
        }
        std::wstring full(static_cast<size_t>(length) + 1, L'\0');
        const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
        if (written == 0 || written >= length) {
            error = win32_error_text(GetLastError());
            return false;
        }
        full.resize(written);
        full.push_back(L'\0');  // with the string's own zero, the list ends with two
        SHFILEOPSTRUCTW operation;
        ZeroMemory(&operation, sizeof operation);
        operation.hwnd = owner_window();
        operation.wFunc = FO_DELETE;
        operation.pFrom = full.c_str();
        operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        const int result = SHFileOperationW(&operation);
        if (result != 0 || operation.fAnyOperationsAborted) {
            error = result != 0 ? "the recycle bin refused it (error " + std::to_string(result) + ")"
                                : "the recycle bin refused it";
            return false;
        }
        return true;
    });
}

bool platform_read_folder(const std::string& folder,
                          void (*visit)(void* context, const char* name, size_t length,
                                        ListedKind kind),
                          void* context, std::error_code& error, FolderReadStage& stage)
{
    // The listing's own idea of each entry is not trusted here: every state
    // is read, links followed, as the file functions report it.
    std::filesystem::directory_iterator entries(std::filesystem::path(platform_widen(folder)), error);
    if (error) {
        stage = FolderReadStage::opening;
        return false;
    }
    for (const std::filesystem::directory_iterator end; entries != end;) {
        const std::string name = platform_narrow(entries->path().filename().native());
        visit(context, name.data(), name.size(), ListedKind::unknown);
        entries.increment(error);
        if (error) {
            stage = FolderReadStage::reading;
            return false;
        }
    }
    return true;
}

std::string platform_cache_folder()
{
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0')
        return {};
    try {
        return platform_narrow(local) + "\\Quornhal\\tallowick\\";
    } catch (const std::system_error&) {
        return {};
    }
}

std::string platform_data_folder()
{
    // Exactly as SDL 2 builds its "pref path": the roaming application-data
    // folder (made when missing), then each of the two folders below it made
    // in turn, ended with a backslash, in UTF-8.
    wchar_t base[MAX_PATH] = {};
    if (!SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        return {};
    std::wstring folder = base;
    // SDL refuses a path that would not fit MAX_PATH.
    if (folder.size() + std::wcslen(L"Quornhal") + std::wcslen(L"tallowick") + 3 + 1 > MAX_PATH)
        return {};
    for (const wchar_t* name : {L"Quornhal", L"tallowick"}) {
        folder += L"\\";
        folder += name;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    folder += L"\\";
    const int length = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), nullptr,
                                           0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), &text[0], length, nullptr,
                        nullptr);
    return text;
}

void* platform_utf8_text_on_this_thread()
{
    return nullptr;
}

void platform_restore_thread_text(void*) {}

void platform_use_parent_console()
{
    // A redirected output (a pipe, a file) is kept as it is.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::FILE* ignored = nullptr;
    (void)freopen_s(&ignored, "CONOUT$", "w", stdout);
    (void)freopen_s(&ignored, "CONOUT$", "w", stderr);
}

namespace {

// Starts the folder dialog in the folder whose wide path `data` points to.
int CALLBACK select_initial_folder(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data != 0)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

bool platform_choose_folder(char* buffer, size_t size, const std::string& initial_folder, std::string& error)
{
    return with_wide_paths(error, [&] {
        const std::wstring start = platform_widen(initial_folder);
        // The dialog's resizable style needs COM on this thread.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        BROWSEINFOW request;
        ZeroMemory(&request, sizeof request);
        request.hwndOwner = owner_window();
        request.lpszTitle = L"Select the folder the mods go over";
        request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        request.lpfn = select_initial_folder;
        request.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
        LPITEMIDLIST chosen = SHBrowseForFolderW(&request);
        std::wstring path;
        if (chosen != nullptr) {
            wchar_t text[MAX_PATH] = L"";
            if (SHGetPathFromIDListW(chosen, text))
                path = text;
            CoTaskMemFree(chosen);
        }
        if (SUCCEEDED(com))
            CoUninitialize();
        if (path.empty())
            return false;
        const std::string narrow = platform_narrow(path);
        if (size == 0 || narrow.size() > size - 1)
            return false;
        std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
        return true;
    });
}

bool platform_choose_archives(std::vector<std::string>& chosen, const std::string& initial_folder,
                              std::string& error)
{
    return with_wide_paths(error, [&] {
        const std::wstring start = platform_widen(initial_folder);
        // Several files come back as their folder, then each name, each
        // ended by a zero, the whole by a second zero; one file as its path.
        std::vector<wchar_t> picked(65536, L'\0');
        OPENFILENAMEW request;
        ZeroMemory(&request, sizeof request);
        request.lStructSize = sizeof(OPENFILENAMEW);
        request.hwndOwner = owner_window();
        request.lpstrFilter = L"Mod archives\0*.zip;*.7z;*.rar;*.tar;*.tar.gz;*.tgz;*.tar.bz2;*.tar.xz;*.tar.zst\0"
                              L"All files\0*.*\0\0";
        request.lpstrFile = picked.data();
        request.nMaxFile = static_cast<DWORD>(picked.size() - 1);
        request.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
        request.lpstrTitle = L"Select the mod archives";
        request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
                        OFN_ALLOWMULTISELECT;
        if (!GetOpenFileNameW(&request)) {
            note_open_file_dialog_failure(error);
            return false;
        }
        std::vector<std::wstring> parts;
        for (const wchar_t* part = picked.data(); *part != L'\0'; part += std::wcslen(part) + 1)
            parts.emplace_back(part);
        if (parts.empty())
            return false;
        std::vector<std::string> paths;
        if (parts.size() == 1) {
            paths.push_back(platform_narrow(parts[0]));
        } else {
            std::wstring folder = parts[0];
            if (folder.back() != L'\\')
                folder += L'\\';
            for (size_t i = 1; i < parts.size(); ++i)
                paths.push_back(platform_narrow(folder + parts[i]));
        }
        chosen = paths;
        return true;
    });
}

int platform_try_lock_file(const std::string& path, FileLock& lock, std::string& error)
{
    std::wstring wide;
    try {
        wide = platform_widen(path);
    } catch (const std::system_error& failure) {
        error = win32_error_text(static_cast<DWORD>(failure.code().value()));
        return -1;
    }
    // Not inheritable: the game the loader starts never holds the lock.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = win32_error_text(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        error = "it is a link or a folder";
        CloseHandle(file);
        return -1;
    }
    OVERLAPPED whole;
    ZeroMemory(&whole, sizeof whole);
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return 0;
        error = win32_error_text(code);
        return -1;
    }
    lock.handle = reinterpret_cast<std::intptr_t>(file);
    return 1;
}

void platform_unlock_file(FileLock& lock)
{
    if (lock.handle != -1) {
        HANDLE file = reinterpret_cast<HANDLE>(lock.handle);
        OVERLAPPED whole;
        ZeroMemory(&whole, sizeof whole);
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(file);
    }
    lock.handle = -1;
}

std::string platform_home_folder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile == nullptr || *profile == L'\0')
        return std::string();
    try {
        std::string home = platform_narrow(profile);
        if (home.size() > 3 && (home.back() == '\\' || home.back() == '/'))
            home.pop_back();
        return home;
    } catch (const std::system_error&) {
        return std::string();  // a name the narrow code page cannot hold
    }
}

std::string win32_hold_on_the_way(const std::string& root, const std::string& path, std::vector<HANDLE>& held)
{
    if (path.compare(0, root.size(), root) != 0)
        return "\"" + path_for_line(path) + "\": it does not lie in \"" + path_for_line(root) + "\"";
    size_t start = root.size();
    while (start < path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // The path's own text up to this part, as the caller wrote it.
        const std::string walked = path.substr(0, end);
        // The part itself is opened, a link not followed; without
        // FILE_SHARE_DELETE nobody renames or removes it while it is held.
        // Reading its data (a folder's listing) makes the handle count in
        // the sharing checks, which an attributes-only handle does not.
        const HANDLE part_handle =
            CreateFileW(platform_long_path(platform_widen(walked)).c_str(), FILE_READ_ATTRIBUTES | FILE_READ_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (part_handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
                return std::string();
            return "\"" + path_for_line(walked) + "\": " + win32_error_text(code);
        }
        held.push_back(part_handle);
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(part_handle, FileAttributeTagInfo, &tag, sizeof tag))
            return "\"" + path_for_line(walked) + "\": " + win32_error_text(GetLastError());
        if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return "\"" + path_for_line(walked) + "\": it is a link";
        if (path.find_first_not_of("/\\", start) == std::string::npos)
            break;
        if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return "\"" + path_for_line(walked) + "\": it is not a folder";
    }
    return std::string();
}

void win32_close_held(std::vector<HANDLE>& held)
{
    for (const HANDLE handle : held)
        win32_close_if_open(handle);
    held.clear();
}

std::string platform_link_on_the_way(const std::string& root, const std::string& path)
{
    // Each part is held while the parts after it are looked at: the walk
    // checks one path, not parts that moved meanwhile.
    std::vector<HANDLE> held;
    const std::string problem = win32_hold_on_the_way(root, path, held);
    win32_close_held(held);
    return problem;
}

namespace {

std::wstring long_form(const std::wstring& path, bool always)
{
    constexpr size_t longest_short_path = 247;
    if (path.empty() || (!always && path.size() <= longest_short_path) || path.compare(0, 4, L"\\\\?\\") == 0)
        return path;
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    std::wstring prefix;
    size_t start = 0;
    if (path.size() >= 3 && path[1] == L':' && separator(path[2]) &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
        prefix = L"\\\\?\\" + path.substr(0, 2);
        start = 3;
    } else if (path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2])) {
        prefix = L"\\\\?\\UNC";
        start = 2;
    } else {
        return path;  // relative, or relative to a drive: only the system resolves it
    }
    std::vector<std::wstring> parts;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !separator(path[end]))
            ++end;
        const std::wstring part = path.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring result = prefix;
    for (const std::wstring& part : parts)
        result += L"\\" + part;
    if (separator(path.back()))
        result += L"\\";
    return result;
}

bool gone(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// `path` in the long form, without a trailing separator.
bool remove_long(const std::wstring& path, std::error_code& error)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (gone(GetLastError()))
            return true;
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link (any reparse point) goes as a link: never entered.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found;
        HANDLE walk = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (walk == INVALID_HANDLE_VALUE && !gone(GetLastError()) && GetLastError() != ERROR_NO_MORE_FILES) {
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return false;
        }
        if (walk != INVALID_HANDLE_VALUE) {
            bool removed = true;
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..")
                    removed = remove_long(path + L"\\" + name, error) && removed;
            } while (FindNextFileW(walk, &found));
            FindClose(walk);
            if (!removed)
                return false;
        }
    }
    const BOOL done = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!done && !gone(GetLastError())) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return false;
    }
    return true;
}

}  // namespace

std::wstring platform_long_path(const std::wstring& path)
{
    return long_form(path, false);
}

std::wstring platform_short_path(const std::wstring& path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

bool platform_remove_tree(const std::wstring& path, std::error_code& error)
{
    std::wstring whole = long_form(path, true);
    while (whole.size() > 7 && (whole.back() == L'\\' || whole.back() == L'/'))
        whole.pop_back();
    return remove_long(whole, error);
}

namespace {

// The path of the known folder `id`, without a separator at the end; empty
// when Windows does not tell or the narrow text cannot hold it.
std::string known_folder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) {
        try {
            folder = platform_narrow(path);
        } catch (const std::system_error&) {
            folder.clear();
        }
    }
    CoTaskMemFree(path);
    if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

}  // namespace

std::string platform_downloads_folder()
{
    return known_folder(FOLDERID_Downloads);
}

std::string platform_programs_folder()
{
    return known_folder(FOLDERID_ProgramFiles);
}

std::string path_for_line(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string platform_real_path(const std::string& path, bool& folder, std::string& error)
{
    folder = false;
    try {
        const std::wstring wide = long_form(platform_widen(path), false);
        // The full path as the system resolves the name (the current
        // folder, "." and ".."), in one call at any length; links are not
        // resolved (GetFinalPathNameByHandleW is, under Wine, bounded by
        // MAX_PATH), as the standard library's canonical does not here.
        std::wstring full(MAX_PATH + 1, L'\0');
        DWORD length = 0;
        for (int tries = 0; tries < 3; ++tries) {
            length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
            if (length < full.size())
                break;
            full.resize(length + 1);  // too short: `length` is the size it needs
        }
        if (length == 0 || length >= full.size()) {
            error = win32_error_text(GetLastError());
            return std::string();
        }
        full.resize(length);
        const DWORD attributes = GetFileAttributesW(long_form(full, false).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = win32_error_text(GetLastError());
            return std::string();
        }
        folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return platform_narrow(platform_short_path(full));
    } catch (const std::system_error& failure) {
        error = win32_error_text(static_cast<DWORD>(failure.code().value()));
        return std::string();
    }
}

std::vector<std::string> platform_steam_folders()
{
    std::vector<std::string> folders;
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, value,
                     &size) == ERROR_SUCCESS) {
        try {
            std::string folder = platform_narrow(value);
            // Steam writes the path with forward slashes.
            std::replace(folder.begin(), folder.end(), '/', '\\');
            folders.push_back(folder);
        } catch (const std::system_error&) {
        }
    }
    const wchar_t* programs = _wgetenv(L"ProgramFiles(x86)");
    if (programs != nullptr && programs[0] != L'\0') {
        try {
            folders.push_back(platform_narrow(programs) + "\\Steam");
        } catch (const std::system_error&) {
        }
    }
    return folders;
}
