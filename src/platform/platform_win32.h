#pragma once
// Win32 helpers that the platform layer (platform_win32.cpp, which defines
// them, and platform_desktop_win32.cpp) and the Windows loader
// (loader/windows) share. Windows only: it includes <windows.h>, so only
// those include it.
#include <windows.h>

#include <string>
#include <vector>

// "error N: <system text>" for a Win32 error code, without the trailing line
// break that FormatMessageA leaves.
std::string win32_error_text(DWORD code);

// An inheritable copy of this process's standard handle `which`
// (STD_INPUT_HANDLE, ...), or null when there is none.
HANDLE win32_inheritable_standard_handle(DWORD which);

// Closes `handle` unless it is null or INVALID_HANDLE_VALUE.
void win32_close_if_open(HANDLE handle);

// platform_link_on_the_way (platform.h) through handles: each part of `path`
// after `root` is opened itself (CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT
// | FILE_FLAG_BACKUP_SEMANTICS, sharing reading and writing but not
// deleting), a reparse point refused by the opened part's own tag
// (GetFileInformationByHandleEx, FileAttributeTagInfo), and its handle
// appended to `held`: while the handles are open no part checked can be
// renamed, removed or replaced by a link. The same text as
// platform_link_on_the_way; on a refusal the parts held so far stay in
// `held`. The caller closes them (win32_close_held).
std::string win32_hold_on_the_way(const std::string& root, const std::string& path, std::vector<HANDLE>& held);

// Closes every handle of `held` and empties it.
void win32_close_held(std::vector<HANDLE>& held);
