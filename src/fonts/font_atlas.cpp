#include "fonts/font_atlas.h"

#include <imgui_internal.h>  // ImFileLoadToMemory

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fonts/freetype_checks.h"
#include "common/format_text.h"
#include "log/log.h"

static_assert(sizeof(ImWchar) == sizeof(unsigned int), "ImGui is built with 32-bit characters");

namespace {

uint32_t read_big_endian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

}  // namespace

bool is_whole_font(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t font = 0;
    if (size >= 16 && std::memcmp(bytes, "ttcf", 4) == 0)
        font = read_big_endian(bytes + 12, 4);
    if (font > size || size - font < 12)
        return false;
    const unsigned char* header = bytes + font;
    if (std::memcmp(header, "\x00\x01\x00\x00", 4) != 0 && std::memcmp(header, "OTTO", 4) != 0 &&
        std::memcmp(header, "true", 4) != 0)
        return false;
    const uint32_t tables = read_big_endian(header + 4, 2);
    if ((size - font - 12) / 16 < tables)
        return false;
    for (uint32_t i = 0; i < tables; ++i) {
        const unsigned char* record = header + 12 + 16 * i;
        const uint64_t offset = read_big_endian(record + 8, 4);
        const uint64_t length = read_big_endian(record + 12, 4);
        if (offset + length > size)
            return false;
    }
    return true;
}

float texture_row_edge(int row, int height)
{
    const float rows = static_cast<float>(height);
    float v = static_cast<float>(row) / rows;
    // A texel row's edge is far from the next one: the first float up from
    // row / height that reads back as `row` is a few steps away at most.
    while (static_cast<int>(v * rows) < row)
        v = std::nextafter(v, 2.0f);
    return v;
}

namespace {

// Points every glyph's V0 and V1 at the edges of its texel rows, as
// texture_row_edge gives them for the atlas's height (the build computes
// row / height).
void place_glyph_rows(ImFontAtlas& atlas)
{
    const int height = atlas.TexHeight;
    if (height <= 0)
        return;
    const float rows = static_cast<float>(height);
    for (ImFont* font : atlas.Fonts) {
        for (ImFontGlyph& glyph : font->Glyphs) {
            glyph.V0 = texture_row_edge(static_cast<int>(std::lround(glyph.V0 * rows)), height);
            glyph.V1 = texture_row_edge(static_cast<int>(std::lround(glyph.V1 * rows)), height);
        }
    }
}

// Reads the font file at `path`; null when it cannot be read or is no whole
// font (logged). The caller owns the bytes (IM_FREE). Reading the bytes here
// rather than through AddFontFromFileTTF avoids ImGui's assertion on an
// unreadable file.
void* read_font_file(const std::string& path, size_t& size)
{
    void* data = ImFileLoadToMemory(path.c_str(), "rb", &size, 0);
    if (data == nullptr)
        return nullptr;
    if (!is_whole_font(data, size)) {
        IM_FREE(data);
        log_error(format_text("\"%s\" is not a whole TrueType or OpenType font; it was not loaded.", path.c_str()));
        return nullptr;
    }
    return data;
}

// Adds each readable file of `files`, in order, to the atlas (which takes
// the bytes); files that cannot be read, and a first font without any of its
// characters, are logged and taken out of `files`.
// The merged fonts go only after the interface font: false, and nothing
// added, when it is missing.
bool add_fonts(ImFontAtlas& atlas, std::vector<FontFile>& files)
{
    for (auto file = files.begin(); file != files.end();) {
        size_t size = 0;
        void* data = read_font_file(file->path, size);
        if (data == nullptr) {
            file = files.erase(file);
            continue;
        }
        if (atlas.ConfigData.Size == 0 && file->merged) {
            IM_FREE(data);
            return false;
        }
        const ImWchar* ranges = file->ranges != nullptr ? file->ranges : atlas.GetGlyphRangesDefault();
        if (atlas.ConfigData.Size == 0 && !freetype_font_has_character(data, size, 0, ranges)) {
            IM_FREE(data);
            log_error(format_text("\"%s\" could not be read as a font; it was not loaded.", file->path.c_str()));
            file = files.erase(file);
            continue;
        }
        ImFontConfig config;
        config.FontBuilderFlags = file->hinting;
        if (file->merged) {
            config.MergeMode = true;
            config.OversampleH = 1;
            config.OversampleV = 1;
        }
        atlas.AddFontFromMemoryTTF(data, static_cast<int>(size), file->size, &config, file->ranges);
        ++file;
    }
    return atlas.ConfigData.Size > 0;
}

}  // namespace

void build_font_atlas(ImFontAtlas& atlas, std::vector<FontFile> files)
{
    atlas.FontBuilderFlags = 0;  // each font has its own
    // A font that FreeType cannot open, or a glyph of which fails, is dropped
    // and the atlas built again from the others; each round drops one at
    // least, so this ends. (The back end uploads the final atlas as it is,
    // without building it again.)
    for (;;) {
        atlas.Clear();
        if (!add_fonts(atlas, files))
            return;
        const bool built = atlas.Build();
        // A first font that gave no glyph at all (and none was merged into
        // it) is left unset by the builder, and ImGui cannot draw with it.
        const bool first_unusable = built && !atlas.Fonts[0]->IsLoaded();
        std::vector<FontFile> kept;
        for (int i = 0; i < atlas.ConfigData.Size; ++i) {
            const FontFile& file = files[static_cast<size_t>(i)];
            if (freetype_font_failed(atlas.ConfigData[i].FontData) || (i == 0 && first_unusable))
                log_error(format_text("\"%s\" could not be read as a font; it was not loaded.", file.path.c_str()));
            else
                kept.push_back(file);
        }
        const bool dropped = kept.size() < files.size();
        files.swap(kept);
        if (!dropped && built) {
            place_glyph_rows(atlas);
            return;
        }
        if (!dropped) {
            // The build failed without naming a font: keep none of them.
            log_error("The font files could not be read as fonts; using the built-in font.");
            atlas.Clear();
            return;
        }
    }
}
