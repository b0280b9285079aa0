#include <imgui.h>
#include <imgui_internal.h>  // ImFileLoadToMemory

#include <exception>
#include <string>

#include "app/views.h"
#include "log/log.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"

namespace {

// ImGui keeps a pointer to a font's ranges for the font's lifetime, hence
// static. Reaches above 0xFFFF, which needs IMGUI_USE_WCHAR32.
const ImWchar emoji_glyph_ranges[] = {0x1, 0x1FFFF, 0};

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

// Adds the font file at `path`; null when it cannot be read. Loading the
// bytes here rather than through AddFontFromFileTTF avoids ImGui's assertion
// on an unreadable file; the atlas takes ownership of the bytes.
ImFont* add_font(ImGuiIO& io, const std::string& path, float size, const ImFontConfig* config,
                 const ImWchar* ranges)
{
    size_t size_in_bytes = 0;
    void* data = ImFileLoadToMemory(path.c_str(), "rb", &size_in_bytes, 0);
    if (data == nullptr)
        return nullptr;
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
