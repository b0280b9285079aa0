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

// The keys the program answers. 1.86 names only a few keys (no letters past
// A C V X Y Z, no function keys) and keeps io.KeysDown by the back end's own
// key index, which for the SDL back end is the SDL scancode; 1.87 names every
// key and takes key events.
enum class ProgramKey { enter, keypad_enter, escape, i, l, f5 };

#if IMGUI_VERSION_NUM >= 18700
inline ImGuiKey compat_imgui_key(ProgramKey key)
{
    switch (key) {
    case ProgramKey::enter: return ImGuiKey_Enter;
    case ProgramKey::keypad_enter: return ImGuiKey_KeypadEnter;
    case ProgramKey::escape: return ImGuiKey_Escape;
    case ProgramKey::i: return ImGuiKey_I;
    case ProgramKey::l: return ImGuiKey_L;
    case ProgramKey::f5: return ImGuiKey_F5;
    }
    return ImGuiKey_None;
}
#else
// SDL's scancodes (SDL_scancode.h), the indices 1.86's SDL back end uses.
inline int compat_key_index(ProgramKey key)
{
    switch (key) {
    case ProgramKey::enter: return 40;         // SDL_SCANCODE_RETURN
    case ProgramKey::keypad_enter: return 88;  // SDL_SCANCODE_KP_ENTER
    case ProgramKey::escape: return 41;        // SDL_SCANCODE_ESCAPE
    case ProgramKey::i: return 12;             // SDL_SCANCODE_I
    case ProgramKey::l: return 15;             // SDL_SCANCODE_L
    case ProgramKey::f5: return 62;            // SDL_SCANCODE_F5
    }
    return -1;
}
#endif

// True in the frame `key` went down (key repeats not counted).
inline bool compat_key_pressed(ProgramKey key)
{
#if IMGUI_VERSION_NUM >= 18700
    return ImGui::IsKeyPressed(compat_imgui_key(key), false);
#else
    return ImGui::IsKeyPressed(compat_key_index(key), false);
#endif
}

// True while a Ctrl key is held.
inline bool compat_ctrl_down()
{
    return ImGui::GetIO().KeyCtrl;
}

// Sets `key` (and Ctrl) up or down for the next frame, as the back end
// would. Used by the headless interface tests.
inline void compat_set_key(ImGuiIO& io, ProgramKey key, bool down)
{
#if IMGUI_VERSION_NUM >= 18700
    io.AddKeyEvent(compat_imgui_key(key), down);
#else
    io.KeysDown[compat_key_index(key)] = down;
#endif
}

inline void compat_set_ctrl(ImGuiIO& io, bool down)
{
#if IMGUI_VERSION_NUM >= 18900
    io.AddKeyEvent(ImGuiMod_Ctrl, down);
#elif IMGUI_VERSION_NUM >= 18700
    io.AddKeyEvent(ImGuiKey_ModCtrl, down);
#else
    io.KeyCtrl = down;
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

// Hands one SDL event to the platform back end. 1.86's back end takes a key
// event's modifiers (Ctrl, Shift, Alt) from SDL's state when it processes
// the event, which is already the state after every queued event: Ctrl+I sent
// at once would reach ImGui without its Ctrl. The event's own modifiers are
// the ones held when the key went; 1.87 and later queue them with the key.
inline void compat_process_sdl_event(SDL_Event& event)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
#if IMGUI_VERSION_NUM < 18700
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
        io.KeyShift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (event.key.keysym.mod & KMOD_ALT) != 0;
    }
#endif
}
#endif
