// The Latin text of the main window, drawn through SDL's software renderer as
// the program draws it: the Japanese font merged into Noto Sans (as the
// Debian package and the Windows installer always provide it), from a fresh
// build and from the atlas cache, in a texture only as tall as its glyphs
// need and made by the program itself, draws the window (its title, the menu
// bar and a console line, all Latin text) with exactly the pixels of Noto
// Sans alone in a texture a power of two tall, made by ImGui's back end. The renderer takes a glyph's texel rows as the integer
// part of v x height: with texture coordinates of row / height at a height
// that was no power of two it dropped a row from the middle of many glyphs:
// with the Japanese font every horizontal middle stroke ("File" read "Γile",
// "[ INFO ]" read "[ INΓO ]"), with Noto Sans alone those of P and B.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/views.h"
#include "app/style.h"
#include "fonts/cached_font_atlas.h"
#include "fonts/font_atlas.h"
#include "fonts/interface_fonts.h"
#include "common/program_state.h"
#include "common/shell_values.h"
#include "games/selection.h"
#include "log/log.h"
#include "ui/font_context.h"
#include "ui/font_texture.h"

namespace {

// One frame of the window as the renderer drew it, and where the atlas came
// from.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // ARGB, row after row
    bool atlas_from_cache = false;
    int texture_height = 0;
};

// How the atlas texture is made: a power of two tall, by ImGui's back end
// from the atlas in colour (texture coordinates of row / height, exact at
// such a height), or as the program makes it: only as tall as the glyphs
// need, by the program itself from the atlas's coverage bytes.
enum class TextureHeight { power_of_two, fitted };

bool is_power_of_two(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace

class GlyphRowDroppedByTheRenderer : public NotoFontsDataDir {
protected:
    // A start with the fonts installed in the data directory: the window with
    // a game and a pack chosen (File, Packs, Mods, Play in the menu bar) and
    // one console line, two frames drawn by SDL's software renderer into a
    // window-sized surface; then everything is gone again. The atlas built
    // is kept in the cache after the first frame, as the program keeps it.
    Picture draw_start(TextureHeight height)
    {
        reset_program_state();
        reset_log();
        selection.game_name = "Fable";
        selection.pack_name = "Base";
        log_info("File Exit Packs Play: BEEF PEP FEB 0123456789");

        Picture picture;
        picture.width = static_cast<int>(window_size.width);
        picture.height = static_cast<int>(window_size.height);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_ARGB8888);
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        if (renderer == nullptr) {
            SDL_FreeSurface(surface);
            return picture;
        }

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(window_size.width, window_size.height);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.Fonts->Flags |= ImFontAtlasFlags_NoBakedLines;
        if (height == TextureHeight::fitted)
            io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
        load_fonts(io);
        apply_style(ImGui::GetStyle());
        picture.atlas_from_cache = io.Fonts->ConfigData.Size > 0 && io.Fonts->ConfigData[0].FontData == nullptr;
        picture.texture_height = io.Fonts->TexHeight;
        ImGui_ImplSDLRenderer_Init(renderer);
        SDL_Texture* texture = nullptr;
        if (height == TextureHeight::fitted) {
            texture = create_font_texture(renderer, *io.Fonts, font_atlas_waits_to_be_kept(*io.Fonts));
            EXPECT_NE(texture, nullptr);
        }
        for (int i = 0; i < 2; ++i) {
            if (texture == nullptr)
                ImGui_ImplSDLRenderer_NewFrame();
            ImGui::NewFrame();
            draw_main_window();
            ImGui::Render();
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
            SDL_RenderFlush(renderer);
            if (i == 0)
                release_font_sources(io);
        }
        picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(&picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)],
                        static_cast<const unsigned char*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
                        static_cast<size_t>(picture.width) * 4);
        destroy_font_texture(texture, *io.Fonts);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui::DestroyContext();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        return picture;
    }

    // Draws with the atlas cache removed: a fresh build.
    Picture draw_fresh_start(TextureHeight height)
    {
        remove_atlas_cache();
        Picture picture = draw_start(height);
        EXPECT_FALSE(picture.atlas_from_cache);
        return picture;
    }

    // Saves the picture as a BMP beside the other test files, for a look at a
    // difference; returns its path.
    static std::string save(const Picture& picture, const std::string& name)
    {
        const std::string path = ::testing::TempDir() + "tallowick-" + name + ".bmp";
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32, picture.width * 4,
            SDL_PIXELFORMAT_ARGB8888);
        if (surface != nullptr) {
            SDL_SaveBMP(surface, path.c_str());
            SDL_FreeSurface(surface);
        }
        return path;
    }

    // The whole window (its title, the menu bar and the console line: Latin
    // text only) has the same pixels in both.
    static void expect_same_latin_text(const Picture& expected, const Picture& drawn, const std::string& name)
    {
        ASSERT_EQ(expected.pixels.size(), drawn.pixels.size());
        ASSERT_FALSE(expected.pixels.empty());
        const size_t count = expected.pixels.size();
        size_t differing = 0;
        size_t first = count;
        for (size_t i = 0; i < count; ++i) {
            if (expected.pixels[i] != drawn.pixels[i]) {
                ++differing;
                if (first == count)
                    first = i;
            }
        }
        EXPECT_EQ(differing, 0u) << name << ": first differing pixel at x " << first % expected.width << ", y "
                                 << first / expected.width << "; pictures in " << save(expected, "expected") << " and "
                                 << save(drawn, name);
    }
};

TEST_F(GlyphRowDroppedByTheRenderer, JapaneseFontMergedDrawsTheLatinTextOfNotoSansAlone)
{
    install(system_font, "NotoSans-Regular.ttf");
    const Picture alone = draw_fresh_start(TextureHeight::power_of_two);
    ASSERT_TRUE(is_power_of_two(alone.texture_height));
    // Text was drawn at all: light pixels.
    size_t light = 0;
    for (uint32_t pixel : alone.pixels)
        light += (pixel & 0xFF) > 0x80;
    EXPECT_GT(light, 500u);
    const Picture alone_fitted = draw_fresh_start(TextureHeight::fitted);
    expect_same_latin_text(alone, alone_fitted, "alone-fitted");

    install(system_cjk_font, "NotoSansJP-Regular.ttf");
    const Picture built = draw_fresh_start(TextureHeight::fitted);
    // A power of two would prove nothing.
    EXPECT_FALSE(is_power_of_two(built.texture_height)) << built.texture_height;
    expect_same_latin_text(alone, built, "japanese-merged-built");
    const Picture cached = draw_start(TextureHeight::fitted);
    EXPECT_TRUE(cached.atlas_from_cache);
    EXPECT_EQ(cached.texture_height, built.texture_height);
    expect_same_latin_text(alone, cached, "japanese-merged-cached");
}

namespace {

class RowEdgeAtHeight : public ::testing::TestWithParam<int> {};

}  // namespace

// Every row of a texture of that height, read back as the renderer reads it
// (the integer part of v x height, in single precision), is the same row.
TEST_P(RowEdgeAtHeight, ReadsBackAsTheSameRowForEveryRow)
{
    const int height = GetParam();
    int naive_misses = 0;
    for (int row = 0; row <= height; ++row) {
        const float v = texture_row_edge(row, height);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_EQ(static_cast<int>(v * static_cast<float>(height)), row) << "row " << row;
        const float naive = static_cast<float>(row) / static_cast<float>(height);
        naive_misses += static_cast<int>(naive * static_cast<float>(height)) != row;
    }
    if (is_power_of_two(height)) {
        EXPECT_EQ(naive_misses, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(GlyphRows, RowEdgeAtHeight,
                         ::testing::Values(1, 3, 600, 777, 849, 1000, 1023, 1024, 1025, 1537, 2047, 4095, 32767));
