#pragma once
// The names an install deals in: the mod's name from the archive's, and the
// paths of an archive's entries, which must stay inside the mod's folder.
#include <string>
#include <vector>

// The mod's name for the archive named `file_name` (no folder
// part): without one suffix among .zip .7z .rar .tar .tar.gz .tgz .tar.bz2
// .tar.xz .tar.zst (letter case aside), each character a pack name may not
// hold (/ \ < > : " | ? *, control characters, the second '#' of "##") and a
// leading dot made '_'. The result may still fail is_plain_folder_name (a
// reserved name, a trailing dot or space): callers refuse it then.
std::string mod_name_for_archive(const std::string& file_name);

// The same for a folder copied as a mod: no suffix is dropped.
std::string mod_name_for_folder(const std::string& folder_name);

// Why the entry path `path` (as the archive names it, '/' between its parts)
// may not be written inside the mod's folder, or empty when it may: an empty
// or absolute path, a drive letter, a backslash, "..", a NUL byte among its
// `length` bytes, or a part that is not a plain folder name (Windows'
// reserved names and characters, a trailing dot or space). Empty parts and
// "." parts are dropped by entry_path_parts, not refused.
std::string entry_path_problem(const char* path, size_t length);

// The parts of an accepted entry path, without empty and "." parts.
std::vector<std::string> entry_path_parts(const std::string& path);

// `name` when it is valid UTF-8, otherwise its bytes read as code page 437
// (the zip names of old tools, which carry no UTF-8 flag) in UTF-8.
std::string utf8_or_cp437(const std::string& name);

// `path` with letter case folded by the rule book's path key (path_key with
// letter case ignored: Unicode's simple case folding, as Windows and Wine
// compare names): two entries whose folded paths meet would land on one
// file where letter case does not count.
std::string folded_path(const std::string& path);
