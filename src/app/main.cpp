#include <SDL.h>

#include "app/application.h"
#include "platform/platform.h"
#include "install/install_command.h"

#include <string>
#include <vector>

// SDL's entry point (SDL_main on Windows). Without arguments the window
// opens; `--install ...` (a first argument starting with "--") installs mods
// and ends before SDL starts; other arguments are files to install ("Open
// with"): the window opens and they wait for a pack, unless a program runs
// for the same data directory, which takes them (app/one_program.h).
int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front().compare(0, 2, "--") == 0) {
        platform_use_parent_console();
        return run_install_command(arguments);
    }
    // Starts SDL itself, after the data directory is prepared; runs even
    // without SDL, so the data directory and settings are prepared.
    run_application(arguments);
    return 0;
}
