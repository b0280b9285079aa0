// Folder watches on Linux: GIO's directory monitors, on a thread of their
// own with a GLib main context of its own, so that nothing here depends on
// who else runs GLib's default context. The thread sleeps in poll() until a
// monitor reports or the burst's timer runs out.
#include "platform/platform.h"

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/change_bursts.h"

struct FolderWatch {
    std::vector<std::string> folders;
    void (*changed)(uint32_t) = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::vector<GFileMonitor*> monitors;
    GSource* timer = nullptr;
    ChangeBurst burst;
    std::thread thread;
};

namespace {

uint64_t now_ms()
{
    return static_cast<uint64_t>(g_get_monotonic_time() / 1000);
}

// What a monitor's signal handler needs: its watch and its folder's bit.
struct MonitorSlot {
    FolderWatch* watch;
    uint32_t bit;
};

void arm_timer(FolderWatch& watch);

gboolean on_timer(gpointer data)
{
    FolderWatch& watch = *static_cast<FolderWatch*>(data);
    g_source_unref(watch.timer);
    watch.timer = nullptr;
    const uint32_t due = watch.burst.take_due(now_ms());
    if (due != 0)
        watch.changed(due);
    else
        arm_timer(watch);
    return G_SOURCE_REMOVE;
}

// (Re)starts the timer for the burst's end, on the watch's context.
void arm_timer(FolderWatch& watch)
{
    if (watch.timer != nullptr) {
        g_source_destroy(watch.timer);
        g_source_unref(watch.timer);
        watch.timer = nullptr;
    }
    const int64_t wait = watch.burst.wait_ms(now_ms());
    if (wait < 0)
        return;
    watch.timer = g_timeout_source_new(static_cast<guint>(wait));
    g_source_set_callback(watch.timer, on_timer, &watch, nullptr);
    g_source_attach(watch.timer, watch.context);
}

void on_monitor_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
{
    const MonitorSlot& slot = *static_cast<MonitorSlot*>(data);
    slot.watch->burst.note(now_ms(), slot.bit);
    arm_timer(*slot.watch);
}

void free_slot(gpointer data, GClosure*)
{
    delete static_cast<MonitorSlot*>(data);
}

void run_watch(FolderWatch* watch)
{
    g_main_context_push_thread_default(watch->context);
    for (size_t i = 0; i < watch->folders.size(); ++i) {
        GFile* file = g_file_new_for_path(watch->folders[i].c_str());
        // A folder that is missing gets a monitor too: GLib watches for it.
        GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        g_object_unref(file);
        if (monitor == nullptr)
            continue;
        g_signal_connect_data(monitor, "changed", G_CALLBACK(on_monitor_changed),
                              new MonitorSlot{watch, 1u << i}, free_slot, GConnectFlags(0));
        watch->monitors.push_back(monitor);
    }
    g_main_loop_run(watch->loop);
    // No handler runs once the loop ends: no timer is armed again below.
    for (GFileMonitor* monitor : watch->monitors) {
        g_signal_handlers_disconnect_matched(monitor, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(on_monitor_changed), nullptr);
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    watch->monitors.clear();
    if (watch->timer != nullptr) {
        g_source_destroy(watch->timer);
        g_source_unref(watch->timer);
        watch->timer = nullptr;
    }
    // Whatever the cancelled monitors still queued goes before the context.
    while (g_main_context_iteration(watch->context, FALSE)) {
    }
    g_main_context_pop_thread_default(watch->context);
}

gboolean quit_loop(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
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
    watch->folders = folders;
    watch->changed = changed;
    watch->context = g_main_context_new();
    watch->loop = g_main_loop_new(watch->context, FALSE);
    try {
        watch->thread = std::thread(run_watch, watch);
    } catch (const std::exception& failure) {
        error = failure.what();
        g_main_loop_unref(watch->loop);
        g_main_context_unref(watch->context);
        delete watch;
        return nullptr;
    }
    return watch;
}

void platform_stop_watching(FolderWatch* watch)
{
    if (watch == nullptr)
        return;
    // An idle source rather than g_main_loop_quit: it also stops a loop that
    // has not begun to run yet.
    GSource* stop = g_idle_source_new();
    g_source_set_callback(stop, quit_loop, watch->loop, nullptr);
    g_source_attach(stop, watch->context);
    g_source_unref(stop);
    if (watch->thread.joinable())
        watch->thread.join();
    g_main_loop_unref(watch->loop);
    g_main_context_unref(watch->context);
    delete watch;
}
