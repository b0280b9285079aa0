#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>  // ImFileLoadToMemory

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/freetype_checks.h"
#include "app/views.h"
#include "common/format_text.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

namespace {

// ImGui keeps a pointer to a font's ranges for the font's lifetime, hence
// static. Reaches above 0xFFFF, which needs IMGUI_USE_WCHAR32.
const ImWchar emoji_glyph_ranges[] = {0x1, 0x1FFFF, 0};

// FreeType's hinting for every font: see the README's Fonts section.
constexpr unsigned int font_builder_flags = ImGuiFreeTypeBuilderFlags_LightHinting;

// A font file whose state cannot even be read counts as missing.
bool font_file_present(const std::string& path)
{
    try {
        return path_exists(path);
    } catch (const std::exception& e) {
        log_error(e.what());
        return false;
    }
}

uint32_t read_big_endian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// True when `data` holds a TrueType or OpenType font (or a collection, of
// which ImGui uses the first font) whose tables all lie inside the file.
// ImGui's font reader trusts its input: a file that is no font at all (a
// failed download, a renamed picture) or a truncated one would crash the
// atlas build.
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

// One font file of the interface and how it is added to the atlas.
struct FontFile {
    std::string path;
    float size;
    bool merged;
    const ImWchar* ranges;  // null: ImGui's default ranges
};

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
// the bytes); files that cannot be read are logged and taken out of `files`.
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
        ImFontConfig config;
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

void load_fonts(ImGuiIO& io)
{
    const std::string folder = data_directory();
    const std::string interface_font = folder + "fonts/NotoSans-Regular.ttf";
    const std::string emoji_font = folder + "fonts/NotoEmoji-Regular.ttf";
    const std::string japanese_font = folder + "fonts/NotoSansJP-Regular.ttf";

    // Without the interface font ImGui's built-in font is used, and there is
    // nothing to merge the others into.
    if (!font_file_present(interface_font))
        return;
    // Merge order decides: a character several fonts have comes from the
    // first one added.
    std::vector<FontFile> files = {{interface_font, 18.0f, false, nullptr}};
    if (font_file_present(emoji_font))
        files.push_back({emoji_font, 12.0f, true, emoji_glyph_ranges});
    if (font_file_present(japanese_font))
        files.push_back({japanese_font, 18.0f, true, io.Fonts->GetGlyphRangesJapanese()});

    io.Fonts->FontBuilderFlags = font_builder_flags;
    // A font that FreeType cannot open, or a glyph of which fails, is dropped
    // and the atlas built again from the others; each round drops one at
    // least, so this ends. (The back end uploads the final atlas as it is,
    // without building it again.)
    for (;;) {
        io.Fonts->Clear();
        if (!add_fonts(*io.Fonts, files))
            return;
        freetype_checks_begin_build();
        const bool built = io.Fonts->Build();
        std::vector<FontFile> kept;
        for (int i = 0; i < io.Fonts->ConfigData.Size; ++i) {
            const FontFile& file = files[static_cast<size_t>(i)];
            if (freetype_font_failed(io.Fonts->ConfigData[i].FontData))
                log_error(format_text("\"%s\" could not be read as a font; it was not loaded.", file.path.c_str()));
            else
                kept.push_back(file);
        }
        const bool dropped = kept.size() < files.size();
        files.swap(kept);
        if (!dropped && built)
            return;
        if (!dropped) {
            // The build failed without naming a font: keep none of them.
            log_error("The font files could not be read as fonts; using the built-in font.");
            io.Fonts->Clear();
            return;
        }
    }
}

void release_font_sources(ImGuiIO& io)
{
    io.Fonts->ClearInputData();
    io.Fonts->ClearTexData();
}

void apply_style(ImGuiStyle& style)
{
    style.WindowBorderSize = 0.0f;
    style.PopupBorderSize = 0.0f;
    style.ScrollbarSize = 5.0f;
    style.ScrollbarRounding = 0.0f;
}
