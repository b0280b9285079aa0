// The POSIX platform calls only the desktop program makes, apart from the
// rest because they need SDL (the window's handle) and GLib (the trash):
// loader.exe links neither.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <gio/gio.h>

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
