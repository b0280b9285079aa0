// The Win32 platform calls only the desktop program makes, apart from the
// rest because they need SDL (the window's handle) or a window (the one
// program per data directory).
#include "platform/platform.h"

#include <windows.h>

#include <SDL_syswm.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/hand_over.h"
#include "platform/platform_win32.h"

void* platform_query_native_window(SDL_Window* window)
{
    if (!window)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}

namespace {

// The hidden window later starts send their files to: a message-only window
// of this class, titled with the program's id, so that each data
// directory's program is found apart.
const wchar_t hand_over_class[] = L"TallowickHandOver";

// WM_COPYDATA's tag of the hand-over message.
constexpr ULONG_PTR hand_over_tag = 0x54574b31;  // "TWK1"

// How long a later start looks for the window of a program that is starting.
constexpr int window_search_tries = 50;
constexpr DWORD window_search_pause_ms = 100;
// How long it waits for that program's answer.
constexpr UINT answer_timeout_ms = 5000;

struct Instance {
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    std::thread thread;
    HandedOverFiles received = nullptr;
};
Instance instance;

LRESULT CALLBACK hand_over_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (data == nullptr || data->dwData != hand_over_tag || data->lpData == nullptr ||
            data->cbData > hand_over_message_limit)
            return FALSE;
        // Nothing raised may cross the system's call of this procedure.
        try {
            std::vector<std::string> files;
            if (!read_hand_over_message(std::string(static_cast<const char*>(data->lpData), data->cbData), files))
                return FALSE;
            if (instance.received != nullptr)
                instance.received(files);
            return TRUE;
        } catch (const std::exception&) {
            return FALSE;
        }
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Makes the hidden window on a thread of its own, which takes its messages
// until platform_release_instance closes it. False with the reason when the
// window could not be made (no thread is left then).
bool start_hand_over_window(const std::wstring& title, std::string& reason)
{
    std::mutex made_mutex;
    std::condition_variable made_changed;
    bool made = false;
    DWORD failure = 0;
    instance.thread = std::thread([&] {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = hand_over_procedure;
        window_class.hInstance = module;
        window_class.lpszClassName = hand_over_class;
        RegisterClassExW(&window_class);  // a class already registered serves as well
        const HWND window = CreateWindowExW(0, hand_over_class, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, module, nullptr);
        {
            // Told under the lock: the waiting caller's records end once it
            // has seen `made`.
            std::lock_guard<std::mutex> lock(made_mutex);
            instance.window = window;
            failure = window == nullptr ? GetLastError() : 0;
            made = true;
            made_changed.notify_one();
        }
        if (window == nullptr)
            return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    std::unique_lock<std::mutex> lock(made_mutex);
    made_changed.wait(lock, [&] { return made; });
    if (instance.window != nullptr)
        return true;
    lock.unlock();
    instance.thread.join();
    reason = "no window for later starts: " + win32_error_text(failure);
    return false;
}

// Hands `files` to the program whose mutex exists: its window may not be
// made yet (it is starting), so it is looked for a while.
InstanceClaim hand_over(const std::wstring& title, const std::vector<std::string>& files, std::string& reason)
{
    HWND running = nullptr;
    for (int i = 0; i < window_search_tries; ++i) {
        running = FindWindowExW(HWND_MESSAGE, nullptr, hand_over_class, title.c_str());
        if (running != nullptr)
            break;
        Sleep(window_search_pause_ms);
    }
    if (running == nullptr) {
        reason = "the program running for this data directory has no window to take files";
        return InstanceClaim::alone;
    }
    // The running program may then come to the front itself.
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    if (process != 0)
        AllowSetForegroundWindow(process);
    const std::string message = hand_over_message(files);
    COPYDATASTRUCT data{};
    data.dwData = hand_over_tag;
    data.cbData = static_cast<DWORD>(message.size());
    data.lpData = const_cast<char*>(message.data());
    DWORD_PTR answer = FALSE;
    if (SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, answer_timeout_ms, &answer) == 0 ||
        answer != TRUE) {
        reason = "the program running for this data directory did not take the files";
        return InstanceClaim::alone;
    }
    return InstanceClaim::handed_over;
}

}  // namespace

InstanceClaim platform_claim_instance(const std::string& instance_id, const std::vector<std::string>& files,
                                      HandedOverFiles received, std::string& reason)
{
    try {
        const std::wstring title = platform_widen(instance_id);
        // The session's namespace: one program per data directory and user
        // session, as the data directory is the user's.
        SetLastError(ERROR_SUCCESS);
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + title).c_str());
        if (mutex == nullptr) {
            reason = "no mutex for the data directory: " + win32_error_text(GetLastError());
            return InstanceClaim::alone;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            const InstanceClaim claim = hand_over(title, files, reason);
            CloseHandle(mutex);
            return claim;
        }
        instance.mutex = mutex;
        instance.received = received;
        if (!start_hand_over_window(title, reason)) {
            CloseHandle(mutex);
            instance = Instance();
            return InstanceClaim::alone;
        }
        return InstanceClaim::first;
    } catch (const std::system_error& e) {
        reason = e.what();
        return InstanceClaim::alone;
    }
}

void platform_release_instance()
{
    if (!instance.thread.joinable())
        return;
    PostMessageW(instance.window, WM_CLOSE, 0, 0);
    instance.thread.join();
    CloseHandle(instance.mutex);
    instance = Instance();
}
