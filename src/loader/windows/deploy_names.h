#pragma once
// Names and paths as Windows sees them, for the deploy engine: which names it
// cannot hold, and paths compared without regard to letter case.
#include <string>

// "" when Windows can hold `name` as a file or folder name, else why not:
// empty, "." or "..", a reserved device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$, with or without an extension), a trailing dot or
// space, or a character below 0x20 or one of < > : " / \ | ? *.
std::string windows_name_problem(const std::string& name);

// `path` with "\\" as "/" and letter case folded as the system folds file
// names (platform_fold_case: on Windows Ä and ä meet as well): the key under
// which two spellings of one path meet.
std::string deploy_path_key(const std::string& path);

// `name` with its ASCII letters in lower case (for suffixes).
std::string ascii_lower(const std::string& name);

// True when `inner` is `outer` or lies below it, both absolute, compared as
// deploy_path_key does when `fold_case`, trailing separators ignored.
bool deploy_path_within(const std::string& inner, const std::string& outer, bool fold_case);
