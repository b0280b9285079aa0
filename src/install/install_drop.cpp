/*
 * Routes mods arriving from outside the Install Mod window into start_install_of. Dropped files
 * start at once when a game is loaded, plus a pack unless they land on "Global Mods". Start-up and
 * handed-over files collect in the shared opened_files list until opened_files_offered holds.
 * install_opened_files or dismiss_opened_files then empties the list, the former only once its
 * install has started.
 */
#include "install/install_drop.h"

#include <algorithm>
#include <exception>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "install/install_window.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

OpenedFiles opened_files;

namespace {

const ProgramRecord opened_files_record{"install", opened_files};

// "a", "a" and "b", "a", "b" and "c": each name quoted.
std::string quoted_list(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += "\"" + path_for_line(names[i]) + "\"";
    }
    return text;
}

}  // namespace

bool install_dropped_files(const std::vector<std::string>& paths, const std::string& window_name)
{
    if (paths.empty())
        return false;
    const bool global = window_name == "Global Mods";
    // Global drops need only a loaded game; every other drop also needs a loaded pack.
    if (selection.game_name.empty() || (!global && selection.pack_name.empty())) {
        log_line("WARNING", format_text("Load a pack first, then drop %s again: dropped mods go into the "
                                        "loaded pack, or into the global mods on \"Global Mods\".",
                                        quoted_list(paths).c_str()));
        return false;
    }
    return start_install_of(paths, global ? ModScope::global : ModScope::pack);
}

void wait_with_opened_files(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    // Cleared first, so a repeated call replaces the waiting list rather than adding to it.
    opened_files.files.clear();
    for (const std::string& file : files) {
        try {
            opened_files.files.push_back(absolute_path(file));
        } catch (const std::exception&) {
            // No current directory to resolve it against: kept as given, and
            // the install says what it finds there.
            opened_files.files.push_back(file);
        }
    }
    log_info(format_text("Load a pack to install %s into it.", quoted_list(opened_files.files).c_str()));
}

void take_handed_over_files(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    for (const std::string& file : files) {
        // Duplicates are caught by exact string match only, so the same file spelled two ways
        // waits twice.
        if (std::find(opened_files.files.begin(), opened_files.files.end(), file) == opened_files.files.end())
            opened_files.files.push_back(file);
    }
    log_info(format_text("Another start of the program opened %s.", quoted_list(files).c_str()));
    // While the offer window is open it already lists the files, so the waiting line is logged
    // only when it is not.
    if (!opened_files_offered())
        log_info(format_text("Load a pack to install %s into it.", quoted_list(opened_files.files).c_str()));
}

bool opened_files_offered()
{
    return !opened_files.files.empty() && !selection.game_name.empty() && !selection.pack_name.empty();
}

bool install_opened_files()
{
    if (!opened_files_offered())
        return false;
    if (!start_install_of(opened_files.files, ModScope::pack))
        return false;
    // Cleared only after a successful start, so a refused start leaves the files waiting for
    // another try.
    opened_files.files.clear();
    return true;
}

void dismiss_opened_files()
{
    if (opened_files.files.empty())
        return;
    log_info(format_text("Not installed: %s.", quoted_list(opened_files.files).c_str()));
    opened_files.files.clear();
}
