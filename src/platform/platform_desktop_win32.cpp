// The Win32 platform call only the desktop program makes, apart from the rest
// because it needs SDL: the window's handle.
#include "platform/platform.h"

#include <windows.h>

#include <SDL_syswm.h>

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
