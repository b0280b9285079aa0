#pragma once
// What the command line asks of either loader, checked before anything is
// touched: the four values, the names, the data directory, the two sets'
// folders and the game folder.
#include <filesystem>
#include <string>
#include <vector>

#include "loader/loader_log.h"
#include "loader/loader_plan.h"

// The status a step of a run returns when the run goes on.
constexpr int loader_go_on = -1;

// What the checked command line names: the game, its folder and the sets.
struct LoaderRequest {
    LoaderArguments arguments;
    std::string data;           // the data directory (set by the caller)
    std::string target;         // the game folder, resolved
    std::string global_folder;  // the two sets' folders
    std::string pack_folder;
};

// `path` in the file system's own form (on Windows, from the program's UTF-8),
// or an empty path when it cannot be converted (which no call then finds).
std::filesystem::path loader_native_path(const std::string& path);

// The resolved form of `path`, or "" when it does not exist.
std::string loader_real_path(const std::string& path);

// Parses `argv` and checks the names (before they reach a log line, which
// then names the game, pack, executable and folder), that there is a data
// directory, that both set folders exist and that the game folder is an
// existing folder (resolved into `request.target`). loader_go_on, or a
// loader_exit_ status after a line.
int check_loader_request(const std::vector<std::string>& argv, const LoaderSay& say, LoaderRequest& request);
