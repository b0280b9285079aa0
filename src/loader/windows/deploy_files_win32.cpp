// The deploy engine's file operations with Win32 calls. Paths arrive as
// UTF-8 and reach Windows in their wide form, a long one (a game folder deep
// enough that its files pass the system's usual length) with the long-path
// prefix.
#include "loader/windows/deploy_files.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <windows.h>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The wide form of the UTF-8 `text`; false when it is not valid UTF-8.
bool widen_text(const std::string& text, std::wstring& wide)
{
    wide.clear();
    // The conversion below fails on an empty input, so an empty text is handled here as an empty
    // wide text.
    if (text.empty())
        return true;
    // MultiByteToWideChar takes an int length, so a longer text is refused rather than cut.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return false;
    const int length = static_cast<int>(text.size());
    // The first call only measures the wide length; MB_ERR_INVALID_CHARS makes any invalid UTF-8
    // sequence fail as 0 instead of being replaced.
    const int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide_length == 0)
        return false;
    wide.resize(static_cast<size_t>(wide_length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, &wide[0], wide_length) != 0;
}

// The wide form of the UTF-8 path `text`, with the long-path prefix when it
// is long; false when it is not valid UTF-8.
bool widen(const std::string& text, std::wstring& wide)
{
    if (!widen_text(text, wide))
        return false;
    wide = platform_long_path(wide);
    return true;
}

// Returns "" when the conversion fails, which callers take as unknown (deploy_home_folder) or
// replace (system_message).
std::string narrow(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int length = static_cast<int>(wide.size());
    const int narrow_length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow_length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(narrow_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], narrow_length, nullptr, nullptr);
    return text;
}

// FormatMessageW allocates the text itself, freed with LocalFree. Trailing line breaks and the
// period are trimmed so the text fits mid-sentence: "Access is denied.\r\n" becomes "Access is
// denied"; with no text, code 5 gives "error 5".
std::string system_message(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    std::string text = narrow(message);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// `code` defaults to GetLastError() read at each call; callers that make another system call
// first, such as CloseHandle, save the code and pass it.
bool failed(std::string& error, const char* what, const std::string& path, DWORD code = GetLastError())
{
    error = std::string(what) + " \"" + path_for_line(path) + "\": " + system_message(code);
    return false;
}

bool bad_path(std::string& error, const std::string& path)
{
    error = "the path \"" + path + "\" is not valid UTF-8";
    return false;
}

std::int64_t file_time(const FILETIME& time)
{
    // Joins the two 32-bit halves of the 100-nanosecond count: high 1 and low 2 give 4294967298.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The volume serial number of the volume holding `path`.
bool volume_of(const std::wstring& path, DWORD& serial)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened; without FILE_FLAG_OPEN_REPARSE_POINT a
    // link is followed, so its target's volume is the one read.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool ok = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    serial = information.dwVolumeSerialNumber;
    return ok;
}

}  // namespace

bool deploy_file_state(const std::string& path, bool identity, DeployFileState& state, std::string& error)
{
    state = DeployFileState();
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        return failed(error, "cannot read the state of", path, code);
    }
    state.exists = true;
    // The directory bit alone would count a junction as a folder; requiring no reparse bit makes a
    // junction or link neither folder nor regular.
    state.folder = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    state.regular = (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    state.size = (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    state.time = file_time(attributes.ftLastWriteTime);
    if (!identity)
        return true;
    // The entry itself: a reparse point is opened, not followed.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(error, "cannot open", path);
    BY_HANDLE_FILE_INFORMATION information;
    const bool ok = GetFileInformationByHandle(handle, &information) != 0;
    // Saved before CloseHandle, which may overwrite the last error.
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (!ok)
        return failed(error, "cannot read the identity of", path, code);
    state.volume = information.dwVolumeSerialNumber;
    state.file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool deploy_list_folder(const std::string& folder, std::vector<DeployListedEntry>& entries, std::string& error)
{
    std::wstring wide;
    if (!widen(folder, wide))
        return bad_path(error, folder);
    // The folder's own handle lists its entries with their file IDs (one
    // call per buffer, no file opened), and gives the volume's serial.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(error, "cannot read the folder", folder);
    BY_HANDLE_FILE_INFORMATION own;
    if (!GetFileInformationByHandle(handle, &own)) {
        failed(error, "cannot read the folder", folder);
        CloseHandle(handle);
        return false;
    }
    // 64 KiB held as 8192 eight-byte elements, so the records start aligned; thread_local keeps
    // listings on different threads from sharing it while reusing it between calls on one thread.
    static thread_local std::vector<unsigned long long> buffer(64 * 1024 / sizeof(unsigned long long));
    const DWORD buffer_bytes = static_cast<DWORD>(buffer.size() * sizeof(unsigned long long));
    bool ok = true;
    // Each call fills the buffer with the next records; the loop ends when a call fails, and
    // ERROR_NO_MORE_FILES there is the normal end, any other code a failure.
    while (GetFileInformationByHandleEx(handle, FileIdBothDirectoryInfo, buffer.data(), buffer_bytes)) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const FILE_ID_BOTH_DIR_INFO& found = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            // FileNameLength counts bytes, not characters: 10 bytes are 5 characters.
            const std::wstring name(found.FileName, found.FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                DeployListedEntry listed;
                listed.name = narrow(name);
                listed.state.exists = true;
                // A junction or a folder link is not entered, as a link is not on POSIX.
                listed.state.folder = (found.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                      (found.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
                listed.state.regular =
                    (found.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
                listed.state.size = static_cast<std::uint64_t>(found.EndOfFile.QuadPart);
                listed.state.time = static_cast<std::int64_t>(found.LastWriteTime.QuadPart);
                // Every entry takes the volume serial of the folder's own handle, read once above.
                listed.state.volume = own.dwVolumeSerialNumber;
                listed.state.file = static_cast<std::uint64_t>(found.FileId.QuadPart);
                entries.push_back(std::move(listed));
            }
            // Records are chained by NextEntryOffset; 0 marks the last one in this buffer.
            if (found.NextEntryOffset == 0)
                break;
            at += found.NextEntryOffset;
        }
    }
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES)
        ok = failed(error, "cannot read the folder", folder, code);
    CloseHandle(handle);
    return ok;
}

bool deploy_hard_link(const std::string& existing, const std::string& link, std::string& error)
{
    std::wstring wide_existing, wide_link;
    if (!widen(existing, wide_existing))
        return bad_path(error, existing);
    if (!widen(link, wide_link))
        return bad_path(error, link);
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of this
    // function's parameters.
    if (!CreateHardLinkW(wide_link.c_str(), wide_existing.c_str(), nullptr))
        return failed(error, "cannot link", link);
    return true;
}

bool deploy_same_volume(const std::string& a, const std::string& b)
{
    std::wstring wide_a, wide_b;
    DWORD serial_a = 0, serial_b = 0;
    // Any conversion or open failing gives false, the "unknown" case.
    return widen(a, wide_a) && widen(b, wide_b) && volume_of(wide_a, serial_a) && volume_of(wide_b, serial_b) &&
           serial_a == serial_b;
}

bool deploy_rename_new(const std::string& from, const std::string& to, std::string& error)
{
    std::wstring wide_from, wide_to;
    if (!widen(from, wide_from))
        return bad_path(error, from);
    if (!widen(to, wide_to))
        return bad_path(error, to);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, and without
    // MOVEFILE_COPY_ALLOWED a move to another volume fails rather than copying;
    // MOVEFILE_WRITE_THROUGH waits until the move is on the disk.
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH))
        return failed(error, "cannot move", from);
    return true;
}

bool deploy_remove_file(const std::string& path, std::string& error)
{
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    if (DeleteFileW(wide.c_str()))
        return true;
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return true;
    // Only access denied may be the read-only case; any other code fails at once.
    if (code != ERROR_ACCESS_DENIED)
        return failed(error, "cannot remove", path, code);
    // Read-only: cleared through a handle that outlives the name, so that the
    // file other links still name gets its attribute back.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Opened with FILE_SHARE_DELETE so the DeleteFileW below can remove the name while this handle
    // stays open, and with FILE_FLAG_OPEN_REPARSE_POINT so a link's own attributes are the ones
    // changed.
    if (handle == INVALID_HANDLE_VALUE)
        return failed(error, "cannot remove", path, code);
    FILE_BASIC_INFO basic;
    bool removed = false;
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        FILE_BASIC_INFO writable = basic;
        writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // In FILE_BASIC_INFO an attribute value of 0 means leave unchanged, so a file with nothing
        // left but read-only is set to FILE_ATTRIBUTE_NORMAL instead.
        if (writable.FileAttributes == 0)
            writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (SetFileInformationByHandle(handle, FileBasicInfo, &writable, sizeof writable)) {
            removed = DeleteFileW(wide.c_str()) != 0;
            code = GetLastError();
            // The saved attributes go back through the handle after the name is gone, so the file
            // other hard links still name stays read-only.
            SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
        }
    }
    CloseHandle(handle);
    // `code` is the second deletion's own when one was tried; otherwise the first access-denied
    // code is reported.
    return removed || failed(error, "cannot remove", path, code);
}

bool deploy_make_folder(const std::string& path, std::string& error)
{
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    // CreateDirectoryW fails with ERROR_ALREADY_EXISTS when a file or folder is already there.
    if (!CreateDirectoryW(wide.c_str(), nullptr))
        return failed(error, "cannot create the folder", path);
    return true;
}

bool deploy_remove_folder(const std::string& path, std::string& error)
{
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    // RemoveDirectoryW removes only an empty folder; a missing one counts as success below.
    if (RemoveDirectoryW(wide.c_str()))
        return true;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || failed(error, "cannot remove", path, code);
}

bool deploy_rename_over(const std::string& from, const std::string& to, std::string& error)
{
    std::wstring wide_from, wide_to;
    if (!widen(from, wide_from))
        return bad_path(error, from);
    if (!widen(to, wide_to))
        return bad_path(error, to);
    // MOVEFILE_REPLACE_EXISTING replaces a file at `to`; WRITE_THROUGH waits until the move is on
    // the disk.
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(error, "cannot move", from);
    return true;
}

bool deploy_copy_new(const std::string& from, const std::string& to, bool flush, std::string& error,
                     DeployFileState* made)
{
    std::wstring wide_from, wide_to;
    if (!widen(from, wide_from))
        return bad_path(error, from);
    if (!widen(to, wide_to))
        return bad_path(error, to);
    // CopyFileW keeps the last-write time and the attributes; TRUE: fail
    // when `to` exists. (A copy of our own, reading and writing through
    // handles, is several times slower under Wine.)
    if (!CopyFileW(wide_from.c_str(), wide_to.c_str(), TRUE))
        return failed(error, "cannot copy", from);
    // Without a flush or a state to report, the copy is done and no handle is opened.
    if (!flush && !made)
        return true;
    // The copy is opened again by name; GENERIC_WRITE is asked only when flushing, since
    // FlushFileBuffers needs write access.
    HANDLE handle = CreateFileW(wide_to.c_str(), (flush ? GENERIC_WRITE : 0) | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // failed() runs only when the open failed, thanks to the short circuit.
    bool ok = handle != INVALID_HANDLE_VALUE || failed(error, "cannot open", to);
    if (ok && flush && !FlushFileBuffers(handle))
        ok = failed(error, "cannot flush", to);
    BY_HANDLE_FILE_INFORMATION copied;
    if (ok && made) {
        if (!GetFileInformationByHandle(handle, &copied)) {
            ok = failed(error, "cannot read the identity of", to);
        } else {
            *made = DeployFileState();
            made->exists = true;
            made->regular = true;
            made->size = (static_cast<std::uint64_t>(copied.nFileSizeHigh) << 32) | copied.nFileSizeLow;
            made->time = file_time(copied.ftLastWriteTime);
            made->volume = copied.dwVolumeSerialNumber;
            made->file = (static_cast<std::uint64_t>(copied.nFileIndexHigh) << 32) | copied.nFileIndexLow;
        }
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (!ok) {
        // A read-only copy refuses DeleteFileW: the removal clears it.
        std::string ignored;
        // The removal's own error is dropped, so `error` keeps the first reason.
        deploy_remove_file(to, ignored);
    }
    return ok;
}

bool deploy_read_regular_file(const std::string& path, std::string& text, bool& found, std::string& error)
{
    text.clear();
    found = false;
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    // A folder or a reparse point is refused before it is opened (a folder
    // opens for no reading at all).
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // When the attributes cannot be read, this check is skipped and the open below decides, a
    // missing path giving true with `found` false.
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes) &&
        (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        found = true;
        error = "\"" + path_for_line(path) + "\" is not a plain file";
        return false;
    }
    // The entry itself: a reparse point is opened, not followed, and refused.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        found = true;
        return failed(error, "cannot open", path, code);
    }
    found = true;
    BY_HANDLE_FILE_INFORMATION information;
    // GetFileType refuses pipes and character devices; the attributes are read again through the
    // handle because the entry may have changed between the check above and the open.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        error = "\"" + path_for_line(path) + "\" is not a plain file";
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        // ReadFile reporting 0 bytes read marks the end of the file.
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            ok = failed(error, "cannot read", path);
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, got);
    }
    CloseHandle(handle);
    return ok;
}

bool deploy_set_time(const std::string& path, std::int64_t time, std::string& error)
{
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened and FILE_FLAG_OPEN_REPARSE_POINT sets a
    // link's own time, not its target's.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(error, "cannot set the time of", path);
    FILETIME written;
    // Splits the count into FILETIME halves: 4294967298 gives low 2 and high 1.
    written.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) & 0xffffffffu);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32);
    // Null creation and access times leave those two unchanged.
    const bool ok = SetFileTime(handle, nullptr, nullptr, &written) != 0;
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return ok || failed(error, "cannot set the time of", path, code);
}

bool deploy_flush_files(const std::vector<std::string>&, std::string&)
{
    return true;
}

bool deploy_folder_writable(const std::string& folder)
{
    // Asking is unreliable (virtualisation, ACLs); trying is not. The probe
    // deletes itself when closed.
    // The folder's time goes back afterwards: a check changes nothing.
    std::wstring wide;
    if (!widen(folder, wide))
        return false;
    WIN32_FILE_ATTRIBUTE_DATA before;
    // Read before the probe, because creating and deleting the probe changes the folder's
    // last-write time.
    const bool time_known = GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &before) != 0;
    std::wstring probe = wide;
    // A separator is added only when the path does not already end in one.
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/')
        probe += L'\\';
    // The process ID keeps two processes probing at once apart; CREATE_NEW fails when a probe of
    // that name is already there, which reports the folder as not writable.
    probe += L".tallowick-write-probe-" + std::to_wstring(GetCurrentProcessId());
    // No sharing, and FILE_FLAG_DELETE_ON_CLOSE removes the probe as soon as the handle closes.
    HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    // When the time could not be read before, nothing is restored; a failed restore is ignored and
    // the folder still counts as writable.
    if (time_known) {
        HANDLE own = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (own != INVALID_HANDLE_VALUE) {
            SetFileTime(own, nullptr, nullptr, &before.ftLastWriteTime);
            CloseHandle(own);
        }
    }
    return true;
}

bool deploy_plays_lay_in()
{
    return true;
}

std::string deploy_home_folder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    // USERPROFILE unset, or not convertible, gives "".
    return profile ? narrow(profile) : std::string();
}

std::string deploy_windows_folder()
{
    wchar_t buffer[MAX_PATH + 1];
    // The length returned excludes the terminating null when the text fits; a value above MAX_PATH
    // is the size the buffer would need, so it is treated as unknown.
    const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return std::string();
    return narrow(std::wstring(buffer, length));
}

bool DeployAppendFile::open(const std::string& path, std::string& error)
{
    // Closes any file already held, so a reopen does not leave the old handle open.
    close();
    std::wstring wide;
    if (!widen(path, wide))
        return bad_path(error, path);
    // FILE_APPEND_DATA without FILE_WRITE_DATA sends every write to the file's end. OPEN_ALWAYS
    // creates a missing file, no write sharing keeps other writers out while it is open, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself so that it is refused below.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(error, "cannot open", path);
    BY_HANDLE_FILE_INFORMATION information;
    // GetFileType refuses pipes and devices; the directory or reparse bit refuses a folder or a
    // link opened as itself.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        error = "\"" + path_for_line(path) + "\" is not a plain file";
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool DeployAppendFile::append(const std::string& bytes, std::string& error)
{
    HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    size_t done = 0;
    while (handle_ != -1 && done < bytes.size()) {
        // WriteFile takes a DWORD length, so large appends go in chunks of at most 1 MiB: 2.5 MiB
        // as 1, 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr))
            return failed(error, "cannot write", "the journal");
        // Advances by what WriteFile reports, so a short write is continued by the next chunk.
        done += written;
    }
    if (handle_ == -1) {
        error = "the journal is not open";
        return false;
    }
    return true;
}

bool DeployAppendFile::flush(std::string& error)
{
    // FlushFileBuffers brings the journal's bytes and metadata to the disk before returning.
    if (handle_ == -1 || !FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)))
        return failed(error, "cannot flush", "the journal");
    return true;
}

void DeployAppendFile::close()
{
    // A second close, or the destructor after close(), does nothing since the handle is reset to
    // -1.
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

DeployHeldFolders::~DeployHeldFolders()
{
    // Every folder held by any earlier hold() stays held until this destructor closes its handle.
    for (void* handle : handles_)
        win32_close_if_open(handle);
}

std::string DeployHeldFolders::hold(const std::string& root, const std::string& path)
{
    std::vector<HANDLE> held;
    const std::string problem = win32_hold_on_the_way(root, path, held);
    // Whatever handles win32_hold_on_the_way put in `held` are kept, even when it returns a
    // problem, and join those from earlier calls.
    handles_.insert(handles_.end(), held.begin(), held.end());
    return problem;
}
