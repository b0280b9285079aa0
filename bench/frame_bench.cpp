// Headless benchmark of the interface and of "Mods": prints
//  - the CPU time of one frame with 10,000 and with 100,000 entries in each
//    mod list and 100,000 console lines, as a ratio to an empty frame (same
//    run); a frame is built and drawn by SDL's software renderer into a
//    1280 x 720 surface, as the program does, without the copy to the screen;
//  - the time of "Mods" on two folders of 10,000 and of 100,000 entries: both
//    lists rebuilt and their rows measured (the extra time of the first frame
//    that shows them over the next ones), as a ratio to a bare listing of the
//    same two folders (every entry's name and kind read, nothing kept);
//  - the frame thread's CPU time of one frame with the Load Order window open
//    on a pack of 500 mods, and of one frame while its winner index is being
//    built on the other thread, as ratios to an empty frame (same run);
//  - the longest of the first frames of the installer wizard opened on a
//    script of 2,000 options, as a ratio to a frame of the wizard open on a
//    script of one option (its floor, as the Load Order window has its own);
// each figure the median of several runs. With --memory, instead prints how
// much the resident memory grows per entry after each of five presses of
// "Mods" on two folders of 100,000 entries (and a few frames showing them),
// over the program with empty lists, and the worst of them. Runs in a temporary data directory; needs no display.
// Usage: frame_bench [--memory | --load-order | --wizard] [FONT_FOLDER [--atlas-only]],
// where --load-order times the Load Order window alone, --wizard the
// installer wizard alone, and the
// folder holds the program's font files (without it, ImGui's built-in font).
// First it prints the time of the font atlas build.
#include <SDL.h>
#include <imgui.h>
#include <time.h>  // clock_gettime: the frame thread's own CPU time (Linux)
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/views.h"
#include "app/style.h"
#include "fonts/interface_fonts.h"
#include "common/format_text.h"
#include "common/frame_thread.h"
#include "common/program_state.h"
#include "games/selection.h"
#include "install/install_wizard.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/data_directory.h"

namespace fs = std::filesystem;

namespace {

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

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
    ModSet global;
    ModSet pack;
    std::vector<std::string> lines;
};

void swap_in(Contents& contents)
{
    std::swap(chosen_set(ModScope::global), contents.global);
    std::swap(chosen_set(ModScope::pack), contents.pack);
    chosen_sets_changed();  // the rows follow
    console_lines.swap(contents.lines);
    for (int i = 0; i < 30; ++i)  // let windows settle (appearing, sizes, measuring)
        run_frame();
}

// A set listed folders first, then files: its rows as "Mods" makes them.
ModSet big_list(const char* prefix, int entries)
{
    ModSet set;
    const int folders = entries / 10;
    for (int i = 0; i < entries; ++i) {
        SetEntry entry;
        entry.kind = i < folders ? SetEntryKind::folder : SetEntryKind::file;
        entry.name = i < folders ? format_text("%s folder %06d", prefix, i)
                                 : format_text("%s mod %06d%s", prefix, i, i % 3 ? ".pak" : ".ini");
        set.listed.push_back(set.entries.size());
        set.entries.push_back(std::move(entry));
    }
    return set;
}

// A tenth of the entries folders, the rest files, every third an .ini.
void fill_folder(const std::string& folder, int entries)
{
    fs::create_directories(folder);
    const int folders = entries / 10;
    for (int i = 0; i < entries; ++i) {
        const std::string path = format_text("%s/entry %06d", folder.c_str(), i);
        if (i < folders)
            fs::create_directory(path);
        else
            std::ofstream(path + (i % 3 ? ".pak" : ".ini"));
    }
}

// The game "Bench" with folders of `entries` entries in "_global" and "Pack".
void fill_game(int entries)
{
    const std::string game_folder = data_directory() + "mods/Bench";
    fs::remove_all(game_folder);
    fill_folder(game_folder + "/_global", entries);
    fill_folder(game_folder + "/Pack", entries);
}

// Every name and kind of `folder` read, nothing kept. Returns the count.
size_t bare_listing(const std::string& folder)
{
    size_t count = 0;
    std::error_code error;
    FolderReadStage stage = FolderReadStage::opening;
    platform_read_folder(
        folder,
        [](void* context, const char*, size_t, ListedKind) { ++*static_cast<size_t*>(context); },
        &count, error, stage);
    return count;
}

// "Mods" and the bare listing of the same folders, alternating; prints the
// medians and the median of the ratios.
void time_mods(int entries)
{
    fill_game(entries);
    const std::string game_folder = data_directory() + "mods/Bench";
    std::vector<double> mods_ms, bare_ms, ratios;
    for (int s = 0; s < samples; ++s) {
        double start = now_ms();
        const size_t listed = bare_listing(game_folder + "/Pack") + bare_listing(game_folder + "/_global");
        bare_ms.push_back(now_ms() - start);
        if (listed != 2u * static_cast<size_t>(entries))
            std::fprintf(stderr, "frame_bench: listed %zu entries\n", listed);

        start = now_ms();
        rebuild_mod_lists();
        const double rebuilt = now_ms();
        run_frame();  // measures the new rows
        const double first_frame = now_ms() - rebuilt;
        const double list_ms = rebuilt - start;
        double later_frames = 0;
        for (int i = 0; i < 5; ++i) {
            const double frame_start = now_ms();
            run_frame();
            later_frames += now_ms() - frame_start;
        }
        mods_ms.push_back(list_ms + std::max(0.0, first_frame - later_frames / 5));
        ratios.push_back(mods_ms.back() / bare_ms.back());
    }
    std::printf("\"Mods\" on 2 x %d entries, lists and rows:  %.1f ms (%zu + %zu rows)\n", entries,
                median(mods_ms), global_mods.size(), pack_mods.size());
    std::printf("bare listing of the same folders:           %.1f ms\n", median(bare_ms));
    std::printf("\"Mods\" / bare listing (target <= 3):         %.2f\n", median(ratios));
}

// Frames with two lists of `entries` rows and the console lines of `full`,
// against empty frames.
void time_frames(int entries, Contents& full)
{
    full.global = big_list("global", entries);
    full.pack = big_list("pack", entries);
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
    std::printf("frame CPU, empty:                           %.3f ms\n", median(empty_samples));
    std::printf("frame CPU, 2 x %d mods + %d lines: %.3f ms\n", entries, console_line_count,
                median(full_samples));
    std::printf("frame CPU ratio (target <= 1.5):            %.2f\n", median(ratios));
}

// CPU milliseconds of this thread only: the index is built on another.
double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

double thread_sample_ms()
{
    const double start = thread_cpu_ms();
    for (int i = 0; i < frames_per_sample; ++i)
        run_frame();
    return (thread_cpu_ms() - start) / frames_per_sample;
}

// The game "Order" with the pack "P": 500 mod folders, each with the same
// `files` files below "Data", so that every file is claimed by every mod and
// the winner index has every folder to list.
void fill_load_order_game(int files)
{
    const std::string pack = data_directory() + "mods/Order/P";
    fs::create_directories(data_directory() + "mods/Order/_global");
    for (int mod = 0; mod < 500; ++mod) {
        const std::string folder = format_text("%s/mod %03d/Data", pack.c_str(), mod);
        fs::create_directories(folder);
        for (int file = 0; file < files; ++file)
            std::ofstream(format_text("%s/file %04d.dds", folder.c_str(), file));
    }
}

// Frames with the Load Order window open on 500 mods (the index shown), and
// frames while the index is built, against frames with the window open on an
// empty pack (its floor, as the mod windows' figures have theirs) and with
// the window closed; the frame thread's CPU only.
void time_load_order()
{
    fill_load_order_game(100);
    fs::create_directories(data_directory() + "mods/Order/Empty");
    const Selection saved = selection;
    selection.game_name = "Order";
    show_mod_windows = false;
    const auto show = [](const char* pack) {
        selection.pack_name = pack;
        open_load_order_window();
        while (load_order_window.indexing)
            run_posted_to_frame_thread();
        for (int i = 0; i < 30; ++i)
            run_frame();
    };
    std::vector<double> closed_ms, floor_ms, open_ms, indexing_ms, index_build_ms;
    std::vector<double> open_ratios, indexing_ratios, floor_ratios;
    size_t rows = 0;
    for (int s = 0; s < samples; ++s) {
        close_load_order_window();
        for (int i = 0; i < 30; ++i)
            run_frame();
        closed_ms.push_back(thread_sample_ms());
        show("Empty");
        floor_ms.push_back(thread_sample_ms());

        // While the index is built: every frame until it arrives.
        selection.pack_name = "P";
        const double started = now_ms();
        open_load_order_window();
        double cpu = 0;
        int frames = 0;
        while (load_order_window.indexing) {
            const double start = thread_cpu_ms();
            run_frame();
            cpu += thread_cpu_ms() - start;
            ++frames;
            run_posted_to_frame_thread();
        }
        index_build_ms.push_back(now_ms() - started);
        indexing_ms.push_back(cpu / std::max(frames, 1));

        for (int i = 0; i < 30; ++i)
            run_frame();
        open_ms.push_back(thread_sample_ms());
        rows = load_order_window.rows.size();
        open_ratios.push_back(open_ms.back() / floor_ms.back());
        indexing_ratios.push_back(indexing_ms.back() / floor_ms.back());
        floor_ratios.push_back(floor_ms.back() / closed_ms.back());
    }
    std::printf("frame thread CPU, Load Order window closed:  %.3f ms\n", median(closed_ms));
    std::printf("window open on an empty pack:                %.3f ms (%.2f x closed)\n", median(floor_ms),
                median(floor_ratios));
    std::printf("window open on 500 mods, index shown:        %.3f ms (%zu rows)\n", median(open_ms), rows);
    std::printf("  / window on an empty pack (target <= 1.5): %.2f\n", median(open_ratios));
    std::printf("while the index of 500 x 100 files is built: %.3f ms a frame (%.0f ms to build it)\n",
                median(indexing_ms), median(index_build_ms));
    std::printf("  / window on an empty pack (target <= 1.5): %.2f\n", median(indexing_ratios));
    close_load_order_window();
    selection = saved;
    show_mod_windows = true;
}

// A script of one step with `groups` groups of `options` options, of every
// group type and with Required, Recommended and NotUsable options among them.
std::shared_ptr<ScriptProbe> wizard_script(size_t groups, size_t options)
{
    auto probe = std::make_shared<ScriptProbe>();
    probe->found = true;
    probe->mod_name = "Bench";
    probe->script.module_name = "Bench";
    ScriptStep step;
    step.name = "Everything";
    const GroupType types[] = {GroupType::any, GroupType::exactly_one, GroupType::at_least_one,
                               GroupType::at_most_one, GroupType::all};
    for (size_t g = 0; g < groups; ++g) {
        ScriptGroup group;
        group.name = format_text("Group %zu", g);
        group.type = types[g % 5];
        for (size_t o = 0; o < options; ++o) {
            ScriptOption option;
            option.name = format_text("Option %zu of group %zu", o, g);
            option.description = "An option of the benchmark's script.";
            option.type = o % 7 == 1 ? OptionType::recommended : o % 11 == 2 ? OptionType::not_usable
                                                                : o % 13 == 3 ? OptionType::required
                                                                              : OptionType::optional;
            group.options.push_back(std::move(option));
        }
        step.groups.push_back(std::move(group));
    }
    probe->script.steps.push_back(std::move(step));
    return probe;
}

// The longest frame of the first ones after opening the wizard on 2,000
// options, against frames of the wizard on one option; the frame thread's
// CPU only.
void time_wizard()
{
    const Selection saved = selection;
    show_mod_windows = false;
    InstallTarget target;
    target.game = "Bench";
    target.set = "Pack";
    const auto big = wizard_script(20, 100);
    const auto small = wizard_script(1, 1);
    std::vector<double> floor_ms, longest_ms, ratios;
    for (int s = 0; s < samples; ++s) {
        open_install_wizard(1, "bench.zip", small, target, std::make_shared<WizardAnswer>());
        for (int i = 0; i < 30; ++i)
            run_frame();
        floor_ms.push_back(thread_sample_ms());
        open_install_wizard(1, "bench.zip", big, target, std::make_shared<WizardAnswer>());
        double longest = 0;
        for (int i = 0; i < 30; ++i) {
            const double start = thread_cpu_ms();
            run_frame();
            longest = std::max(longest, thread_cpu_ms() - start);
        }
        longest_ms.push_back(longest);
        ratios.push_back(longest / floor_ms.back());
        wizard_cancel();
    }
    std::printf("installer wizard on 1 option, a frame:       %.3f ms\n", median(floor_ms));
    std::printf("longest frame on opening it on 2,000 options: %.3f ms\n", median(longest_ms));
    std::printf("  / wizard on 1 option (target <= 1.5):        %.2f\n", median(ratios));
    selection = saved;
    show_mod_windows = true;
    for (int i = 0; i < 30; ++i)
        run_frame();
}

long resident_kb()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    long kb = 0;
    while (status >> field) {
        if (field == "VmRSS:" && status >> kb)
            return kb;
    }
    return 0;
}

// Resident memory per entry after "Mods" on 2 x 100,000 entries and some
// frames, over the same process with empty lists.
void measure_memory()
{
    constexpr int entries = 100000;
    fill_game(entries);
    for (int i = 0; i < 30; ++i)
        run_frame();
    const long empty_kb = resident_kb();
    // "Mods" pressed five times: each press builds the new lists while the
    // old ones still live.
    long full_kb[5] = {};
    for (long& kb : full_kb) {
        rebuild_mod_lists();
        for (int i = 0; i < 30; ++i)
            run_frame();
        kb = resident_kb();
    }
    std::printf("resident memory, empty lists:               %.1f MB\n", empty_kb / 1024.0);
    long worst_kb = 0;
    for (int press = 0; press < 5; ++press) {
        std::printf("after \"Mods\" #%d on 2 x %d entries:       %.1f MB, %.0f bytes an entry\n",
                    press + 1, entries, full_kb[press] / 1024.0,
                    (full_kb[press] - empty_kb) * 1024.0 / (2.0 * entries));
        worst_kb = std::max(worst_kb, full_kb[press]);
    }
    std::printf("growth per entry, worst press (target <= 150): %.0f bytes\n",
                (worst_kb - empty_kb) * 1024.0 / (2.0 * entries));
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    const bool load_order_only = argc > 1 && std::strcmp(argv[1], "--load-order") == 0;
    const bool wizard_only = argc > 1 && std::strcmp(argv[1], "--wizard") == 0;
    const int folder_argument = memory || load_order_only || wizard_only ? 2 : 1;
    const char* font_folder = argc > folder_argument ? argv[folder_argument] : nullptr;
    const fs::path root = fs::temp_directory_path() /
        format_text("tallowick-bench-%ld-%d", static_cast<long>(std::time(nullptr)), memory ? 1 : 0);
    fs::create_directories(root);
    setenv("XDG_DATA_HOME", root.string().c_str(), 1);
    // The font atlas cache goes there too; the build below removes it before
    // each sample, so that the fonts are rasterised.
    setenv("XDG_CACHE_HOME", (root / "cache").string().c_str(), 1);
    reset_program_state();
    if (font_folder != nullptr) {
        const fs::path fonts = fs::path(data_directory()) / "fonts";
        fs::create_directories(fonts);
        for (const auto& file : fs::directory_iterator(font_folder))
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
        std::error_code ignored;
        fs::remove_all(root / "cache", ignored);
        ImGui::CreateContext();
        const auto start = std::chrono::steady_clock::now();
        load_fonts(ImGui::GetIO());
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        atlas_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        release_font_sources(ImGui::GetIO());  // writes the cache
        ImGui::DestroyContext();
    }
    std::printf("font atlas build, all fonts:               %.1f ms\n", median(atlas_ms));
    // The same from the cache the last build wrote.
    std::vector<double> cached_ms;
    for (int s = 0; s < samples; ++s) {
        ImGui::CreateContext();
        const auto start = std::chrono::steady_clock::now();
        load_fonts(ImGui::GetIO());
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        cached_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ImGui::DestroyContext();
    }
    std::printf("font atlas from its cache, all fonts:      %.1f ms\n", median(cached_ms));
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

    if (memory) {
        measure_memory();
    } else if (load_order_only) {
        time_load_order();
    } else if (wizard_only) {
        time_wizard();
    } else {
        Contents full;
        std::FILE* saved_stdout = stdout;
        stdout = std::fopen("/dev/null", "w");  // the log's own echo is not the subject
        for (int i = 0; i < console_line_count; ++i)
            log_info(format_text("Line %d of the console", i));
        std::fclose(stdout);
        stdout = saved_stdout;
        console_lines.swap(full.lines);
        time_frames(10000, full);
        time_frames(100000, full);
        time_mods(10000);
        time_mods(100000);
        time_load_order();
        time_wizard();
    }

    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
