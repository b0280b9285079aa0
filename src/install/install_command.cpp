#include "install/install_command.h"

#include <exception>

#include "common/format_text.h"
#include "install/install.h"
#include "log/log.h"
#include "storage/install_folders.h"
#include "storage/paths.h"

const char* const install_usage =
    "Usage: tallowick --install FILE... --game GAME (--pack PACK | --global) [--replace]";

namespace {

struct InstallCommand {
    std::vector<std::string> files;
    std::string game;
    std::string pack;
    bool global = false;
    bool replace = false;
};

// Fills `command`; false with the reason in `error` for a usage error.
bool parse_install_command(const std::vector<std::string>& arguments, InstallCommand& command, std::string& error)
{
    if (arguments.empty() || arguments[0] != "--install") {
        error = "the only option is --install";
        return false;
    }
    bool seen_game = false, seen_pack = false;
    size_t i = 1;
    for (; i < arguments.size() && arguments[i].compare(0, 2, "--") != 0; ++i)
        command.files.push_back(arguments[i]);
    for (; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool takes_value = option == "--game" || option == "--pack";
        if (takes_value && i + 1 >= arguments.size()) {
            error = option + " needs a value";
            return false;
        }
        if (option == "--game" && !seen_game) {
            command.game = arguments[++i];
            seen_game = true;
        } else if (option == "--pack" && !seen_pack) {
            command.pack = arguments[++i];
            seen_pack = true;
        } else if (option == "--global" && !command.global) {
            command.global = true;
        } else if (option == "--replace" && !command.replace) {
            command.replace = true;
        } else {
            error = format_text("unexpected \"%s\"", option.c_str());
            return false;
        }
    }
    if (command.files.empty())
        error = "--install needs at least one file";
    else if (!seen_game || command.game.empty())
        error = "--game is missing";
    else if (seen_pack == command.global)
        error = "give either --pack or --global";
    else if (seen_pack && command.pack.empty())
        error = "--pack needs a value";
    return error.empty();
}

void print_lines(const std::vector<InstallLine>& lines)
{
    for (const InstallLine& line : lines)
        log_line(line.level, line.text);
}

}  // namespace

int run_install_command(const std::vector<std::string>& arguments)
{
    try {
        InstallCommand command;
        std::string error;
        if (!parse_install_command(arguments, command, error)) {
            log_error(format_text("%s: %s.", install_usage, error.c_str()));
            return install_exit_status(InstallStatus::usage_error);
        }
        if (data_directory().empty()) {
            log_error(format_text("Cannot install: %s.", no_data_directory));
            return install_exit_status(InstallStatus::cannot_write);
        }
        finish_interrupted_replaces();
        remove_install_leftovers();
        std::vector<InstallLine> lines;
        InstallTarget target;
        const InstallStatus resolved =
            resolve_install_target(command.game, command.global ? std::string() : command.pack, command.replace,
                                   target, lines);
        print_lines(lines);
        if (resolved != InstallStatus::installed)
            return install_exit_status(resolved);
        int exit_status = 0;
        for (const std::string& file : command.files) {
            lines.clear();
            const InstallStatus status = install_mod(file, target, InstallLimits(), lines);
            print_lines(lines);
            if (exit_status == 0)
                exit_status = install_exit_status(status);
        }
        return exit_status;
    } catch (const std::exception& failure) {
        log_error(format_text("Cannot install: %s", failure.what()));
        return install_exit_status(InstallStatus::cannot_write);
    }
}
