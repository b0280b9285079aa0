#pragma once
// Names and paths as Windows sees them, for the deploy engine: which names it
// cannot hold, and paths compared without regard to letter case.
#include <string>

// "" when Windows can hold `name` as a file or folder name, else why not:
// empty, "." or "..", a reserved device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$, CONOUT$, with or without an extension), a trailing dot or
// space, or a character below 0x20 or one of < > : " / \ | ? *.
std::string windows_name_problem(const std::string& name);

// `path` with ASCII letters in lower case and "\\" as "/": the key under
// which two spellings of one Windows path meet.
std::string folded_path(const std::string& path);

// True when `inner` is `outer` or lies below it, both absolute, compared as
// folded_path does when `fold_case`, trailing separators ignored.
bool deploy_path_within(const std::string& inner, const std::string& outer, bool fold_case);
