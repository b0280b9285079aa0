#pragma once
#include <SDL.h>

// The window's hit-test callback: the top strip (y at most 20, in window
// client coordinates) drags the borderless window; everything else behaves
// normally. The window, x and the user data are not looked at.
SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* point, void* data);
