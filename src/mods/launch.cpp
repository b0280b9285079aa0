#include "mods/launch.h"

#include <exception>
#include <vector>

#include "common/format_text.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

std::string loader_command_line(const std::string& exe, const std::string& cwd,
                                const std::string& game, const std::string& pack)
{
    return format_text("--exe \"%s\" --cwd \"%s\" --game \"%s\" --modpack \"%s\"", exe.c_str(),
                       cwd.c_str(), game.c_str(), pack.c_str());
}

void launch_game()
{
    // The game file stores the working directory with a trailing separator;
    // the loader gets it without. Only one is dropped per press.
    std::string& cwd = selection.cwd;
    if (!cwd.empty() && cwd.back() == path_separator)
        cwd.pop_back();

    std::string directory;
    try {
        directory = current_directory();
    } catch (const std::exception& error) {
        const bool unreadable = dynamic_cast<const filesystem_error*>(&error) != nullptr;
        log_error(format_text("Could not start the loader: %s%s",
                              unreadable ? "the current directory cannot be read: " : "",
                              failure_reason(error).c_str()));
        return;
    }

    const std::string loader = directory + "loader.exe";
    const std::string command_line =
        loader_command_line(selection.game_path, cwd, selection.game_name, selection.pack_name);
    const std::vector<std::string> arguments = {"--exe",  selection.game_path, "--cwd",
                                                cwd,      "--game",            selection.game_name,
                                                "--modpack", selection.pack_name};
    std::string reason;
    if (!platform_start_process(loader, command_line, arguments, directory, reason))
        log_error(format_text("Could not start the loader %s: %s", loader.c_str(), reason.c_str()));
}
