// Fuzzes the font-loading path with arbitrary font files: the program's own
// check of the file, then FreeType through ImGui's atlas build, as start-up
// runs them (build_font_atlas), then a frame that draws text with the
// result. Besides the sanitizers' and ImGui's own checks:
// - a font is either kept or dropped with one error line, never anything else;
// - whatever is kept, the atlas is built and fits a texture.
// The input plays one of the program's three fonts, chosen by its size: the
// interface font alone, or the emoji or the Japanese font merged into the
// system's Noto Sans (when installed) with their sizes and ranges.
#include <imgui.h>
#include <imgui_freetype.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fonts/font_atlas.h"
#include "log/log.h"
#include "fuzz_check.h"

namespace {

const char* const interface_font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const ImWchar emoji_glyph_ranges[] = {0x1, 0x1FFFF, 0};
// The program's hinting: light for the text fonts, none for the emoji.
constexpr unsigned int hinted = ImGuiFreeTypeBuilderFlags_LightHinting;
constexpr unsigned int unhinted = ImGuiFreeTypeBuilderFlags_NoHinting;

// The file the input is written to, in a folder of its own.
const std::string& input_path()
{
    static const std::string path = [] {
        char folder[] = "/tmp/tallowick-font-fuzz.XXXXXX";
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        return std::string(folder) + "/font.ttf";
    }();
    return path;
}

bool write_input(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_CHECK(write_input(data, size));
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;

    const bool have_interface_font = access(interface_font, R_OK) == 0;
    const int role = have_interface_font ? static_cast<int>(size % 3) : 0;
    std::vector<FontFile> files;
    if (role == 0) {
        files.push_back({input_path(), 18.0f, false, nullptr, hinted});
    } else {
        files.push_back({interface_font, 18.0f, false, nullptr, hinted});
        if (role == 1)
            files.push_back({input_path(), 12.0f, true, emoji_glyph_ranges, unhinted});
        else
            files.push_back({input_path(), 18.0f, true, io.Fonts->GetGlyphRangesJapanese(), hinted});
    }
    reset_log();
    build_font_atlas(*io.Fonts, files);

    // The input dropped: one line naming it. Kept: no line.
    const int kept = io.Fonts->ConfigData.Size;
    FUZZ_CHECK(kept <= static_cast<int>(files.size()));
    FUZZ_CHECK(console_lines.size() == files.size() - static_cast<size_t>(kept));
    for (const std::string& line : console_lines)
        FUZZ_CHECK(line.find(input_path()) != std::string::npos);
    if (role != 0)
        FUZZ_CHECK(kept >= 1);  // the good interface font stays
    if (kept > 0) {
        FUZZ_CHECK(io.Fonts->IsBuilt());
        FUZZ_CHECK(io.Fonts->TexWidth > 0 && io.Fonts->TexWidth <= 4096);
        FUZZ_CHECK(io.Fonts->TexHeight > 0 && io.Fonts->TexHeight <= 32768);
    }

    // What the back end uploads, then a frame drawn with the fonts.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    FUZZ_CHECK(pixels != nullptr);
    ImGui::NewFrame();
    ImGui::Begin("Mods");
    ImGui::TextUnformatted("Sky\xC3\xA9 Mods \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\xA8 #1 \xC2\xA9");
    ImGui::Button("Play");
    ImGui::End();
    ImGui::Render();
    ImGui::DestroyContext();
    reset_log();
    return 0;
}
