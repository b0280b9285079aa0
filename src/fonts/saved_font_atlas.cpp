#include "fonts/saved_font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/atlas_cache.h"

namespace {

constexpr char cache_magic[8] = {'T', 'W', 'A', 'T', 'L', 'A', 'S', '1'};
constexpr size_t header_size = 16;  // magic, then the check sum of the rest

// Limits far above any real atlas, that keep a damaged count from asking
// for absurd memory before the size checks catch it.
constexpr uint32_t max_fonts = 8;  // each may hold an index of 1.1 million characters
constexpr uint32_t max_configs = 16;
constexpr uint32_t max_glyphs = 0xFFFE;  // ImGui indexes glyphs with 16 bits
constexpr uint32_t max_rects = 4096;
constexpr uint32_t max_lines = 256;
constexpr uint32_t max_texture_side = 32768;
constexpr uint64_t max_texture_pixels = 4096 * 4096;  // the renderer holds 4 bytes each
constexpr uint32_t no_font = 0xFFFFFFFF;
// Glyph corners and advances, in pixels: far beyond any real glyph.
constexpr float max_coordinate = 1.0e4f;

// The rectangles ImGui's build reserves (imgui_draw.cpp): the white pixel
// and mouse cursors, and the baked lines.
constexpr uint32_t cursor_rect_width = 122 * 2 + 1, cursor_rect_height = 27;
constexpr uint32_t lines_rect_width = IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 2;
constexpr uint32_t lines_rect_height = IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1;

std::string ranges_text(const ImWchar* ranges)
{
    std::string text;
    for (; ranges != nullptr && ranges[0] != 0; ranges += 2)
        text += std::to_string(ranges[0]) + "-" + std::to_string(ranges[1]) + ",";
    return text;
}

int font_index(const ImFontAtlas& atlas, const ImFont* font)
{
    for (int i = 0; i < atlas.Fonts.Size; ++i)
        if (atlas.Fonts[i] == font)
            return i;
    return -1;
}

bool in_range(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool in_unit(float value)
{
    return in_range(value, 0.0f, 1.0f);
}

void write_vec(CacheWriter& out, ImVec2 value)
{
    out.f32(value.x);
    out.f32(value.y);
}

ImVec2 read_vec(CacheReader& in)
{
    const float x = in.f32();
    return ImVec2(x, in.f32());
}

// A rectangle of ImGui's own build: packed inside the texture, with the
// size the build gives it.
bool rect_is(const ImFontAtlas& atlas, int id, uint32_t width, uint32_t height)
{
    if (id < 0 || id >= atlas.CustomRects.Size)
        return false;
    const ImFontAtlasCustomRect& rect = atlas.CustomRects[id];
    return rect.Width == width && rect.Height == height && rect.Font == nullptr;
}

}  // namespace

std::string font_atlas_key(const ImFontAtlas& atlas, const std::vector<FontFile>& files)
{
    std::string key = "tallowick font atlas cache 1\n";
    key += "imgui " + std::to_string(IMGUI_VERSION_NUM) + " rasteriser FreeType " + std::to_string(FREETYPE_MAJOR) + "." +
           std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH) + "\n";
#ifdef TALLOWICK_VERSION
    key += "program " TALLOWICK_VERSION "\n";
#endif
    key += "atlas flags " + std::to_string(atlas.Flags) + " builder flags " + std::to_string(atlas.FontBuilderFlags) +
           " width " + std::to_string(atlas.TexDesiredWidth) + " padding " + std::to_string(atlas.TexGlyphPadding) + "\n";
    for (const FontFile& file : files) {
        const std::string identity = font_file_identity(file.path);
        key += "font " + file.path + "\n " + (identity.empty() ? "unreadable" : identity) + " size " +
               std::to_string(file.size) + (file.merged ? " merged" : " first") + " hinting " +
               std::to_string(file.hinting) + " ranges " +
               (file.ranges != nullptr ? ranges_text(file.ranges) : "default " + ranges_text(const_cast<ImFontAtlas&>(atlas).GetGlyphRangesDefault())) +
               "\n";
    }
    return key;
}

std::string save_font_atlas(const ImFontAtlas& atlas, const std::string& key, const std::vector<std::string>& lines)
{
    if (!atlas.IsBuilt() || atlas.TexPixelsAlpha8 == nullptr || atlas.TexPixelsUseColors ||
        atlas.Fonts.Size > static_cast<int>(max_fonts) || atlas.ConfigData.Size > static_cast<int>(max_configs))
        return {};
    CacheWriter out;
    out.bytes(cache_magic, sizeof cache_magic);
    out.u64(0);  // the check sum, filled in last
    out.text(key);
    out.u32(static_cast<uint32_t>(lines.size()));
    for (const std::string& line : lines)
        out.text(line);

    out.u32(static_cast<uint32_t>(atlas.Flags));
    out.u32(static_cast<uint32_t>(atlas.TexWidth));
    out.u32(static_cast<uint32_t>(atlas.TexHeight));
    write_vec(out, atlas.TexUvWhitePixel);
    for (const ImVec4& uv : atlas.TexUvLines) {
        out.f32(uv.x);
        out.f32(uv.y);
        out.f32(uv.z);
        out.f32(uv.w);
    }
    out.u32(static_cast<uint32_t>(atlas.PackIdMouseCursors));
    out.u32(static_cast<uint32_t>(atlas.PackIdLines));

    out.u32(static_cast<uint32_t>(atlas.ConfigData.Size));
    for (const ImFontConfig& config : atlas.ConfigData) {
        out.f32(config.SizePixels);
        out.u32(config.MergeMode ? 1 : 0);
        out.u32(config.FontBuilderFlags);
        out.u32(static_cast<uint32_t>(config.OversampleH));
        out.u32(static_cast<uint32_t>(config.OversampleV));
        out.u32(static_cast<uint32_t>(font_index(atlas, config.DstFont)));
        out.text(config.Name);
    }

    out.u32(static_cast<uint32_t>(atlas.Fonts.Size));
    for (const ImFont* font : atlas.Fonts) {
        out.f32(font->FontSize);
        out.f32(font->Scale);
        out.f32(font->Ascent);
        out.f32(font->Descent);
        const int config = font->ConfigData != nullptr ? static_cast<int>(font->ConfigData - atlas.ConfigData.Data) : -1;
        out.u32(static_cast<uint32_t>(config));
        out.u32(static_cast<uint32_t>(font->ConfigDataCount));
        out.u32(font->FallbackChar);
        out.u32(font->EllipsisChar);
        out.u32(font->DotChar);
        out.u32(static_cast<uint32_t>(font->MetricsTotalSurface));
        out.u32(font->ContainerAtlas != nullptr ? 1 : 0);
        out.u32(static_cast<uint32_t>(font->Glyphs.Size));
        for (const ImFontGlyph& glyph : font->Glyphs) {
            out.u32(glyph.Codepoint);
            out.u32(glyph.Colored | glyph.Visible << 1);
            for (float value : {glyph.AdvanceX, glyph.X0, glyph.Y0, glyph.X1, glyph.Y1, glyph.U0, glyph.V0,
                                glyph.U1, glyph.V1})
                out.f32(value);
        }
    }

    out.u32(static_cast<uint32_t>(atlas.CustomRects.Size));
    for (const ImFontAtlasCustomRect& rect : atlas.CustomRects) {
        out.u32(rect.Width);
        out.u32(rect.Height);
        out.u32(rect.X);
        out.u32(rect.Y);
        out.u32(rect.GlyphID);
        out.f32(rect.GlyphAdvanceX);
        write_vec(out, rect.GlyphOffset);
        const int index = font_index(atlas, rect.Font);
        out.u32(index < 0 ? no_font : static_cast<uint32_t>(index));
    }
    // The pixels last: a load keeps them where they are read.
    out.bytes(atlas.TexPixelsAlpha8, static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight));

    std::string& bytes = out.result();
    const uint64_t sum = cache_checksum(bytes.data() + header_size, bytes.size() - header_size);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = static_cast<char>(sum >> (8 * i));
    return std::move(bytes);
}

namespace {

// Each reader below takes the next fields of the file, in the order
// save_font_atlas writes them, and checks each value: false at the first
// one out of bounds (or past the end of the data).

// The key the atlas was built under, then the build's log lines.
bool read_key_and_lines(CacheReader& in, const std::string& key, std::vector<std::string>& lines)
{
    if (in.text(key.size()) != key || in.failed())
        return false;
    const uint32_t line_count = in.u32();
    if (line_count > max_lines)
        return false;
    for (uint32_t i = 0; i < line_count && !in.failed(); ++i)
        lines.push_back(in.text(4096));
    return !in.failed();
}

// The rectangles of ImGui's own build, by index into the custom rectangles;
// checked once those are read.
struct ImGuiRects {
    int cursors;
    int baked_lines;
};

// The atlas's flags (those of this build), the texture's size and the
// coordinates of its white pixel and baked lines.
bool read_texture_layout(CacheReader& in, ImFontAtlas& atlas, ImGuiRects& rects)
{
    if (in.u32() != static_cast<uint32_t>(atlas.Flags))
        return false;
    const uint32_t width = in.u32(), height = in.u32();
    if (width == 0 || height == 0 || width > max_texture_side || height > max_texture_side ||
        uint64_t(width) * height > max_texture_pixels)
        return false;
    atlas.TexWidth = static_cast<int>(width);
    atlas.TexHeight = static_cast<int>(height);
    atlas.TexUvScale = ImVec2(1.0f / width, 1.0f / height);
    atlas.TexUvWhitePixel = read_vec(in);
    if (!in_unit(atlas.TexUvWhitePixel.x) || !in_unit(atlas.TexUvWhitePixel.y))
        return false;
    for (ImVec4& uv : atlas.TexUvLines) {
        uv.x = in.f32();
        uv.y = in.f32();
        uv.z = in.f32();
        uv.w = in.f32();
        if (!in_unit(uv.x) || !in_unit(uv.y) || !in_unit(uv.z) || !in_unit(uv.w))
            return false;
    }
    rects.cursors = static_cast<int>(in.u32());
    rects.baked_lines = static_cast<int>(in.u32());
    return true;
}

// The font configurations, without their font bytes (a loaded atlas has
// none); `config_fonts` gets the index of each one's font.
bool read_configs(CacheReader& in, ImFontAtlas& atlas, std::vector<uint32_t>& config_fonts)
{
    const uint32_t config_count = in.u32();
    if (config_count == 0 || config_count > max_configs || in.failed())
        return false;
    for (uint32_t i = 0; i < config_count; ++i) {
        ImFontConfig config;
        config.FontData = nullptr;
        config.FontDataOwnedByAtlas = false;
        config.SizePixels = in.f32();
        if (!in_range(config.SizePixels, 0.5f, 1000.0f))
            return false;
        config.MergeMode = in.u32() != 0;
        config.FontBuilderFlags = in.u32();
        config.OversampleH = static_cast<int>(in.u32() & 0xFF);
        config.OversampleV = static_cast<int>(in.u32() & 0xFF);
        config_fonts.push_back(in.u32());
        const std::string name = in.text(sizeof config.Name - 1);
        std::memcpy(config.Name, name.c_str(), name.size() + 1);
        if (in.failed())
            return false;
        atlas.ConfigData.push_back(config);
    }
    return true;
}

// One font's metrics, its configurations and its special characters.
bool read_font_metrics(CacheReader& in, ImFontAtlas& atlas, ImFont& font)
{
    font.FontSize = in.f32();
    font.Scale = in.f32();
    font.Ascent = in.f32();
    font.Descent = in.f32();
    if (!in_range(font.FontSize, 0.5f, 1000.0f) || !in_range(font.Scale, 0.01f, 100.0f) ||
        !in_range(font.Ascent, -max_coordinate, max_coordinate) ||
        !in_range(font.Descent, -max_coordinate, max_coordinate))
        return false;
    const uint32_t config_count = static_cast<uint32_t>(atlas.ConfigData.Size);
    const uint32_t config = in.u32(), count = in.u32();
    if (config >= config_count || count == 0 || count > config_count - config)
        return false;
    font.ConfigData = &atlas.ConfigData[static_cast<int>(config)];
    font.ConfigDataCount = static_cast<short>(count);
    font.FallbackChar = in.u32();
    font.EllipsisChar = in.u32();
    font.DotChar = in.u32();
    font.MetricsTotalSurface = static_cast<int>(in.u32());
    // Every font of a built atlas is loaded: the build drops one that gets
    // no glyph.
    if (in.u32() != 1)
        return false;
    font.ContainerAtlas = &atlas;
    for (ImWchar c : {font.FallbackChar, font.EllipsisChar, font.DotChar})
        if (c > IM_UNICODE_CODEPOINT_MAX && c != static_cast<ImWchar>(-1))
            return false;
    return true;
}

// One font's glyphs: corners and advances in pixels, coordinates inside the
// texture.
bool read_glyphs(CacheReader& in, ImFont& font)
{
    const uint32_t glyph_count = in.u32();
    if (glyph_count == 0 || glyph_count > max_glyphs || glyph_count > in.remaining() / 44 || in.failed())
        return false;
    font.Glyphs.resize(static_cast<int>(glyph_count));
    for (ImFontGlyph& glyph : font.Glyphs) {
        const uint32_t codepoint = in.u32();
        const uint32_t flags = in.u32();
        if (codepoint > IM_UNICODE_CODEPOINT_MAX || flags > 3)
            return false;
        glyph.Codepoint = codepoint;
        glyph.Colored = flags & 1;
        glyph.Visible = flags >> 1;
        glyph.AdvanceX = in.f32();
        glyph.X0 = in.f32();
        glyph.Y0 = in.f32();
        glyph.X1 = in.f32();
        glyph.Y1 = in.f32();
        glyph.U0 = in.f32();
        glyph.V0 = in.f32();
        glyph.U1 = in.f32();
        glyph.V1 = in.f32();
        if (!in_unit(glyph.U0) || !in_unit(glyph.V0) || !in_unit(glyph.U1) || !in_unit(glyph.V1))
            return false;
        for (float value : {glyph.AdvanceX, glyph.X0, glyph.Y0, glyph.X1, glyph.Y1})
            if (!in_range(value, -max_coordinate, max_coordinate))
                return false;
    }
    return !in.failed();
}

// The fonts, each with its glyphs and the tables made from them; then each
// configuration is pointed at its font (`config_fonts`).
bool read_fonts(CacheReader& in, ImFontAtlas& atlas, const std::vector<uint32_t>& config_fonts)
{
    const uint32_t font_count = in.u32();
    if (font_count == 0 || font_count > max_fonts || in.failed())
        return false;
    for (uint32_t i = 0; i < font_count; ++i) {
        ImFont* font = IM_NEW(ImFont);
        atlas.Fonts.push_back(font);
        if (!read_font_metrics(in, atlas, *font) || !read_glyphs(in, *font))
            return false;
        // The index tables, the fallback glyph and the tab glyph follow
        // from the glyphs: built here as the build does, never read.
        font->BuildLookupTable();
    }
    for (size_t i = 0; i < config_fonts.size(); ++i) {
        if (config_fonts[i] >= font_count)
            return false;
        atlas.ConfigData[static_cast<int>(i)].DstFont = atlas.Fonts[static_cast<int>(config_fonts[i])];
    }
    return true;
}

// The custom rectangles, each inside the texture, with the font of each
// glyph one.
bool read_custom_rects(CacheReader& in, ImFontAtlas& atlas)
{
    const uint32_t width = static_cast<uint32_t>(atlas.TexWidth), height = static_cast<uint32_t>(atlas.TexHeight);
    const uint32_t font_count = static_cast<uint32_t>(atlas.Fonts.Size);
    const uint32_t rect_count = in.u32();
    if (rect_count > max_rects || in.failed())
        return false;
    for (uint32_t i = 0; i < rect_count; ++i) {
        ImFontAtlasCustomRect rect;
        const uint32_t w = in.u32(), h = in.u32(), x = in.u32(), y = in.u32();
        if (w > width || h > height || x > width - w || y > height - h)
            return false;
        rect.Width = static_cast<unsigned short>(w);
        rect.Height = static_cast<unsigned short>(h);
        rect.X = static_cast<unsigned short>(x);
        rect.Y = static_cast<unsigned short>(y);
        rect.GlyphID = in.u32();
        rect.GlyphAdvanceX = in.f32();
        rect.GlyphOffset = read_vec(in);
        const uint32_t font = in.u32();
        if (rect.GlyphID > IM_UNICODE_CODEPOINT_MAX || (font != no_font && font >= font_count) || in.failed())
            return false;
        rect.Font = font == no_font ? nullptr : atlas.Fonts[static_cast<int>(font)];
        atlas.CustomRects.push_back(rect);
    }
    return true;
}

// The rectangles ImGui itself reads after the build are among the custom
// rectangles, with the sizes its build gives them.
bool set_imgui_rects(ImFontAtlas& atlas, const ImGuiRects& rects)
{
    const bool has_cursors = (atlas.Flags & ImFontAtlasFlags_NoMouseCursors) == 0;
    if (!rect_is(atlas, rects.cursors, has_cursors ? cursor_rect_width : 2, has_cursors ? cursor_rect_height : 2))
        return false;
    atlas.PackIdMouseCursors = rects.cursors;
    if ((atlas.Flags & ImFontAtlasFlags_NoBakedLines) == 0) {
        if (!rect_is(atlas, rects.baked_lines, lines_rect_width, lines_rect_height))
            return false;
        atlas.PackIdLines = rects.baked_lines;
    } else if (rects.baked_lines != -1) {
        return false;
    }
    return true;
}

// Reads everything but the pixels into `atlas` (empty), step by step.
bool read_atlas(CacheReader& in, const std::string& key, ImFontAtlas& atlas, std::vector<std::string>& lines)
{
    ImGuiRects rects{};
    std::vector<uint32_t> config_fonts;
    return read_key_and_lines(in, key, lines) && read_texture_layout(in, atlas, rects) &&
           read_configs(in, atlas, config_fonts) && read_fonts(in, atlas, config_fonts) &&
           read_custom_rects(in, atlas) && set_imgui_rects(atlas, rects) && !in.failed();
}

}  // namespace

bool load_font_atlas(void* data, size_t size, const std::string& key, ImFontAtlas& atlas,
                     std::vector<std::string>& lines)
{
    atlas.Clear();
    lines.clear();
    unsigned char* bytes = static_cast<unsigned char*>(data);
    if (size < header_size || std::memcmp(bytes, cache_magic, sizeof cache_magic) != 0)
        return false;
    CacheReader header(bytes + 8, 8);
    if (header.u64() != cache_checksum(bytes + header_size, size - header_size))
        return false;
    CacheReader in(bytes + header_size, size - header_size);
    if (!read_atlas(in, key, atlas, lines)) {
        atlas.Clear();
        lines.clear();
        return false;
    }
    const size_t pixels = static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight);
    if (in.remaining() != pixels) {
        atlas.Clear();
        lines.clear();
        return false;
    }
    // The pixels move to the start of the buffer, which the atlas then owns.
    std::memmove(bytes, bytes + (size - pixels), pixels);
    atlas.TexPixelsAlpha8 = bytes;
    atlas.TexReady = true;
    return true;
}
