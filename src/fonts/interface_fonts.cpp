#include "fonts/interface_fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <string>
#include <utility>
#include <vector>

#include "fonts/cached_font_atlas.h"
#include "fonts/font_atlas.h"
#include "storage/font_files.h"
#include "storage/paths.h"

namespace {

// ImGui keeps a pointer to a font's ranges for the font's lifetime, hence
// static. Reaches above 0xFFFF, which needs IMGUI_USE_WCHAR32.
const ImWchar emoji_glyph_ranges[] = {0x1, 0x1FFFF, 0};

// The interface font's characters: ImGui's default (Basic Latin and
// Latin-1), and the rest of the Latin, Greek and Cyrillic alphabets that
// Noto Sans carries, so that mod names in Polish, Czech, Vietnamese, Greek
// or Russian are drawn rather than shown as "?"; and the punctuation and
// currency signs of names and of the system's messages (dashes, curly
// quotes, the ellipsis, the euro), but for the two the emoji font draws
// ("‼", "⁉").
const ImWchar interface_glyph_ranges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 Supplement
    0x0100, 0x024F,  // Latin Extended-A and -B
    0x0370, 0x03FF,  // Greek and Coptic
    0x0400, 0x052F,  // Cyrillic, Cyrillic Supplement
    0x1E00, 0x1EFF,  // Latin Extended Additional
    0x2010, 0x203B,  // General Punctuation: dashes, quotes, bullets, the ellipsis, primes, guillemets
    0x203D, 0x2048,
    0x204A, 0x205E,
    0x20A0, 0x20BF,  // Currency Symbols
    0,
};

// FreeType's hinting (docs/reference.md's Fonts section says why): light, snapping
// to the pixel grid vertically only, for the text fonts; none for the emoji,
// pictures at 12 pixels that hinting would only slow down.
constexpr unsigned int text_hinting = ImGuiFreeTypeBuilderFlags_LightHinting;
constexpr unsigned int emoji_hinting = ImGuiFreeTypeBuilderFlags_NoHinting;

}  // namespace

void load_fonts(ImGuiIO& io)
{
    load_fonts(*io.Fonts);
}

void load_fonts(ImFontAtlas& atlas)
{
    const std::string interface_font = font_file_path("NotoSans-Regular.ttf");
    const std::string emoji_font = font_file_path("NotoEmoji-Regular.ttf");
    const std::string japanese_font = font_file_path("NotoSansJP-Regular.ttf");

    // Without the interface font ImGui's built-in font is used, and there is
    // nothing to merge the others into.
    if (!font_file_present(interface_font))
        return;
    // Merge order decides: a character several fonts have comes from the
    // first one added.
    std::vector<FontFile> files = {{interface_font, 18.0f, false, interface_glyph_ranges, text_hinting}};
    if (font_file_present(emoji_font))
        files.push_back({emoji_font, 12.0f, true, emoji_glyph_ranges, emoji_hinting});
    if (font_file_present(japanese_font))
        files.push_back({japanese_font, 18.0f, true, atlas.GetGlyphRangesJapanese(), text_hinting});

    // The texture may be of any height (the caller's
    // ImFontAtlasFlags_NoPowerOfTwoHeight): the build places the glyphs'
    // texture coordinates where SDL's software renderer finds their rows
    // (texture_row_edge).
    build_font_atlas_cached(atlas, std::move(files));
}

void release_font_sources(ImGuiIO& io)
{
    keep_font_atlas(*io.Fonts);
    io.Fonts->ClearInputData();
    io.Fonts->ClearTexData();
}
