#include "app/application.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <exception>

#define TALLOWICK_SDL_BACKENDS
#include "app/hit_test.h"
#include "app/imgui_compat.h"
#include <imgui_internal.h>  // ErrorCheckEndFrameRecover
#include "app/sdl_window.h"
#include "app/views.h"
#include "common/format_text.h"
#include "common/shell_values.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "storage/settings.h"

namespace {

// Owned by SDL (the window's surface) or by the shell (the renderer). What was
// never created stays null and is never used.
SDL_Surface* window_surface = nullptr;
SDL_Renderer* sdl_renderer = nullptr;
bool imgui_backends_ready = false;

void create_window()
{
    sdl_window = SDL_CreateWindow("Tallowick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(window_size.width),
                                  static_cast<int>(window_size.height), SDL_WINDOW_BORDERLESS);
    if (sdl_window == nullptr)
        return;
    native_window = platform_query_native_window(sdl_window);

    // Without this hint SDL on X11 backs the "surface" with an OpenGL
    // texture: several times the idle cost, and not a software path at all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_surface = SDL_GetWindowSurface(sdl_window);
    if (window_surface != nullptr)
        sdl_renderer = SDL_CreateSoftwareRenderer(window_surface);
    if (sdl_renderer == nullptr) {
        // Nothing could be drawn: say why and stop before the first frame.
        log_error(format_text("Failed to create the renderer! %s", SDL_GetError()));
        quit_requested = true;
    }
}

void install_hit_test()
{
    // A missing window fails here too, with the error of its creation.
    if (sdl_window == nullptr || SDL_SetWindowHitTest(sdl_window, hit_test, nullptr) != 0) {
        log_error(format_text("Failed to init hit test! %s", SDL_GetError()));
        quit_requested = true;
    }
}

}  // namespace

void setup_imgui()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No imgui.ini: windows open where the program puts them at every start.
    io.IniFilename = nullptr;
    load_fonts(io);
    compat_init_sdl_platform(sdl_window, sdl_renderer);
    ImGui_ImplSDLRenderer_Init(sdl_renderer);
    imgui_backends_ready = true;
    apply_style(ImGui::GetStyle());
}

void pump_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            quit_requested = true;
        ImGui_ImplSDL2_ProcessEvent(&event);
    }
}

void begin_frame()
{
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Only the low 8 bits count: the settings file is not range-checked.
    SDL_SetRenderDrawColor(sdl_renderer, static_cast<Uint8>(background_color.red),
                           static_cast<Uint8>(background_color.green),
                           static_cast<Uint8>(background_color.blue),
                           static_cast<Uint8>(background_color.alpha));
    SDL_RenderClear(sdl_renderer);
}

void end_frame()
{
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_UpdateWindowSurface(sdl_window);
}

void pace_frame(uint32_t frame_start)
{
    // Unsigned arithmetic: a wrap of the 32-bit tick counter is harmless.
    const uint32_t elapsed = SDL_GetTicks() - frame_start;
    if (elapsed < frame_budget_ms)
        SDL_Delay(frame_budget_ms - elapsed);
}

void shutdown_application()
{
    if (imgui_backends_ready) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        imgui_backends_ready = false;
    }
    if (ImGui::GetCurrentContext() != nullptr)
        ImGui::DestroyContext();
    if (sdl_renderer != nullptr) {
        SDL_DestroyRenderer(sdl_renderer);
        sdl_renderer = nullptr;
    }
    if (sdl_window != nullptr) {
        SDL_DestroyWindow(sdl_window);
        sdl_window = nullptr;
    }
    SDL_Quit();
}

void run_application()
{
    platform_set_dll_directory();
    try {
        prepare_data_directory();
    } catch (const filesystem_error& e) {
        // The program cannot work without its folders: report and end.
        log_error(e.what());
        shutdown_application();
        return;
    }
    load_settings();

    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        create_window();
        install_hit_test();
        if (sdl_window != nullptr && sdl_renderer != nullptr)
            setup_imgui();
    }

    if (!quit_requested) {
        for (;;) {
            const uint32_t frame_start = SDL_GetTicks();
            pump_events();
            begin_frame();
            try {
                draw_main_window();
            } catch (const std::exception& e) {
                // Last resort: an action that let a failure through must not
                // end the program. Close what the interrupted frame left open.
                log_error(e.what());
                ImGui::ErrorCheckEndFrameRecover(nullptr);
            }
            end_frame();
            pace_frame(frame_start);
            if (quit_requested)
                break;
        }
    }
    shutdown_application();
}
