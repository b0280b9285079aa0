/*
 * Puts text on the clipboard through SDL, keeping SDL's error message on failure.
 */
#include "ui/clipboard.h"

#include <SDL.h>

bool set_clipboard_text(const std::string& text, std::string& error)
{
    if (SDL_SetClipboardText(text.c_str()) == 0)
        return true;
    error = SDL_GetError();
    return false;
}
