/*
 * Runs the command-line install. The arguments are parsed, the leftovers of interrupted installs
 * are settled, and the game, set and folder are resolved once for all files. Each file then goes
 * through prepare_install, where an installer script's options are taken from a choices file, from
 * the choices remembered for the mod or from its defaults, before install_prepared_mod. Every line
 * is logged at its own level, and the exit status comes from install_exit_status.
 */
#include "install/install_command.h"

#include <exception>
#include <fstream>
#include <sstream>

#include "common/format_text.h"
#include "install/install.h"
#include "install/install_scripted.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/install_folders.h"
#include "storage/paths.h"

// Printed at the start of every usage error, before the specific reason.
const char* const install_usage =
    "Usage: tallowick --install FILE... --game GAME (--pack PACK | --global) [--replace] "
    "[--into FOLDER] [--choices FILE | --defaults]";

namespace {

// The parsed command line. Each option may appear at most once, and --choices and --defaults
// exclude each other.
struct InstallCommand {
    std::vector<std::string> files;
    std::string game;
    std::string pack;
    bool global = false;
    bool replace = false;
    std::string choices;  // a choices file for installer scripts
    bool defaults = false;
    // Needed apart from `into` because an empty `into` stands for the mods folder.
    bool seen_into = false;
    std::string into;     // one of the game's extra folders
};

// Fills `command`; false with the reason in `error` for a usage error.
bool parse_install_command(const std::vector<std::string>& arguments, InstallCommand& command, std::string& error)
{
    // Files are the arguments between --install and the first argument that starts with "--".
    // Example: "--install a.zip b.7z --game X --global" yields two files. A file name given after
    // an option is rejected as unexpected.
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
        const bool takes_value =
            option == "--game" || option == "--pack" || option == "--choices" || option == "--into";
        // A value is taken with ++i whatever it looks like, so "--game --pack" makes "--pack" the
        // game's name.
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
        } else if (option == "--into" && !command.seen_into) {
            command.into = arguments[++i];
            command.seen_into = true;
            if (command.into.empty()) {
                error = "--into needs a folder's name";
                return false;
            }
        } else if (option == "--global" && !command.global) {
            command.global = true;
        } else if (option == "--replace" && !command.replace) {
            command.replace = true;
        } else if (option == "--choices" && command.choices.empty() && !command.defaults) {
            command.choices = arguments[++i];
            if (command.choices.empty()) {
                error = "--choices needs a file";
                return false;
            }
        } else if (option == "--defaults" && !command.defaults && command.choices.empty()) {
            command.defaults = true;
        } else {
            error = format_text("unexpected \"%s\"", option.c_str());
            return false;
        }
    }
    // Only the first of these missing-argument problems is reported.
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

std::string choice_name(const NamedChoice& choice)
{
    // The same "step / group / option" form names an option in both the refusal and the warning
    // lines.
    return choice.step + " / " + choice.group + " / " + choice.option;
}

// One archive or folder: through its installer script when it has one,
// with the choices from --choices, else those remembered for the mod, else
// the defaults with --defaults.
InstallStatus install_one(const std::string& file, const InstallTarget& target, const InstallCommand& command,
                          const std::vector<NamedChoice>* given, std::vector<InstallLine>& lines)
{
    // Runs with default limits, no progress callback and no cancel flag. Without a script, or when
    // probing fails, `choices` stays empty and install_prepared_mod handles the preparation.
    InstallPreparation preparation = prepare_install(file, target, InstallLimits(), InstallProgress(), nullptr);
    const ScriptProbe& probe = preparation.probe;
    ScriptChoices choices;
    if (probe.status == InstallStatus::installed && probe.found) {
        const FileStateOf file_state = target_file_state(target);
        // The defaults are the starting point, so a script without options installs them without
        // needing --defaults.
        choices = default_choices(probe.script, file_state);
        std::vector<InstallLine> refusal;
        if (script_has_options(probe.script)) {
            std::vector<NamedChoice> unknown;
            if (given != nullptr) {
                // Options named in the choices file that the script lacks refuse the file.
                // Remembered options that are no longer offered, below, only warn.
                choices = named_choices(probe.script, *given, file_state, unknown);
                for (const NamedChoice& choice : unknown)
                    refusal.push_back({"ERROR", format_text("Refused \"%s\": the installer has no option \"%s\".",
                                                            file.c_str(), choice_name(choice).c_str())});
            } else if (probe.remembered) {
                choices = named_choices(probe.script, probe.remembered_choices, file_state, unknown);
                for (const NamedChoice& choice : unknown)
                    lines.push_back({"WARNING", format_text("\"%s\": the remembered option \"%s\" is no longer "
                                                            "offered.",
                                                            file.c_str(), choice_name(choice).c_str())});
            } else if (!command.defaults) {
                refusal.push_back({"ERROR", format_text("Refused \"%s\": the archive holds an installer with "
                                                        "options: give --choices FILE or --defaults.",
                                                        file.c_str())});
            }
        }
        // The probe's lines are printed before the refusal, and abandon_install releases the
        // preparation, since install_prepared_mod will not run for it.
        if (!refusal.empty()) {
            lines.insert(lines.end(), probe.lines.begin(), probe.lines.end());
            lines.insert(lines.end(), refusal.begin(), refusal.end());
            abandon_install(preparation);
            return InstallStatus::refused;
        }
    }
    return install_prepared_mod(preparation, file, target, choices, InstallLimits(), lines);
}

// The --choices file's lines; false after a line when it cannot be read.
bool read_choices_option(const std::string& file, std::vector<NamedChoice>& named)
{
    // Reads the whole file in binary mode. The stream is checked again after reading, so a file
    // that cannot be opened or read logs one error and fails.
    std::ifstream in(native_path(file), std::ios::binary);
    std::string text;
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    if (!in) {
        log_error(format_text("Cannot read the choices file \"%s\".", path_for_line(file).c_str()));
        return false;
    }
    std::vector<std::string> problems;
    // Every problem found in the text is logged, and any problem at all fails the whole command.
    named = parse_choices_text(text, problems);
    for (const std::string& problem : problems)
        log_error(format_text("The choices file \"%s\": %s.", path_for_line(file).c_str(), problem.c_str()));
    return problems.empty();
}

}  // namespace

int run_install_command(const std::vector<std::string>& arguments)
{
    // Any exception that escapes the steps below is logged and reported with the cannot_write exit
    // status.
    try {
        InstallCommand command;
        std::string error;
        if (!parse_install_command(arguments, command, error)) {
            log_error(format_text("%s: %s.", install_usage, error.c_str()));
            return install_exit_status(InstallStatus::usage_error);
        }
        // Checked before anything touches storage, because every set and staging folder lives
        // under the data directory.
        if (data_directory().empty()) {
            log_error(format_text("Cannot install: %s.", no_data_directory));
            return install_exit_status(InstallStatus::cannot_write);
        }
        // Run before any new install, so that a set left mid-replace by an earlier kill is
        // finished or undone first.
        finish_interrupted_replaces();
        remove_install_leftovers();
        std::vector<InstallLine> lines;
        InstallTarget target;
        const InstallStatus resolved =
            resolve_install_target(command.game, command.global ? std::string() : command.pack, command.replace,
                                   target, lines);
        const InstallStatus chosen =
            resolved == InstallStatus::installed ? choose_install_folder(command.into, target, lines) : resolved;
        // The resolve lines are printed even when resolving succeeds, before any file is tried.
        print_lines(lines);
        if (chosen != InstallStatus::installed)
            return install_exit_status(chosen);
        // --replace stands for an update too: another version of the mod
        // makes way for it as a mod of its own name does.
        target.update = command.replace;
        // The choices file is read once and the same choices go to every file.
        std::vector<NamedChoice> given;
        if (!command.choices.empty() && !read_choices_option(command.choices, given))
            return install_exit_status(InstallStatus::refused);
        int exit_status = 0;
        // Every file is tried even after one fails. The exit status is that of the first file that
        // did not install.
        for (const std::string& file : command.files) {
            lines.clear();
            const InstallStatus status =
                install_one(file, target, command, command.choices.empty() ? nullptr : &given, lines);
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
