#include <imgui.h>
#include <imgui_internal.h>  // ImFileLoadToMemory

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "app/views.h"
#include "common/format_text.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

namespace {

// ImGui keeps a pointer to a font's ranges for the font's lifetime, hence
// static. Reaches above 0xFFFF, which needs IMGUI_USE_WCHAR32.
const ImWchar emoji_glyph_ranges[] = {0x1, 0x1FFFF, 0};

// A font file whose state cannot even be read counts as missing. Only a
// regular file (or a link to one) is read: a FIFO would block the start.
bool font_file_present(const std::string& path)
{
    try {
        if (!path_exists(path))
            return false;
        if (is_regular_file(path))
            return true;
        log_error(format_text("\"%s\" is not a regular file; it was not loaded.", path.c_str()));
        return false;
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

// Adds the font file at `path`; null when it cannot be read or is no font
// (logged). Loading the bytes here rather than through AddFontFromFileTTF
// avoids ImGui's assertion on an unreadable file; the atlas takes ownership
// of the bytes.
ImFont* add_font(ImGuiIO& io, const std::string& path, float size, const ImFontConfig* config,
                 const ImWchar* ranges)
{
    size_t size_in_bytes = 0;
    void* data = ImFileLoadToMemory(path.c_str(), "rb", &size_in_bytes, 0);
    if (data == nullptr)
        return nullptr;
    if (!is_whole_font(data, size_in_bytes)) {
        IM_FREE(data);
        log_error(format_text("\"%s\" is not a whole TrueType or OpenType font; it was not loaded.", path.c_str()));
        return nullptr;
    }
    return io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(size_in_bytes), size, config,
                                          ranges);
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
    if (add_font(io, interface_font, 18.0f, nullptr, nullptr) == nullptr)
        return;

    ImFontConfig merged;
    merged.MergeMode = true;
    merged.OversampleH = 1;
    merged.OversampleV = 1;
    // Merge order decides: a character several fonts have comes from the
    // first one added.
    if (font_file_present(emoji_font))
        add_font(io, emoji_font, 12.0f, &merged, emoji_glyph_ranges);
    if (font_file_present(japanese_font))
        add_font(io, japanese_font, 18.0f, &merged, io.Fonts->GetGlyphRangesJapanese());

    // A file can start like a font and still not be one: better the built-in
    // font than an atlas that cannot be built. (The back end then uploads
    // this atlas as it is, without building it again.)
    if (!io.Fonts->Build()) {
        log_error("The font files could not be read as fonts; using the built-in font.");
        io.Fonts->Clear();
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
