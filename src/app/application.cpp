#include "app/application.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#define TALLOWICK_SDL_BACKENDS
#include "app/hit_test.h"
#include "app/imgui_compat.h"
#include "app/one_program.h"
#include "app/style.h"
#include <imgui_internal.h>  // ErrorCheckEndFrameRecover
#include "ui/font_texture.h"
#include "ui/picture_textures.h"
#include "ui/sdl_window.h"
#include "app/views.h"
#include "common/background_work.h"
#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/shell_values.h"
#include "fonts/cached_font_atlas.h"
#include "fonts/interface_fonts.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "loader/unfinished_plays.h"
#include "games/registered_games.h"
#include "install/install_drop.h"
#include "install/install_wizard.h"
#include "mods/disk_follow.h"
#include "storage/settings.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Owned by SDL (the window's surface) or by the shell (the renderer). What was
// never created stays null and is never used.
SDL_Surface* window_surface = nullptr;
SDL_Renderer* sdl_renderer = nullptr;
bool imgui_backends_ready = false;
// The font atlas's texture, made by the program (ui/font_texture.h); null
// while ImGui's back end makes its own.
SDL_Texture* font_texture = nullptr;
// The font atlas, loaded before the ImGui context exists (load_fonts_while),
// which then shares it; owned here.
ImFontAtlas* font_atlas = nullptr;

// Tick of the last SDL event (any kind): input, window events, quit.
uint32_t last_event_tick = 0;

// After this long without an event the loop stops drawing every 16 ms and
// waits for the next event: nothing on screen changes without one.
constexpr uint32_t idle_after_ms = 500;

// Longest wait for an event while idle. Nothing is known to change the
// screen without an event, so this only bounds how stale it could get if
// something did; one frame a second costs a few milliseconds of a core.
constexpr uint32_t idle_redraw_ms = 1000;

#ifdef TALLOWICK_BENCHMARK
// Benchmark build only: TALLOWICK_BENCH_NO_IDLE_WAIT=1 keeps drawing every
// 16 ms, the comparison figure for the idle wait.
const bool idle_wait_enabled = SDL_getenv("TALLOWICK_BENCH_NO_IDLE_WAIT") == nullptr;
#else
constexpr bool idle_wait_enabled = true;
#endif

// SDL's video drivers that draw into memory only: SDL falls back to the
// first when it finds no display.
bool shows_no_window(const char* driver)
{
    return driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

void create_window()
{
    sdl_window = SDL_CreateWindow("Tallowick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(window_size.width),
                                  static_cast<int>(window_size.height), SDL_WINDOW_BORDERLESS);
    // The hit test's line follows (it needs the window); this one says why.
    if (sdl_window == nullptr) {
        log_error(format_text("Failed to create the window! %s", SDL_GetError()));
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (shows_no_window(driver))
        log_error(format_text("No window can be shown: SDL's video driver is \"%s\", which draws off "
                              "screen (SDL's choice when it finds no display).",
                              driver));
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

// The SDL event that work finished off the frame thread sends to wake the
// loop; registered once the window exists.
Uint32 work_done_event = static_cast<Uint32>(-1);

void wake_frame_loop()
{
    SDL_Event event{};
    event.type = work_done_event;
    SDL_PushEvent(&event);
}

void install_frame_thread_wake()
{
    work_done_event = SDL_RegisterEvents(1);
    if (work_done_event != static_cast<Uint32>(-1))
        set_frame_thread_wake(wake_frame_loop);
}

// A picture's texture for the renderer, its pixels in RGBA byte order.
void* create_picture_texture(const unsigned char* rgba, int width, int height)
{
    if (sdl_renderer == nullptr)
        return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr)
        return nullptr;
    if (SDL_UpdateTexture(texture, nullptr, rgba, width * 4) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void destroy_picture_texture(void* texture)
{
    SDL_DestroyTexture(static_cast<SDL_Texture*>(texture));
}

void install_hit_test()
{
    // A missing window fails here too (its own line came first).
    if (sdl_window == nullptr || SDL_SetWindowHitTest(sdl_window, hit_test, nullptr) != 0) {
        log_error(format_text("Failed to init hit test! %s", SDL_GetError()));
        quit_requested = true;
    }
}

}  // namespace

namespace {

// Makes the program's font atlas and loads the fonts into it.
void load_font_atlas()
{
    font_atlas = IM_NEW(ImFontAtlas)();
    // SDL's software renderer interpolates texture coordinates poorly along
    // the long, thin triangles of ImGui's texture-based lines: separators
    // showed only their right half. Lines drawn without the baked texture
    // look the same and render whole.
    font_atlas->Flags |= ImFontAtlasFlags_NoBakedLines;
    // The texture only as tall as its glyphs need (a power of two would add
    // up to half of it): the atlas build places the glyphs' rows where the
    // software renderer reads them (fonts/font_atlas.h, texture_row_edge).
    font_atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    load_fonts(*font_atlas);
}

// Runs `meanwhile` on this thread while the fonts load on a thread of their
// own (without a thread, one after the other). Reading the atlas cache and
// the font files takes milliseconds the first frame would otherwise wait
// for, while SDL's start (the display's connection, its input method) leaves
// this thread waiting. The loading logs and touches the fonts' own record:
// `meanwhile` must touch no program record. A failure of the loading is
// raised here, once both are done.
void load_fonts_while(void (*meanwhile)())
{
    std::exception_ptr failure;
    const auto load = [&failure] {
        try {
            load_font_atlas();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    std::thread loading;
    try {
        loading = std::thread(load);
    } catch (const std::system_error&) {
        load();
    }
    meanwhile();
    if (loading.joinable())
        loading.join();
    if (failure)
        std::rethrow_exception(failure);
}

// SDL_Init's failure, said once the fonts have loaded (start_sdl runs while
// they load, and must not log).
std::string sdl_init_failure;

void start_sdl()
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        sdl_init_failure = SDL_GetError();
}

}  // namespace

void setup_imgui()
{
    IMGUI_CHECKVERSION();
    if (font_atlas == nullptr)
        load_font_atlas();
    ImGui::CreateContext(font_atlas);
    ImGuiIO& io = ImGui::GetIO();
    // No imgui.ini: windows open where the program puts them at every start.
    io.IniFilename = nullptr;
    compat_init_sdl_platform(sdl_window, sdl_renderer);
    ImGui_ImplSDLRenderer_Init(sdl_renderer);
    imgui_backends_ready = true;
    font_texture = create_font_texture(sdl_renderer, *io.Fonts, font_atlas_waits_to_be_kept(*io.Fonts));
    picture_textures.create = create_picture_texture;
    picture_textures.destroy = destroy_picture_texture;
    apply_style(ImGui::GetStyle());
}

namespace {

// The paths of the drop in progress (SDL_DROPBEGIN to SDL_DROPCOMPLETE).
std::vector<std::string> dropped_paths;

// Hands the drop to the interface. SDL 2.26's drop events carry no place, and
// X11 sends no pointer motion during a drag: the pointer's place on the
// screen, less the window's, tells where it landed.
void hand_over_drop()
{
    if (dropped_paths.empty())
        return;
    std::vector<std::string> paths;
    paths.swap(dropped_paths);
    int pointer_x = 0;
    int pointer_y = 0;
    int window_x = 0;
    int window_y = 0;
    SDL_GetGlobalMouseState(&pointer_x, &pointer_y);
    if (sdl_window != nullptr)
        SDL_GetWindowPosition(sdl_window, &window_x, &window_y);
    try {
        drop_files_at(paths, static_cast<float>(pointer_x - window_x), static_cast<float>(pointer_y - window_y));
    } catch (const std::exception& e) {
        log_error(e.what());
    }
}

void take_drop_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_DROPBEGIN:
        dropped_paths.clear();
        break;
    case SDL_DROPFILE:
        // The text is ours to free.
        if (event.drop.file != nullptr) {
            dropped_paths.emplace_back(event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        break;
    case SDL_DROPCOMPLETE:
        hand_over_drop();
        break;
    default:
        break;
    }
}

}  // namespace

// Key events held back for the next frame. ImGui 1.86 reads the keys' state
// (and Ctrl, Shift, Alt) once a frame: a key pressed and released between two
// frames (a quick tap, keys sent by a tool) would never be seen down. So once
// a key went down in a frame, a release and every key event after it wait
// for the next one, in their order.
std::vector<SDL_Event> held_back_keys;

void pump_events()
{
    std::vector<SDL_Event> events;
    events.swap(held_back_keys);
    SDL_Event polled;
    while (SDL_PollEvent(&polled))
        events.push_back(polled);
    bool pressed = false;
    for (SDL_Event& event : events) {
        last_event_tick = SDL_GetTicks();
        const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        if (key && (!held_back_keys.empty() || (event.type == SDL_KEYUP && pressed))) {
            held_back_keys.push_back(event);
            continue;
        }
        pressed = pressed || event.type == SDL_KEYDOWN;
        if (event.type == SDL_QUIT)
            quit_requested = true;
        if (event.type >= SDL_DROPFILE && event.type <= SDL_DROPCOMPLETE)
            take_drop_event(event);
        else
            compat_process_sdl_event(event);
    }
}

void begin_frame()
{
    // The back end's NewFrame only makes its font texture (and its other
    // device objects, of which it has none), from the atlas in colour: not
    // while the program's own texture is there.
    if (font_texture == nullptr)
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
#ifdef TALLOWICK_BENCHMARK
    // Benchmark build only: scripts/bench.sh times exec to this line.
    static bool first_frame_reported = false;
    if (!first_frame_reported) {
        first_frame_reported = true;
        std::fputs("tallowick-bench: first frame presented\n", stderr);
        std::fflush(stderr);
    }
#endif
}

namespace {

// True while something on screen changes with time alone, or may change
// with the next frame: a held key (ImGui repeats it itself, before the
// system's own repeat starts), a held mouse button. When a text field
// blinks its cursor, `wake_in_ms` is the time to the next blink.
bool input_in_progress(uint32_t& wake_in_ms)
{
    if (SDL_GetMouseState(nullptr, nullptr) != 0)
        return true;
    int key_count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&key_count);
    for (int i = 0; i < key_count; ++i) {
        if (keys[i] != 0)
            return true;
    }
    // ImGui's text cursor: on for 0.8 s, off for 0.4 s (ImGui::InputTextEx).
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context != nullptr && context->ActiveId != 0 &&
        context->ActiveId == context->InputTextState.ID &&
        ImGui::GetIO().ConfigInputTextCursorBlink) {
        // Below zero (just typed) it stays on until 0.8 s.
        const float anim = context->InputTextState.CursorAnim;
        const float phase = anim <= 0.0f ? anim : ImFmod(anim, 1.2f);
        const float next = phase <= 0.8f ? 0.8f - phase : 1.2f - phase;
        wake_in_ms = SDL_min(wake_in_ms, static_cast<uint32_t>(next * 1000.0f) + 1);
    }
    return false;
}

}  // namespace

void pace_frame(uint32_t frame_start)
{
    // Unsigned arithmetic: a wrap of the 32-bit tick counter is harmless.
    const uint32_t elapsed = SDL_GetTicks() - frame_start;
    if (elapsed < frame_budget_ms)
        SDL_Delay(frame_budget_ms - elapsed);

    // Idle: wait until an event arrives (it stays queued for pump_events).
    // The wait comes after the sleep, so a frame still lasts 16 ms or more.
    uint32_t wait_ms = idle_redraw_ms;
    if (!idle_wait_enabled || SDL_GetTicks() - last_event_tick < idle_after_ms ||
        input_in_progress(wait_ms))
        return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(wait_ms));
}

void shutdown_application()
{
    release_one_program();
    if (font_texture != nullptr) {
        destroy_font_texture(font_texture, *ImGui::GetIO().Fonts);
        font_texture = nullptr;
    }
    // The wizard's textures go before the renderer that made them.
    wizard_cancel();
    picture_textures = PictureTextures();
    if (imgui_backends_ready) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        imgui_backends_ready = false;
    }
    if (ImGui::GetCurrentContext() != nullptr)
        ImGui::DestroyContext();
    // The context shared it, and leaves it to its owner.
    if (font_atlas != nullptr) {
        IM_DELETE(font_atlas);
        font_atlas = nullptr;
    }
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

void run_application(const std::vector<std::string>& files)
{
    platform_set_dll_directory();
    // Whatever start-up lets through ends the start with its line, never the
    // process abnormally.
    try {
        refresh_settings_path();
        // Before anything else touches the data directory: a program of the
        // same data directory takes this start's files, which then ends.
        if (handed_over_to_running_program(files))
            return;
        // Before the fonts load: it moves a "fonts" folder into place.
        prepare_data_directory(files.empty());
        load_fonts_while(start_sdl);
        if (!sdl_init_failure.empty()) {
            log_error(format_text("%s", sdl_init_failure.c_str()));
            quit_requested = true;
        }
        undo_unfinished_plays();
        load_settings();
        wait_with_opened_files(files);
        // Only after the files are absolute: they name places relative to
        // the folder the program was started in.
        if (!files.empty() && !platform_enter_program_folder())
            log_line("WARNING", "The program's own folder could not be entered: Play may not find loader.exe.");

        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            create_window();
            install_hit_test();
            if (sdl_window != nullptr && sdl_renderer != nullptr) {
                setup_imgui();
                install_frame_thread_wake();
                // Only with a frame loop to wake: the lists follow the disk.
                start_following_disk();
            }
        }
        log_one_program_note();
    } catch (const filesystem_error& e) {
        // The program cannot work without its folders: report and end.
        log_error(e.what());
        shutdown_application();
        return;
    } catch (const std::exception& e) {
        log_error(format_text("Start-up failed: %s", e.what()));
        shutdown_application();
        return;
    } catch (...) {
        log_error("Start-up failed: an unknown error.");
        shutdown_application();
        return;
    }

    if (!quit_requested) {
        bool font_sources_released = false;
        for (;;) {
            const uint32_t frame_start = SDL_GetTicks();
            pump_events();
            run_posted_to_frame_thread();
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
            if (!font_sources_released) {
                // The first frame's NewFrame made the atlas texture.
                release_font_sources(ImGui::GetIO());
                font_sources_released = true;
            }
            pace_frame(frame_start);
            if (quit_requested)
                break;
        }
    }
    stop_following_disk();
    set_frame_thread_wake(nullptr);
    stop_background_work();
    shutdown_application();
}
