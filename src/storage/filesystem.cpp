// Placeholder: filled in by its owner.
#include "storage/filesystem.h"

filesystem_error::filesystem_error(std::string operation, std::error_code code, std::string path1, std::string path2)
    : std::runtime_error(operation), operation_(std::move(operation)), code_(code), path1_(std::move(path1)), path2_(std::move(path2)) {}
bool path_exists(const std::string&) { return false; }
void remove_path(const std::string&, bool) {}
void make_directories(const std::string&) {}
std::vector<std::string> list_directories(const std::string&, const std::string&) { return {}; }
std::vector<std::string> list_files(const std::string&) { return {}; }
void move_directory_contents(const std::string&, const std::string&, bool) {}
std::vector<std::string> split_text(const std::string&, const std::string&) { return {}; }
