#include "ui/font_texture.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>

namespace {

// Rows locked and converted at a time.
constexpr int band_rows = 64;

}  // namespace

namespace {

// Frees each font's index tables; remake_font_indexes makes them again.
void drop_font_indexes(ImFontAtlas& atlas)
{
    for (ImFont* font : atlas.Fonts) {
        font->IndexAdvanceX.clear();
        font->IndexLookup.clear();
    }
}

void remake_font_indexes(ImFontAtlas& atlas)
{
    for (ImFont* font : atlas.Fonts)
        font->BuildLookupTable();
}

// Fills `texture` (streaming) from the atlas's `coverage` pixels, written
// straight into the texture's memory a band at a time (with SDL's software
// renderer that is the texture itself; other renderers copy each band).
bool fill_font_texture(SDL_Texture* texture, const unsigned char* coverage, int width, int height)
{
    for (int top = 0; top < height; top += band_rows) {
        const int rows = std::min(band_rows, height - top);
        const SDL_Rect rect{0, top, width, rows};
        void* memory = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, &rect, &memory, &pitch) != 0)
            return false;
        for (int row = 0; row < rows; ++row) {
            const unsigned char* from = coverage + static_cast<size_t>(top + row) * static_cast<size_t>(width);
            // R, G, B, A in memory, as ImGui's IM_COL32(255, 255, 255, coverage).
            uint8_t* to = static_cast<uint8_t*>(memory) + static_cast<ptrdiff_t>(row) * pitch;
            for (int x = 0; x < width; ++x) {
                to[0] = 255;
                to[1] = 255;
                to[2] = 255;
                to[3] = from[x];
                to += 4;
            }
        }
        SDL_UnlockTexture(texture);
    }
    return true;
}

}  // namespace

SDL_Texture* create_font_texture(SDL_Renderer* renderer, ImFontAtlas& atlas, bool keep_pixels)
{
    if (renderer == nullptr || atlas.TexPixelsUseColors)
        return nullptr;
    // Only colour pixels left: asking for coverage would build the atlas again.
    if (atlas.TexPixelsAlpha8 == nullptr && atlas.TexPixelsRGBA32 != nullptr)
        return nullptr;
    unsigned char* coverage = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&coverage, &width, &height);
    if (coverage == nullptr || width <= 0 || height <= 0)
        return nullptr;
    // The back end's format and settings (imgui_impl_sdlrenderer.cpp), but
    // filled in place.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr)
        return nullptr;
    // Nothing looks a glyph up until the first frame.
    drop_font_indexes(atlas);
    const bool filled = fill_font_texture(texture, coverage, width, height);
    if (filled && !keep_pixels)
        atlas.ClearTexData();
    remake_font_indexes(atlas);
    if (!filled) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    atlas.SetTexID(static_cast<ImTextureID>(texture));
    return texture;
}

void destroy_font_texture(SDL_Texture* texture, ImFontAtlas& atlas)
{
    if (texture == nullptr)
        return;
    atlas.SetTexID(nullptr);
    SDL_DestroyTexture(texture);
}
