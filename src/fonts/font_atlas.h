#pragma once
// The interface's font atlas, built from font files by FreeType (ImGui's
// FreeType builder).
#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

// One font file and how it joins the atlas.
struct FontFile {
    std::string path;
    float size;             // in pixels
    bool merged;            // merged into the font before it (not the first)
    const ImWchar* ranges;  // null: ImGui's default ranges; else static storage
    unsigned int hinting;   // ImGuiFreeTypeBuilderFlags for this font
};

// True when `data` holds a TrueType or OpenType font (or a collection, of
// which the first font is used) whose table directory and tables all lie
// inside the `size` bytes. A file that is no font at all (a failed download,
// a renamed picture) or a truncated one never reaches the font reader.
bool is_whole_font(const void* data, size_t size);

// Clears `atlas`, adds `files` in order (the first one is the default font,
// the merged ones after it) and builds it. A file that cannot be read, that
// is no whole font, that FreeType cannot open, or a glyph of which fails, is
// dropped with an error line naming it; the others are kept, and the atlas is
// built again without it. Without its first font nothing is added: the
// atlas stays empty, and ImGui's built-in font is used. The atlas owns the
// fonts' bytes. The glyphs' vertical texture coordinates are those of
// texture_row_edge, so the texture may be of any height
// (ImFontAtlasFlags_NoPowerOfTwoHeight).
void build_font_atlas(ImFontAtlas& atlas, std::vector<FontFile> files);

// The texture coordinate of the top edge of texel row `row` (0 to `height`)
// in a texture `height` rows tall, as SDL's software renderer reads it back:
// it takes a glyph's rows as the integer part of v x height, in single
// precision, and so finds `row` again. At a power-of-two height that is
// row / height itself; at other heights row / height can come back a row
// short, and the renderer then draws the glyph from one row more than it
// has, dropping a row from its middle.
float texture_row_edge(int row, int height);
