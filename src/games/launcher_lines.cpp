/*
 * Builds the lines the Game window offers for launchers: both forms come from loader_and_game,
 * which quotes the loader path and the game name with the platform's rule and puts --game between
 * them. Steam's form adds "-- %command%", and the wrapper form adds a bare "--".
 */
#include "games/launcher_lines.h"

#include "storage/data_directory.h"

namespace {

#ifdef _WIN32
std::string quoted_for_command_line(const std::string& text)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}
#else
std::string quoted_for_shell(const std::string& text)
{
    // With none of these characters, double quotes are enough: it's becomes "it's", whereas a$b
    // becomes 'a$b'.
    if (text.find_first_of("\"\\$`!") == std::string::npos)
        return "\"" + text + "\"";
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
#endif

std::string loader_and_game(const std::string& loader, const std::string& game)
{
    return launcher_quoted(loader) + " --game " + launcher_quoted(game);
}

}  // namespace

std::string launcher_quoted(const std::string& text)
{
#ifdef _WIN32
    return quoted_for_command_line(text);
#else
    return quoted_for_shell(text);
#endif
}

std::string steam_launch_option(const std::string& loader, const std::string& game)
{
    return loader_and_game(loader, game) + " -- %command%";
}

std::string launcher_wrapper_command(const std::string& loader, const std::string& game)
{
    return loader_and_game(loader, game) + " --";
}

std::string installed_loader_path()
{
    return current_directory() + "loader.exe";
}
