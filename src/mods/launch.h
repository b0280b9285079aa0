#pragma once
#include <string>

#include <vector>

// What the loader is given, as option/value pairs: "--exe", the executable,
// "--cwd", the directory, "--game", the game, "--modpack", the pack.
std::vector<std::string> loader_arguments(const std::string& exe, const std::string& cwd,
                                          const std::string& game, const std::string& pack);

// "Play": drops one trailing separator from selection.cwd (in place, for the
// rest of the run), then starts current_directory() + "loader.exe" in the
// current directory without waiting for it. On Windows the loader gets those
// pairs joined into one command line (join_option_pairs, each value between
// double quotes, unescaped: --exe "%s" --cwd "%s" --game "%s" --modpack "%s");
// elsewhere the same items as argv (argv[0] is "--exe").
// Its standard error is followed in the background (mods/loader_report.h):
// its lines and how it ended reach the console on the frame thread. A loader
// that cannot be started is logged with its path and the reason; nothing is
// ever raised. Each press starts one more loader.
void launch_game();
