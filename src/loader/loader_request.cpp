#include "loader/loader_request.h"

#include <filesystem>
#include <system_error>

#include "storage/filesystem.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

fs::path loader_native_path(const std::string& path)
{
    try {
        return native_path(path);
    } catch (const std::system_error&) {
        return fs::path();
    }
}

std::string loader_real_path(const std::string& path)
{
    std::error_code code;
    const fs::path resolved = fs::canonical(loader_native_path(path), code);
    if (code)
        return std::string();
    try {
        return narrow_path(resolved);
    } catch (const std::system_error&) {
        return std::string();
    }
}

int check_loader_request(const std::vector<std::string>& argv, const LoaderSay& say, LoaderRequest& request)
{
    std::string error;
    if (!parse_loader_arguments(argv, request.arguments, error)) {
        say(error);
        say(loader_usage());
        return loader_exit_usage;
    }
    const LoaderArguments& arguments = request.arguments;
    const std::string names = check_names(arguments.game, arguments.pack);
    if (!names.empty()) {
        say("refused: " + names);
        return loader_exit_refused;
    }
    say("game \"" + arguments.game + "\", pack \"" + arguments.pack + "\": \"" + arguments.exe + "\" in \"" +
        arguments.cwd + "\"");
    if (request.data.empty()) {
        say("refused: there is no data directory");
        return loader_exit_refused;
    }
    request.global_folder = mod_set_folder_slashed(arguments.game, global_folder_name);
    request.pack_folder = mod_set_folder_slashed(arguments.game, arguments.pack);
    for (const std::string& folder : {request.global_folder, request.pack_folder}) {
        std::error_code code;
        if (!fs::is_directory(loader_native_path(folder), code)) {
            say("refused: the mod folder \"" + folder + "\" does not exist");
            return loader_exit_refused;
        }
    }
    request.target = loader_real_path(arguments.cwd);
    std::error_code target_code;
    if (request.target.empty() || !fs::is_directory(loader_native_path(request.target), target_code)) {
        say("refused: the game folder \"" + arguments.cwd + "\" does not exist");
        return loader_exit_refused;
    }
    return loader_go_on;
}

