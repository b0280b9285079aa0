#pragma once
#include <string>

// The loader's command line, each value between double quotes, unescaped:
// --exe "%s" --cwd "%s" --game "%s" --modpack "%s".
std::string loader_command_line(const std::string& exe, const std::string& cwd,
                                const std::string& game, const std::string& pack);

// "Play": drops one trailing separator from selection.cwd (in place, for the
// rest of the run), then starts current_directory() + "loader.exe" in the
// current directory without waiting for it. On Windows the loader gets the
// command line above; elsewhere the same items as argv: "--exe", the
// executable, "--cwd", the directory, "--game", the game, "--modpack", the
// pack. A loader that cannot be started is logged with its path and the
// reason; nothing is ever raised.
void launch_game();
