#pragma once
// Win32 helpers that the platform layer (platform_win32.cpp, which defines
// them, and platform_desktop_win32.cpp) and the Windows loader
// (loader/windows) share. Windows only: it includes <windows.h>, so only
// those include it.
#include <windows.h>

#include <string>

// "error N: <system text>" for a Win32 error code, without the trailing line
// break that FormatMessageA leaves.
std::string win32_error_text(DWORD code);

// An inheritable copy of this process's standard handle `which`
// (STD_INPUT_HANDLE, ...), or null when there is none.
HANDLE win32_inheritable_standard_handle(DWORD which);

// Closes `handle` unless it is null or INVALID_HANDLE_VALUE.
void win32_close_if_open(HANDLE handle);
