#include <SDL.h>

#include "app/application.h"
#include "common/format_text.h"
#include "common/shell_values.h"
#include "log/log.h"

// SDL's entry point (SDL_main on Windows). The arguments are ignored.
int main(int, char*[])
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_error(format_text("%s", SDL_GetError()));
        quit_requested = true;
    }
    // Runs even without SDL, so the data directory and settings are prepared.
    run_application();
    return 0;
}
