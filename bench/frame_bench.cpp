// Headless benchmark of the interface and of "Mods": prints
//  - the CPU time of one frame with 10,000 entries in each mod list and
//    100,000 console lines, as a ratio to an empty frame (same run); a frame
//    is built and drawn by SDL's software renderer into a 1280 x 720 surface,
//    as the program does, without the copy to the screen;
//  - the time of rebuilding both mod lists from folders of 10,000 entries.
// Each figure is the median of several runs. Runs in a temporary data
// directory; needs no display. Usage: frame_bench [FONT_FOLDER [--atlas-only]],
// where the folder holds the program's font files (without it, ImGui's
// built-in font). First it prints the time of the font atlas build.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/views.h"
#include "common/format_text.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "storage/data_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr int entries_per_list = 10000;
constexpr int console_line_count = 100000;
constexpr int frames_per_sample = 100;
constexpr int samples = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpu_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

SDL_Renderer* renderer = nullptr;

// One frame as the program draws it: cleared, built, rendered in software.
void run_frame()
{
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    SDL_SetRenderDrawColor(renderer, 30, 30, 30, 255);
    SDL_RenderClear(renderer);
    draw_main_window();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

// CPU milliseconds of one frame, over frames_per_sample frames.
double sample_ms()
{
    const double start = cpu_seconds();
    for (int i = 0; i < frames_per_sample; ++i)
        run_frame();
    return (cpu_seconds() - start) * 1000.0 / frames_per_sample;
}

// What the interface shows: the long lists and console lines, or nothing.
struct Contents {
    std::vector<ModEntry> global;
    std::vector<ModEntry> pack;
    std::vector<std::string> lines;
};

void swap_in(Contents& contents)
{
    global_mods.swap(contents.global);
    pack_mods.swap(contents.pack);
    console_lines.swap(contents.lines);
    for (int i = 0; i < 30; ++i)  // let windows settle (appearing, sizes, measuring)
        run_frame();
}

std::vector<ModEntry> big_list(const char* prefix)
{
    std::vector<ModEntry> list;
    const int folders = entries_per_list / 10;
    for (int i = 0; i < folders; ++i)
        list.push_back({ModEntryKind::folder, format_text("%s folder %05d", prefix, i)});
    list.push_back({ModEntryKind::separator, std::string()});
    for (int i = static_cast<int>(list.size()); i < entries_per_list; ++i)
        list.push_back({ModEntryKind::file, format_text("%s mod %05d%s", prefix, i, i % 3 ? ".pak" : ".ini")});
    return list;
}

void fill_folder(const std::string& folder)
{
    fs::create_directories(folder);
    const int folders = entries_per_list / 10;
    for (int i = 0; i < entries_per_list; ++i) {
        const std::string path = format_text("%s/entry %05d", folder.c_str(), i);
        if (i < folders)
            fs::create_directory(path);
        else
            std::ofstream(path + ".pak");
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const fs::path root = fs::temp_directory_path() / format_text("tallowick-bench-%ld", static_cast<long>(std::time(nullptr)));
    fs::create_directories(root);
    setenv("XDG_DATA_HOME", root.string().c_str(), 1);
    reset_program_state();
    if (argc > 1) {
        const fs::path fonts = fs::path(data_directory()) / "fonts";
        fs::create_directories(fonts);
        for (const auto& file : fs::directory_iterator(argv[1]))
            fs::copy_file(file.path(), fonts / file.path().filename());
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(window_size.width), static_cast<int>(window_size.height), 32,
        SDL_PIXELFORMAT_RGB888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        std::fprintf(stderr, "frame_bench: no software renderer: %s\n", SDL_GetError());
        return 1;
    }

    // The atlas build: the fonts read, rasterised and packed, and the pixels
    // converted for the renderer, as at start-up.
    std::vector<double> atlas_ms;
    for (int s = 0; s < samples; ++s) {
        ImGui::CreateContext();
        const auto start = std::chrono::steady_clock::now();
        load_fonts(ImGui::GetIO());
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        atlas_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ImGui::DestroyContext();
    }
    std::printf("font atlas build, all fonts:               %.1f ms\n", median(atlas_ms));
    if (argc > 2 && std::string(argv[2]) == "--atlas-only") {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return 0;
    }

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(window_size.width, window_size.height);
    io.DeltaTime = 1.0f / 60.0f;
    load_fonts(io);
    ImGui_ImplSDLRenderer_Init(renderer);
    apply_style(ImGui::GetStyle());

    // A game and a pack, with both mod windows shown.
    selection.game_name = "Bench";
    selection.pack_name = "Pack";
    show_mod_windows = true;
    for (int i = 0; i < 30; ++i)
        run_frame();

    Contents full;
    full.global = big_list("global");
    full.pack = big_list("pack");
    std::FILE* saved_stdout = stdout;
    stdout = std::fopen("/dev/null", "w");  // the log's own echo is not the subject
    for (int i = 0; i < console_line_count; ++i)
        log_info(format_text("Line %d of the console", i));
    std::fclose(stdout);
    stdout = saved_stdout;
    console_lines.swap(full.lines);

    // Empty and full samples alternate, so both see the same machine load.
    std::vector<double> empty_samples;
    std::vector<double> full_samples;
    std::vector<double> ratios;  // of each full sample to the empty one before it
    for (int s = 0; s < samples; ++s) {
        empty_samples.push_back(sample_ms());
        swap_in(full);
        full_samples.push_back(sample_ms());
        swap_in(full);
        ratios.push_back(full_samples.back() / empty_samples.back());
    }
    const double empty_ms = median(empty_samples);
    const double full_ms = median(full_samples);

    std::printf("frame CPU, empty:                          %.3f ms\n", empty_ms);
    std::printf("frame CPU, 2 x 10,000 mods + 100,000 lines: %.3f ms\n", full_ms);
    std::printf("frame CPU ratio (target <= 1.5):            %.2f\n", median(ratios));
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);

    // "Mods" on two folders of 10,000 entries each.
    const std::string game_folder = data_directory() + "mods/Bench";
    fill_folder(game_folder + "/_global");
    fill_folder(game_folder + "/Pack");
    std::vector<double> rebuild_ms;
    for (int s = 0; s < samples; ++s) {
        const auto start = std::chrono::steady_clock::now();
        rebuild_mod_lists();
        rebuild_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("\"Mods\" on 2 x 10,000 entries:              %.1f ms (%zu + %zu rows)\n", median(rebuild_ms),
                global_mods.size(), pack_mods.size());

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
