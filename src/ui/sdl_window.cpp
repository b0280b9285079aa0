// In the interface library so that every user of the window pointer (the File
// menu's "Minimize") links in the program and in the interface tests alike.
#include "ui/sdl_window.h"

SDL_Window* sdl_window = nullptr;
