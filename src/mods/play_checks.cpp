#include "mods/play_checks.h"

#include <exception>
#include <fstream>

#include "common/format_text.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"

namespace {

const char* const set_in_game_window = "Manage > \"Game...\" sets it.";

// A Windows program (its first bytes "MZ"), which the loader runs through
// Wine: it needs no execute permission of its own.
bool windows_program(const std::string& exe)
{
    std::ifstream file(exe, std::ios::binary);
    char first[2] = {};
    return file.read(first, 2) && first[0] == 'M' && first[1] == 'Z';
}

bool refuse(const std::string& game, const std::string& what)
{
    log_error(format_text("Play for %s: %s", game.c_str(), what.c_str()));
    return false;
}

}  // namespace

bool game_ready_to_play(const std::string& game, const std::string& exe, const std::string& folder)
{
    try {
        if (exe.empty())
            return refuse(game, format_text("the game's executable is not set. %s", set_in_game_window));
        if (!path_exists(exe))
            return refuse(game, format_text("the game's executable \"%s\" is missing. %s", exe.c_str(),
                                            set_in_game_window));
        if (!is_regular_file(exe))
            return refuse(game, format_text("the game's executable \"%s\" is not a file. %s", exe.c_str(),
                                            set_in_game_window));
        if (!platform_may_execute(exe) && !windows_program(exe))
            return refuse(game, format_text("the game's executable \"%s\" cannot run: it is not marked as a "
                                            "program (chmod +x). %s",
                                            exe.c_str(), "Mark it so, or choose another in Manage > \"Game...\"."));
        if (folder.empty())
            return refuse(game, format_text("the folder the mods go over is not set. %s", set_in_game_window));
        const bool ends_with_separator = folder.back() == path_separator || folder.back() == '/';
        if (!path_exists(ends_with_separator ? folder : folder + path_separator))
            return refuse(game, format_text("the folder the mods go over, \"%s\", is missing or not a folder. %s",
                                            folder.c_str(), set_in_game_window));
    } catch (const std::exception& error) {
        return refuse(game, format_text("the game's executable or folder cannot be read (%s). %s",
                                        failure_reason(error).c_str(), set_in_game_window));
    }
    return true;
}
