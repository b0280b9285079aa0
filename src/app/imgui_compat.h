#pragma once
// The one place for the calls whose form differs between the Dear ImGui
// versions the program builds with (1.86 from Debian 12, 1.88 elsewhere).
// Everything else uses the API both versions share.
#include <imgui.h>

// Sets the primary mouse button and the mouse position for the next frame.
// 1.86 reads io.MousePos and io.MouseDown directly; 1.87 added an input event
// queue and wants events instead. Used by the headless interface tests.
inline void compat_set_mouse(ImGuiIO& io, const ImVec2& position, bool left_down)
{
#if IMGUI_VERSION_NUM >= 18700
    io.AddMousePosEvent(position.x, position.y);
    io.AddMouseButtonEvent(0, left_down);
#else
    io.MousePos = position;
    io.MouseDown[0] = left_down;
#endif
}

// The test-engine hooks (ImGuiTestEngineHook_ItemAdd(ctx, bb, id),
// ImGuiTestEngineHook_ItemInfo(ctx, id, label, flags), ImGuiTestEngineHook_Log
// and ImGuiTestEngine_FindItemDebugLabel) keep the same signatures from 1.86
// to 1.88; 1.89 reorders ItemAdd's arguments, so a move past 1.88 starts here.

#ifdef TALLOWICK_SDL_BACKENDS
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

// Connects ImGui's SDL2 platform back end to the window. 1.86 takes the
// window only; 1.87 and later also want the renderer. Same result otherwise.
inline bool compat_init_sdl_platform(SDL_Window* window, SDL_Renderer* renderer)
{
#if IMGUI_VERSION_NUM >= 18700
    return ImGui_ImplSDL2_InitForSDLRenderer(window, renderer);
#else
    (void)renderer;
    return ImGui_ImplSDL2_InitForSDLRenderer(window);
#endif
}
#endif
