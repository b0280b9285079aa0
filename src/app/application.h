#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The program's start-up, frame loop and shutdown. Program only: these use
// SDL and ImGui's SDL back ends and are not part of the tested libraries.

// Start-up (data directory; SDL's start while the fonts load; settings,
// window, renderer, hit test, ImGui), the frame loop until quit_requested,
// then shutdown. With SDL not running (its failure logged), nothing that
// needs a window is created and no frame is drawn. `files` (the program's arguments, "Open with") wait for
// a pack to be loaded, which then offers to install them; a start with files
// moves no "fonts" folder out of the working folder.
void run_application(const std::vector<std::string>& files = {});

// Creates the ImGui context with the font atlas start-up loaded (loading it
// now when it did not), connects the SDL back ends to sdl_window and the
// software renderer, makes the atlas's texture, applies the style.
void setup_imgui();

// Drains SDL's event queue into ImGui; SDL_QUIT sets quit_requested. Files
// and folders dropped on the window (one drop: everything between
// SDL_DROPBEGIN and SDL_DROPCOMPLETE) go to drop_files_at with the pointer's
// place in the window.
void pump_events();

// Opens an ImGui frame and clears the window with background_color.
void begin_frame();

// Renders the frame into the window surface and shows it.
void end_frame();

// Sleeps for what is left of the frame budget after a frame that started at
// tick `frame_start`; a frame that used the whole budget is not followed by
// any sleep. Then, when no SDL event came for half a second and no key,
// mouse button or blinking text cursor needs frames, waits for the next
// event (at most a second). The one place that decides how frames are paced.
void pace_frame(uint32_t frame_start);

// Releases what start-up created, in reverse order, then SDL. Writes nothing.
void shutdown_application();
