#pragma once
// What the command line asks of either loader, checked before anything is
// touched: the four values, the names, the data directory, the two sets'
// folders and the game folder.
#include <filesystem>
#include <string>
#include <vector>

#include "loader/loader_log.h"
#include "loader/loader_plan.h"
#include "modset/game_layout.h"

// The status a step of a run returns when the run goes on.
constexpr int loader_go_on = -1;

// What the checked command line names: the game, its folder and the sets.
// In the wrapper form (loader.exe --game G [--modpack P] -- COMMAND ARGS...)
// `arguments.cwd` is the game file's CWD (the folder the mods go over),
// `arguments.exe` the command's first item, `arguments.pack` the pack given
// or the game's current pack, and `command` the command with its arguments
// exactly as given.
struct LoaderRequest {
    LoaderArguments arguments;
    bool wrapper = false;
    std::vector<std::string> command;
    size_t command_index = 0;   // where the command begins in argv
    std::string steam_app_id;   // the game file's SteamAppId, "" without one
    GameLayout layout;          // the game file's folders (folders[0] without a path when unreadable)
    bool mods_folder_named = false;  // the game file names its mods folder ([folders] Mods), else CWD is it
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

// True when `argv` is the wrapper form: not started by the program (whose
// first item is "--exe") and holding a "--" that ends the options.
bool is_wrapper_form(const std::vector<std::string>& argv);

// Parses the wrapper form: argv[0] (the loader's name) skipped, then
// "--game NAME" and at most one "--modpack PACK" in any order, then "--" and
// at least one item, all kept in `request.command` byte for byte. False with
// `error` set (one line) otherwise. Fills arguments.game, arguments.pack (""
// when not given), arguments.exe and command.
bool parse_wrapper_arguments(const std::vector<std::string>& argv, LoaderRequest& request, std::string& error);

// The usage line of the wrapper form.
std::string loader_wrapper_usage();

// The text of the Windows command line `line` after its first `items`
// arguments and the blanks after them, byte for byte, found by the rules
// the C runtime splits it by (the program's name up to a blank or between
// quotes; then blanks end an argument outside double quotes, a quote
// after an even number of backslashes opens or closes them, "" inside them
// stands for one). "" when the line has no more.
std::string command_line_tail(const std::string& line, size_t items);

// Parses `argv` (either form) and checks the names (before they reach a log line, which
// then names the game, pack, executable and folder), that there is a data
// directory, that both set folders exist (in the wrapper form, without a
// pack, first takes the game's current pack, and reads the folder the mods
// go over from the game file; in either form the game file's Steam app id
// is taken when it can be read) and that the game folder is an
// existing folder (resolved into `request.target`). loader_go_on, or a
// loader_exit_ status after a line.
int check_loader_request(const std::vector<std::string>& argv, const LoaderSay& say, LoaderRequest& request);
