#pragma once
#include <cstddef>

// Checks between ImGui's FreeType font builder and FreeType itself.
//
// ImGui's builder (misc/freetype/imgui_freetype.cpp) is compiled inside
// freetype_checks.cpp, with its calls of FT_New_Library, FT_New_Memory_Face,
// FT_Select_Charmap, FT_Request_Size, FT_Load_Glyph and FT_Render_Glyph
// renamed to the checked forms defined there. Each build starts the checks
// afresh where it makes its FreeType library, whoever asked for it (the
// program's own builds, or ImGui's build of its built-in font); the others
// pass the call on to FreeType and note the font whose call failed (see the
// .cpp for how a failed glyph reaches the builder). Rendering is refused,
// and noted as a failure, for a glyph bitmap larger than a font at the
// program's sizes can have, once the glyphs of one build would cover more
// pixels than an atlas can hold, or once there are more empty glyphs than
// the packer can place: the builder copies each bitmap into a 256 KB buffer
// and packs every glyph into one texture without checking any of these, so
// a damaged font would overrun memory. Rendering also ignores FreeType's
// flag for overlapping contours (see the .cpp).
//
// A font is named by the address of its bytes (ImFontConfig::FontData).

// True when, in the last atlas build, FreeType could not open the font at
// `font_data`, find its Unicode character map or set its size, or a glyph
// of it could not be loaded or rendered (or was refused).
bool freetype_font_failed(const void* font_data);

// True when FreeType opens the font `face_index` of the `size` bytes at
// `font_data` and finds in its Unicode character map at least one character
// of `ranges` (pairs of first and last character, ending with a 0).
// ImGui's builder cannot take a first font without such a character when
// fonts are merged into it: it fails on the merged glyphs.
bool freetype_font_has_character(const void* font_data, size_t size, int face_index,
                                 const unsigned int* ranges);

// Sides longer than this, in pixels, are refused: far above any glyph of a
// font at 12 or 18 pixels, and small enough for the builder's glyph buffer.
constexpr int freetype_largest_glyph_side = 240;
