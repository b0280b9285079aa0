#pragma once

// The program's only window; null until the shell creates it and when it
// could not be created. Owned by the shell, destroyed at shutdown.
struct SDL_Window;
extern SDL_Window* sdl_window;
