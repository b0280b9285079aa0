// Fuzzes the reader of the font atlas cache with arbitrary cache files. The
// seed is a real cache: Noto Sans built by FreeType as the program builds it
// (a small size, to keep the input small), written to the folder named by
// TALLOWICK_FUZZ_SEED_FOLDER when that is set. Besides the sanitizers' and
// ImGui's own checks (the check sum is put right first):
// - a refused file leaves the atlas empty;
// - an accepted one draws a frame (every font, tabs, elided text, lines,
//   the mouse cursor) whose vertices all take their texture coordinates
//   inside the texture.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "storage/atlas_cache.h"
#include "fonts/saved_font_atlas.h"
#include "fonts/font_atlas.h"
#include "fuzz_check.h"

// The cache folder is never asked for here.
std::string platform_cache_folder()
{
    return {};
}

namespace {

const char* const seed_font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const std::string fuzz_key = "fuzz";

void prepare(ImFontAtlas& atlas)
{
    atlas.Flags |= ImFontAtlasFlags_NoBakedLines;
}

void write_seed()
{
    const char* folder = std::getenv("TALLOWICK_FUZZ_SEED_FOLDER");
    if (folder == nullptr)
        return;
    ImFontAtlas atlas;
    prepare(atlas);
    build_font_atlas(atlas, {{seed_font, 11.0f, false, nullptr, 0}});
    const std::string bytes = save_font_atlas(atlas, fuzz_key, {"[ ERROR ] a line said again"});
    FUZZ_CHECK(!bytes.empty());
    std::ofstream(std::string(folder) + "/noto-sans.cache", std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    write_seed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The check sum is put right, so that the fuzzer reaches past it into
    // the fields (a wrong one is refused before any is read).
    unsigned char* buffer = static_cast<unsigned char*>(IM_ALLOC(size > 0 ? size : 1));
    std::memcpy(buffer, data, size);
    if (size >= 16) {
        const uint64_t sum = cache_checksum(buffer + 16, size - 16);
        for (int i = 0; i < 8; ++i)
            buffer[8 + i] = static_cast<unsigned char>(sum >> (8 * i));
    }
    ImFontAtlas atlas;
    prepare(atlas);
    std::vector<std::string> lines;
    if (!load_font_atlas(buffer, size, fuzz_key, atlas, lines)) {
        IM_FREE(buffer);
        FUZZ_CHECK(atlas.Fonts.Size == 0 && atlas.TexPixelsAlpha8 == nullptr && lines.empty());
        return 0;
    }
    FUZZ_CHECK(atlas.IsBuilt());

    ImGui::CreateContext(&atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400.0f, 300.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.MouseDrawCursor = true;
    io.MousePos = ImVec2(20.0f, 20.0f);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    FUZZ_CHECK(pixels != nullptr && width == atlas.TexWidth && height == atlas.TexHeight);
    ImGui::NewFrame();
    ImGui::Begin("fuzz");
    for (ImFont* font : atlas.Fonts) {
        ImGui::PushFont(font);
        ImGui::TextUnformatted("Sky\xC3\xA9\tA\xE2\x80\xA6 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD ?");
        ImGui::Button("A long label that is cut short with an ellipsis", ImVec2(60.0f, 0.0f));
        ImGui::PopFont();
    }
    ImGui::Separator();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(0, 0), ImVec2(100, 37), IM_COL32_WHITE, 2.5f);
    ImGui::End();
    ImGui::Render();
    const ImDrawData* draw = ImGui::GetDrawData();
    for (int l = 0; l < draw->CmdListsCount; ++l)
        for (const ImDrawVert& vertex : draw->CmdLists[l]->VtxBuffer)
            FUZZ_CHECK(vertex.uv.x >= 0.0f && vertex.uv.x <= 1.0f && vertex.uv.y >= 0.0f && vertex.uv.y <= 1.0f);
    ImGui::DestroyContext();
    return 0;
}
