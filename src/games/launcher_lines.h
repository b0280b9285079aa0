#pragma once
// The lines the Game window offers for starting a game from a launcher:
// Steam's launch option and the wrapper command of Lutris and Heroic, each
// the loader's wrapper form (loader.exe --game G -- COMMAND...).
#include <string>

// `text` quoted as one argument for the launchers of this system. On POSIX,
// for a shell (Steam runs its launch options through one) and for Lutris's
// and Heroic's splitting alike: between double quotes, or, when it holds a
// double quote, a backslash, "$", "`" or "!", between single quotes with
// each single quote written '\''. On Windows, as Steam and the C runtime
// split a command line: between double quotes, a double quote written \"
// and the backslashes before one (or before the closing quote) doubled.
std::string launcher_quoted(const std::string& text);

// Steam's launch option for game `game` and the loader at `loader`:
// LOADER --game GAME -- %command%, both quoted.
std::string steam_launch_option(const std::string& loader, const std::string& game);

// The wrapper command of Lutris ("Command prefix") and Heroic ("Wrapper"):
// LOADER --game GAME --, both quoted.
std::string launcher_wrapper_command(const std::string& loader, const std::string& game);

// The loader Play starts: current_directory() + "loader.exe", the
// program's folder (the build's or the installed package's). Raises
// filesystem_error when the current directory cannot be read.
std::string installed_loader_path();
