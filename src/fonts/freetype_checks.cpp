// The checks between ImGui's FreeType builder and FreeType, and the builder
// itself: its file is compiled at the end of this one, with its calls of
// six FreeType functions renamed to the checked forms defined here. The
// builder exists only together with its checks: a target that compiled
// ImGui's file on its own and linked the program's font code would lack the
// checks' other functions or define the builder twice, and not link.
#include "fonts/freetype_checks.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <vector>

namespace {

// Faces opened during the current build, newest last, with their fonts.
struct OpenedFace {
    FT_Face face;
    const void* font_data;
};
std::vector<OpenedFace> opened_faces;
std::vector<const void*> failed_fonts;

// Pixels of the glyphs rendered in the current build. ImGui packs the glyphs
// into a texture at most 4096 wide and 32768 tall; the real fonts need
// about 1.5 million.
long long pixels_rendered = 0;
constexpr long long pixel_budget = 16LL * 1024 * 1024;

const void* font_of(FT_Face face)
{
    for (auto it = opened_faces.rbegin(); it != opened_faces.rend(); ++it) {
        if (it->face == face)
            return it->font_data;
    }
    return nullptr;
}

void note_failure(const void* font_data)
{
    if (std::find(failed_fonts.begin(), failed_fonts.end(), font_data) == failed_fonts.end())
        failed_fonts.push_back(font_data);
}

// Glyphs with an empty bitmap in the current build. The builder packs each
// as a 1 x 1 rectangle, and its packer runs out of room for many such
// rectangles (about as many as the texture is wide, 512 at the least).
int empty_glyphs = 0;
constexpr int most_empty_glyphs = 256;
// The font whose empty glyph went past most_empty_glyphs: the one dropped.
const void* font_past_empty_glyphs = nullptr;

// Faces that had their one failed glyph handed over as an empty one.
std::vector<FT_Face> blanked_faces;

// Notes the failure of the glyph in `slot`. The first failed glyph of each
// face reaches the builder as an empty bitmap, the others as the error
// `error`: the builder leaves a glyph that fails out of its font, and a font
// left without any glyph makes it fail (ImFont::BuildLookupTable takes the
// last glyph as the fallback). The font is dropped after the build anyway.
FT_Error fail(FT_GlyphSlot slot, FT_Error error)
{
    note_failure(font_of(slot->face));
    if (std::find(blanked_faces.begin(), blanked_faces.end(), slot->face) != blanked_faces.end())
        return error;
    blanked_faces.push_back(slot->face);
    slot->bitmap.width = 0;
    slot->bitmap.rows = 0;
    slot->bitmap.pitch = 0;
    slot->bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    slot->bitmap_left = 0;
    slot->bitmap_top = 0;
    slot->advance.x = 0;
    slot->advance.y = 0;
    return 0;
}

// The slot whose last load failed (blanked), until its next load.
FT_GlyphSlot failed_slot = nullptr;

// A pixel box of `width` x `height` (rounded outward) fits the limits. The
// builder packs each glyph with one pixel of padding each way, so thin and
// empty glyphs count with it.
long long packed_pixels(long long width, long long height)
{
    return (width + 1) * (height + 1);
}

bool acceptable(long long width, long long height)
{
    return width <= freetype_largest_glyph_side && height <= freetype_largest_glyph_side &&
           pixels_rendered + packed_pixels(width, height) <= pixel_budget;
}

// Forgets what earlier builds noted: the counts and limits are those of one
// build, and the faces of earlier builds are freed (their addresses come
// back for new faces).
void begin_build()
{
    failed_slot = nullptr;
    empty_glyphs = 0;
    font_past_empty_glyphs = nullptr;
    blanked_faces.clear();
    opened_faces.clear();
    failed_fonts.clear();
    pixels_rendered = 0;
}

}  // namespace

bool freetype_font_failed(const void* font_data)
{
    return std::find(failed_fonts.begin(), failed_fonts.end(), font_data) != failed_fonts.end();
}

bool freetype_font_has_character(const void* font_data, size_t size, int face_index,
                                 const unsigned int* ranges)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool found = false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(font_data), static_cast<FT_Long>(size),
                           face_index, &face) == 0) {
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
            for (const unsigned int* range = ranges; range[0] != 0 && range[1] != 0 && !found; range += 2) {
                for (unsigned long code = range[0]; code <= range[1]; ++code) {
                    if (FT_Get_Char_Index(face, code) != 0) {
                        found = true;
                        break;
                    }
                }
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return found;
}

// The checked forms ImGui's builder calls instead of FreeType's: its own,
// nothing else can call them.
namespace {

// Each run of the builder makes one FreeType library first: a new build.
FT_Error tallowick_checked_FT_New_Library(FT_Memory memory, FT_Library* alibrary)
{
    begin_build();
    return FT_New_Library(memory, alibrary);
}

FT_Error tallowick_checked_FT_New_Memory_Face(FT_Library library, const FT_Byte* file_base, FT_Long file_size,
                                              FT_Long face_index, FT_Face* aface)
{
    const FT_Error error = FT_New_Memory_Face(library, file_base, file_size, face_index, aface);
    if (error != 0)
        note_failure(file_base);
    else
        opened_faces.push_back({*aface, file_base});
    return error;
}

FT_Error tallowick_checked_FT_Select_Charmap(FT_Face face, FT_Encoding encoding)
{
    const FT_Error error = FT_Select_Charmap(face, encoding);
    if (error != 0)
        note_failure(font_of(face));
    return error;
}

FT_Error tallowick_checked_FT_Request_Size(FT_Face face, FT_Size_Request request)
{
    const FT_Error error = FT_Request_Size(face, request);
    if (error != 0)
        note_failure(font_of(face));
    return error;
}

FT_Error tallowick_checked_FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags)
{
    const FT_Error error = FT_Load_Glyph(face, glyph_index, load_flags);
    if (error == 0) {
        if (failed_slot == face->glyph)
            failed_slot = nullptr;
        return 0;
    }
    if (fail(face->glyph, error) != 0)
        return error;
    // Handed over as an empty glyph: the builder then asks for an outline or
    // a bitmap, and renders it.
    failed_slot = face->glyph;
    face->glyph->format = FT_GLYPH_FORMAT_BITMAP;
    return 0;
}

FT_Error tallowick_checked_FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode render_mode)
{
    if (slot == failed_slot)
        return 0;  // blanked by its load
    // Measure the outline before FreeType allocates a bitmap for it: a
    // damaged font can scale a glyph to tens of thousands of pixels a side.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const long long left = static_cast<long long>(box.xMin) >> 6;
        const long long bottom = static_cast<long long>(box.yMin) >> 6;
        const long long right = (static_cast<long long>(box.xMax) + 63) >> 6;
        const long long top = (static_cast<long long>(box.yMax) + 63) >> 6;
        // One pixel more each way than FreeType's own rounding can add.
        if (!acceptable(right - left + 2, top - bottom + 2))
            return fail(slot, FT_Err_Raster_Overflow);
    }
    // Overlapping contours are drawn as ImGui's own reader drew them, by
    // nonzero winding: FreeType otherwise renders a glyph flagged as having
    // them at 4 x 4 resolution, which doubled the atlas build with the emoji
    // font (whose glyphs are all flagged), for edges a shade lighter where
    // two contours cross.
    slot->outline.flags &= ~FT_OUTLINE_OVERLAP;
    const FT_Error error = FT_Render_Glyph(slot, render_mode);
    if (error != 0)
        return fail(slot, error);
    const long long width = slot->bitmap.width;
    const long long height = slot->bitmap.rows;
    if (!acceptable(width, height))
        return fail(slot, FT_Err_Raster_Overflow);
    if ((width == 0 || height == 0) && ++empty_glyphs > most_empty_glyphs) {
        const void* font = font_of(slot->face);
        if (font_past_empty_glyphs == nullptr)
            font_past_empty_glyphs = font;
        if (font == font_past_empty_glyphs)
            return fail(slot, FT_Err_Raster_Overflow);
        // Another font's empty glyph beyond the packer's room: left out of
        // this build, which is made again without the font that filled it.
        return FT_Err_Raster_Overflow;
    }
    pixels_rendered += packed_pixels(width, height);
    return 0;
}

}  // namespace

// ImGui's FreeType builder (misc/freetype/imgui_freetype.cpp, as it is),
// calling the checked forms above. FreeType's declarations were read at the
// top, before the renaming, so only the builder's calls are renamed.
#define FT_New_Library tallowick_checked_FT_New_Library
#define FT_New_Memory_Face tallowick_checked_FT_New_Memory_Face
#define FT_Select_Charmap tallowick_checked_FT_Select_Charmap
#define FT_Request_Size tallowick_checked_FT_Request_Size
#define FT_Load_Glyph tallowick_checked_FT_Load_Glyph
#define FT_Render_Glyph tallowick_checked_FT_Render_Glyph
#include <imgui_freetype.cpp>
