// The POSIX platform calls only the desktop program makes, apart from the
// rest because they need SDL (the window's handle) and GLib (the trash, the
// one program per data directory): loader.exe links neither.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

void* platform_query_native_window(SDL_Window* window)
{
    if (window == nullptr)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
        return nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return reinterpret_cast<void*>(info.info.x11.window);
#endif
    return nullptr;
}

const char* const platform_trash_name = "the trash";

bool platform_move_to_trash(const std::string& path, std::string& error)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* failure = nullptr;
    const bool moved = g_file_trash(file, nullptr, &failure) != FALSE;
    g_object_unref(file);
    if (!moved) {
        error = failure != nullptr ? failure->message : "the trash refused it";
        g_clear_error(&failure);
    }
    return moved;
}

namespace {

// The one program's GApplication, registered on the session bus, and the
// main context its calls from later starts arrive in, run by a thread of its
// own so that they arrive while the frame loop sleeps.
struct Instance {
    GApplication* application = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    HandedOverFiles received = nullptr;
};
Instance instance;

void on_open(GApplication*, GFile** files, gint count, gchar*, gpointer)
{
    std::vector<std::string> paths;
    for (gint i = 0; i < count; ++i) {
        char* path = g_file_get_path(files[i]);
        // A file that is no local path (a URI the file manager could not
        // map) is left out; the rest still arrive.
        if (path != nullptr)
            paths.emplace_back(path);
        g_free(path);
    }
    if (instance.received != nullptr)
        instance.received(paths);
}

void on_activate(GApplication*, gpointer)
{
    if (instance.received != nullptr)
        instance.received(std::vector<std::string>());
}

// How long a later start waits for the running program to answer (it asks
// for its actions while it registers): a program that is stopped, say in a
// debugger, would otherwise hold it for D-Bus's 25 seconds.
constexpr std::chrono::seconds answer_limit{5};

// Cancels `cancellable` once `limit` has passed, unless it is destroyed
// first. Without a thread to wait on, nothing is cancelled.
class CancelAfter {
public:
    CancelAfter(GCancellable* cancellable, std::chrono::seconds limit)
    {
        try {
            waiting = std::thread([this, cancellable, limit] {
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, limit, [this] { return done; }))
                    g_cancellable_cancel(cancellable);
            });
        } catch (const std::system_error&) {
        }
    }
    ~CancelAfter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_one();
        if (waiting.joinable())
            waiting.join();
    }
    CancelAfter(const CancelAfter&) = delete;
    CancelAfter& operator=(const CancelAfter&) = delete;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread waiting;
};

// Registers the application, giving up after answer_limit.
bool register_within_limit(GApplication* application, GError** failure, bool& timed_out)
{
    GCancellable* cancellable = g_cancellable_new();
    bool registered = false;
    {
        const CancelAfter limit(cancellable, answer_limit);
        registered = g_application_register(application, cancellable, failure) != FALSE;
    }
    timed_out = !registered && g_cancellable_is_cancelled(cancellable);
    g_object_unref(cancellable);
    return registered;
}

void forget_instance()
{
    if (instance.application != nullptr)
        g_object_unref(instance.application);
    if (instance.loop != nullptr)
        g_main_loop_unref(instance.loop);
    if (instance.context != nullptr)
        g_main_context_unref(instance.context);
    instance = Instance();
}

}  // namespace

InstanceClaim platform_claim_instance(const std::string& instance_id, const std::vector<std::string>& files,
                                      HandedOverFiles received, std::string& reason)
{
    if (!g_application_id_is_valid(instance_id.c_str())) {
        reason = "\"" + instance_id + "\" is no valid application id";
        return InstanceClaim::alone;
    }
    // GApplication runs as a program of its own, without a word, when there
    // is no session bus: asked first for the reason (the connection is the
    // one GApplication then takes).
    GError* failure = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (bus == nullptr) {
        reason = failure != nullptr ? failure->message : "no session bus";
        g_clear_error(&failure);
        return InstanceClaim::alone;
    }
    instance.received = received;
    instance.context = g_main_context_new();
    // The application's calls arrive in the main context that is the
    // thread's default while it registers.
    g_main_context_push_thread_default(instance.context);
    instance.application = g_application_new(instance_id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(instance.application, "open", G_CALLBACK(on_open), nullptr);
    g_signal_connect(instance.application, "activate", G_CALLBACK(on_activate), nullptr);
    bool timed_out = false;
    const bool registered = register_within_limit(instance.application, &failure, timed_out);
    g_main_context_pop_thread_default(instance.context);
    if (!registered) {
        reason = timed_out ? "the program running for this data directory did not answer"
                 : failure != nullptr ? failure->message
                                      : "the session bus refused the program's name";
        g_clear_error(&failure);
        g_object_unref(bus);
        forget_instance();
        return InstanceClaim::alone;
    }
    if (g_application_get_is_remote(instance.application)) {
        if (files.empty()) {
            g_application_activate(instance.application);
        } else {
            std::vector<GFile*> opened;
            for (const std::string& file : files)
                opened.push_back(g_file_new_for_path(file.c_str()));
            g_application_open(instance.application, opened.data(), static_cast<gint>(opened.size()), "");
            for (GFile* file : opened)
                g_object_unref(file);
        }
        // The calls expect no answer: they are sent once flushed.
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        forget_instance();
        return InstanceClaim::handed_over;
    }
    g_object_unref(bus);
    instance.loop = g_main_loop_new(instance.context, FALSE);
    try {
        instance.thread = std::thread([] {
            g_main_context_push_thread_default(instance.context);
            g_main_loop_run(instance.loop);
            g_main_context_pop_thread_default(instance.context);
        });
    } catch (const std::system_error& e) {
        // No thread to take later starts' calls: the name is given up, so
        // that they run on their own rather than wait for an answer.
        reason = e.what();
        forget_instance();
        return InstanceClaim::alone;
    }
    return InstanceClaim::first;
}

void platform_release_instance()
{
    if (!instance.thread.joinable())
        return;
    // Quit from inside the loop: a quit before it runs would be lost.
    g_main_context_invoke(
        instance.context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        instance.loop);
    instance.thread.join();
    // Its last reference gives up the name on the bus.
    forget_instance();
}
