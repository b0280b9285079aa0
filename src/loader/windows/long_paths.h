#pragma once
// Paths past the system's usual length on Windows: the Windows loader's file
// calls (its engine's and its own) give the system such a path with the
// long-path prefix. Windows only (deploy_files_win32.cpp).
#include <string>

// `path` as the system takes it at any length: a long one (near MAX_PATH or
// past it) made absolute with backslashes, "." and ".." resolved, and
// prefixed "\\?\" (or "\\?\UNC\" for a share), since the prefix turns off the
// system's own clean-up of a path; a short one, or one already prefixed, as
// it is.
std::wstring long_path(const std::wstring& path);
