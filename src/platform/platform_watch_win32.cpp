// Folder watches on Windows: ReadDirectoryChangesW on each folder (its own
// entries only), overlapped, on a thread of their own that sleeps in
// WaitForMultipleObjects until a folder reports, the burst's time runs out
// or the watch is stopped. Each folder is opened sharing everything, so it
// may itself be renamed or removed by anyone; a folder above it may not
// (Windows refuses that while a handle below is open), which is why the
// program lets go of the watch before it moves a game's folder.
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "common/change_bursts.h"

namespace {

// One watched folder: its handle, the pending read and its buffer.
struct WatchedFolder {
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    DWORD buffer[4096];  // DWORD-aligned, as ReadDirectoryChangesW needs
    bool reading = false;
};

constexpr DWORD watched_changes =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

bool start_read(WatchedFolder& folder)
{
    ResetEvent(folder.event);
    folder.overlapped = OVERLAPPED{};
    folder.overlapped.hEvent = folder.event;
    folder.reading = ReadDirectoryChangesW(folder.handle, folder.buffer, sizeof folder.buffer, FALSE,
                                           watched_changes, nullptr, &folder.overlapped, nullptr) != FALSE;
    return folder.reading;
}

void close_folder(WatchedFolder& folder)
{
    if (folder.handle == INVALID_HANDLE_VALUE)
        return;
    if (folder.reading) {
        CancelIoEx(folder.handle, &folder.overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(folder.handle, &folder.overlapped, &ignored, TRUE);
        folder.reading = false;
    }
    CloseHandle(folder.handle);
    folder.handle = INVALID_HANDLE_VALUE;
}

// Opens the folder (when it exists now) and starts its first read.
void open_folder(WatchedFolder& folder)
{
    close_folder(folder);
    folder.handle = CreateFileW(folder.path.c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder.handle != INVALID_HANDLE_VALUE && !start_read(folder))
        close_folder(folder);
}

}  // namespace

struct FolderWatch {
    std::vector<WatchedFolder> folders;
    void (*changed)(uint32_t) = nullptr;
    HANDLE stop = nullptr;
    std::thread thread;
};

namespace {

void run_watch(FolderWatch* watch)
{
    std::vector<WatchedFolder>& folders = watch->folders;
    for (WatchedFolder& folder : folders)
        open_folder(folder);
    ChangeBurst burst;
    for (;;) {
        // The stop event first, then each folder with a read pending.
        std::vector<HANDLE> waited{watch->stop};
        std::vector<size_t> which;
        for (size_t i = 0; i < folders.size(); ++i) {
            if (folders[i].reading) {
                waited.push_back(folders[i].event);
                which.push_back(i);
            }
        }
        const int64_t wait = burst.wait_ms(GetTickCount64());
        const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), FALSE,
                                                    wait < 0 ? INFINITE : static_cast<DWORD>(wait));
        if (result == WAIT_OBJECT_0 || result == WAIT_FAILED)
            break;
        if (result == WAIT_TIMEOUT) {
            const uint32_t due = burst.take_due(GetTickCount64());
            if (due == 0)
                continue;
            // A folder that went, or was missing, is opened anew: its
            // parent's change may have been its coming back.
            for (WatchedFolder& folder : folders) {
                if (folder.handle == INVALID_HANDLE_VALUE)
                    open_folder(folder);
            }
            watch->changed(due);
            continue;
        }
        const size_t index = which[result - WAIT_OBJECT_0 - 1];
        WatchedFolder& folder = folders[index];
        DWORD bytes = 0;
        const bool read = GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, FALSE) != FALSE;
        folder.reading = false;
        // Whatever it says, even an overflowing buffer (no bytes) or a
        // folder that went (a failed read), is a change of this folder.
        burst.note(GetTickCount64(), 1u << index);
        if (!read || !start_read(folder))
            close_folder(folder);
    }
    for (WatchedFolder& folder : folders) {
        close_folder(folder);
        CloseHandle(folder.event);
    }
}

}  // namespace

FolderWatch* platform_watch_folders(const std::vector<std::string>& folders, void (*changed)(uint32_t),
                                    std::string& error)
{
    if (folders.empty() || folders.size() > 32 || changed == nullptr) {
        error = "no folders to watch";
        return nullptr;
    }
    auto* watch = new FolderWatch;
    watch->changed = changed;
    watch->folders.resize(folders.size());
    try {
        for (size_t i = 0; i < folders.size(); ++i)
            watch->folders[i].path = platform_long_path(platform_widen(folders[i]));
    } catch (const std::exception& failure) {
        error = failure.what();
        delete watch;
        return nullptr;
    }
    watch->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool made = watch->stop != nullptr;
    for (WatchedFolder& folder : watch->folders) {
        folder.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        made = made && folder.event != nullptr;
    }
    if (made) {
        try {
            watch->thread = std::thread(run_watch, watch);
        } catch (const std::exception& failure) {
            error = failure.what();
            made = false;
        }
    } else {
        error = win32_error_text(GetLastError());
    }
    if (!made) {
        for (WatchedFolder& folder : watch->folders)
            win32_close_if_open(folder.event);
        win32_close_if_open(watch->stop);
        delete watch;
        return nullptr;
    }
    return watch;
}

void platform_stop_watching(FolderWatch* watch)
{
    if (watch == nullptr)
        return;
    SetEvent(watch->stop);
    if (watch->thread.joinable())
        watch->thread.join();
    CloseHandle(watch->stop);
    delete watch;
}
