#pragma once
#include <string>

// The loader's command line: --exe "%s" --cwd "%s" --game "%s" --modpack "%s".
std::string loader_command_line(const std::string& exe, const std::string& cwd,
                                const std::string& game, const std::string& pack);

// "Play": drops one trailing separator from selection.cwd, then starts
// current_directory() + "loader.exe" in the current directory with the
// command line above, without waiting for it. A loader that cannot be
// started is logged with its path and the reason.
void launch_game();
