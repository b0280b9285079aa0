// The font atlas kept in the cache folder: a start that loads it draws
// exactly what a start that builds the atlas draws (every vertex, index and
// command of a frame's draw lists, and the texture's pixels), with the real
// Noto fonts and with damaged or missing ones; a cache that no longer fits
// the font files, or is truncated or damaged, is rebuilt without harm.
#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/atlas_cache.h"
#include "app/views.h"
#include "app/style.h"
#include "fonts/interface_fonts.h"
#include "common/program_state.h"
#include "log/log.h"
#include "support/damaged_font.h"
#include "support/temp_data_dir.h"
#include "ui/font_context.h"

namespace fs = std::filesystem;

namespace {

const char* const noto_sans = system_font;
const char* const noto_cjk = system_cjk_font;

// What one start drew: the frame's draw lists as bytes, the atlas's pixels
// and layout, the log lines of the start, and whether the atlas came from the
// cache (a loaded atlas keeps no font file bytes).
struct StartRecord {
    std::string vertices;
    std::string indices;
    std::string commands;
    std::string pixels;
    std::vector<std::string> lines;
    bool from_cache = false;
};

template <typename T>
void append_bytes(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Offset of the first byte where `a` and `b` differ (for messages).
size_t first_difference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace

class CachedFontAtlas : public NotoFontsDataDir {
protected:
    std::string cache_file() const { return atlas_cache_file(); }

    // The program's start-up (fonts, style, the texture the renderer takes)
    // and two frames of the main window with Latin, accented, kana, kanji and
    // emoji text in the console; then the context is gone.
    StartRecord start()
    {
        reset_program_state();
        reset_log();
        StartRecord record;
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.Fonts->Flags |= ImFontAtlasFlags_NoBakedLines;
        load_fonts(io);
        apply_style(ImGui::GetStyle());
        record.lines = console_lines;
        ImFontAtlas& atlas = *io.Fonts;
        record.from_cache = atlas.ConfigData.Size > 0 && atlas.ConfigData[0].FontData == nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        record.pixels.assign(reinterpret_cast<const char*>(pixels), static_cast<size_t>(width) * height * 4);
        append_bytes(record.pixels, width);
        append_bytes(record.pixels, height);
        append_bytes(record.pixels, atlas.TexUvWhitePixel);
        log_info("Mods: Sky\xC3\xA9 \xC3\x85ngstr\xC3\xB6m \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 "
                 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 \xE2\x9C\x93 0123456789 \t tab");
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            draw_main_window();
            ImGui::Render();
        }
        const ImDrawData* draw = ImGui::GetDrawData();
        for (int l = 0; l < draw->CmdListsCount; ++l) {
            const ImDrawList* list = draw->CmdLists[l];
            for (const ImDrawVert& vertex : list->VtxBuffer) {
                append_bytes(record.vertices, vertex.pos);
                append_bytes(record.vertices, vertex.uv);
                append_bytes(record.vertices, vertex.col);
            }
            record.indices.append(reinterpret_cast<const char*>(list->IdxBuffer.Data),
                                  list->IdxBuffer.size_in_bytes());
            for (const ImDrawCmd& command : list->CmdBuffer) {
                append_bytes(record.commands, command.ClipRect);
                append_bytes(record.commands, command.ElemCount);
                append_bytes(record.commands, command.IdxOffset);
                append_bytes(record.commands, command.VtxOffset);
            }
        }
        release_font_sources(io);
        ImGui::DestroyContext();
        return record;
    }

    // Starts with the cache removed: a fresh build.
    StartRecord fresh_start()
    {
        remove_atlas_cache();
        StartRecord record = start();
        EXPECT_FALSE(record.from_cache);
        return record;
    }

    static void expect_same_drawing(const StartRecord& built, const StartRecord& other)
    {
        EXPECT_FALSE(built.vertices.empty());
        EXPECT_EQ(built.vertices.size(), other.vertices.size());
        EXPECT_TRUE(built.vertices == other.vertices)
            << "vertices differ from byte " << first_difference(built.vertices, other.vertices);
        EXPECT_TRUE(built.indices == other.indices);
        EXPECT_TRUE(built.commands == other.commands);
        EXPECT_TRUE(built.pixels == other.pixels)
            << "pixels differ from byte " << first_difference(built.pixels, other.pixels);
        EXPECT_EQ(built.lines, other.lines);
    }
};

// --- The same drawing from the cache, for each set of font files ---------

struct FontSet {
    const char* name;
    bool emoji_broken;   // a font that FreeType cannot use, dropped
    bool japanese;       // the CJK collection as the Japanese font
    bool garbage_emoji;  // bytes that are no font at all
};

class CachedFontAtlasOfFontSet : public CachedFontAtlas, public ::testing::WithParamInterface<FontSet> {};

TEST_P(CachedFontAtlasOfFontSet, DrawsExactlyWhatAFreshBuildDraws)
{
    const FontSet& set = GetParam();
    install(noto_sans, "NotoSans-Regular.ttf");
    if (set.japanese)
        install(noto_cjk, "NotoSansJP-Regular.ttf");
    if (set.emoji_broken) {
        const FontDamage damage{"EveryGlyphBroken", "loca", 0};
        write_text_file(fonts() + "NotoEmoji-Regular.ttf", damage_font(read_text_file(noto_sans), damage));
    }
    if (set.garbage_emoji)
        write_text_file(fonts() + "NotoEmoji-Regular.ttf", std::string(5000, '\x5A'));

    const StartRecord built = start();
    ASSERT_FALSE(built.from_cache);
    ASSERT_TRUE(fs::exists(cache_file())) << "the first start keeps its atlas";
    const StartRecord cached = start();
    EXPECT_TRUE(cached.from_cache);
    expect_same_drawing(built, cached);
    if (set.emoji_broken || set.garbage_emoji) {
        EXPECT_EQ(cached.lines.size(), 1u) << "the dropped font is named again";
    }
    // A third start still uses the same cache.
    EXPECT_TRUE(start().from_cache);
}

INSTANTIATE_TEST_SUITE_P(NotoFonts, CachedFontAtlasOfFontSet,
                         ::testing::Values(FontSet{"LatinOnly", false, false, false},
                                           FontSet{"LatinAndJapanese", false, true, false},
                                           FontSet{"BrokenEmojiDropped", true, true, false},
                                           FontSet{"GarbageEmojiDropped", false, true, true}),
                         [](const ::testing::TestParamInfo<FontSet>& info) { return std::string(info.param.name); });

// Each start draws the built-in font alike, also after a start with all the
// fonts: what the font checks counted in an earlier build must not reach the
// built-in font's own build.
TEST_F(CachedFontAtlas, NoInterfaceFontLeavesNoCacheAndUsesTheBuiltInFont)
{
    install(noto_sans, "NotoSans-Regular.ttf");
    install(noto_cjk, "NotoSansJP-Regular.ttf");
    start();
    fs::remove(data() + "fonts/NotoSans-Regular.ttf");
    fs::remove(cache_file());
    std::vector<StartRecord> records;
    for (int i = 0; i < 2; ++i) {
        records.push_back(start());
        EXPECT_FALSE(records.back().from_cache);
        EXPECT_FALSE(fs::exists(cache_file()));
    }
    expect_same_drawing(records[0], records[1]);
}

// --- A cache that no longer fits the font files is rebuilt --------------

enum class FontChange { touched, same_size_and_time, removed_font, added_font };

struct StaleCase {
    const char* name;
    FontChange change;
};

class StaleCachedFontAtlas : public CachedFontAtlas, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleCachedFontAtlas, IsRebuiltAndDrawsLikeAFreshBuild)
{
    install(noto_sans, "NotoSans-Regular.ttf");
    install(noto_cjk, "NotoSansJP-Regular.ttf");
    ASSERT_FALSE(start().from_cache);
    ASSERT_TRUE(start().from_cache);

    const std::string interface_font = fonts() + "NotoSans-Regular.ttf";
    switch (GetParam().change) {
    case FontChange::touched:
        fs::last_write_time(interface_font, fs::last_write_time(interface_font) + std::chrono::seconds(5));
        break;
    case FontChange::same_size_and_time: {
        // One byte of the last block changed, the size and the time kept:
        // only the bytes tell.
        const auto time = fs::last_write_time(interface_font);
        std::string bytes = read_text_file(interface_font);
        bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x01);
        write_text_file(interface_font, bytes);
        fs::last_write_time(interface_font, time);
        break;
    }
    case FontChange::removed_font:
        fs::remove(fonts() + "NotoSansJP-Regular.ttf");
        break;
    case FontChange::added_font:
        install(noto_sans, "NotoEmoji-Regular.ttf");
        break;
    }
    const StartRecord rebuilt = start();
    EXPECT_FALSE(rebuilt.from_cache);
    const StartRecord cached = start();
    EXPECT_TRUE(cached.from_cache) << "the rebuilt atlas was kept";
    expect_same_drawing(fresh_start(), cached);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, StaleCachedFontAtlas,
                         ::testing::Values(StaleCase{"Touched", FontChange::touched},
                                           StaleCase{"BytesChangedSameSizeAndTime", FontChange::same_size_and_time},
                                           StaleCase{"FontRemoved", FontChange::removed_font},
                                           StaleCase{"FontAdded", FontChange::added_font}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// --- A truncated or damaged cache file is rebuilt without harm ----------

struct CacheDamage {
    const char* name;
    std::string (*apply)(std::string bytes);
};

class DamagedCacheFile : public CachedFontAtlas, public ::testing::WithParamInterface<CacheDamage> {};

TEST_P(DamagedCacheFile, IsRebuiltAndDrawsLikeAFreshBuild)
{
    install(noto_sans, "NotoSans-Regular.ttf");
    install(noto_cjk, "NotoSansJP-Regular.ttf");
    const StartRecord built = start();
    ASSERT_TRUE(fs::exists(cache_file()));
    write_text_file(cache_file(), GetParam().apply(read_text_file(cache_file())));

    const StartRecord rebuilt = start();
    EXPECT_FALSE(rebuilt.from_cache);
    EXPECT_TRUE(rebuilt.lines.empty()) << "a bad cache is no error of the user's";
    expect_same_drawing(built, rebuilt);
    EXPECT_TRUE(start().from_cache) << "the cache was written again";
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedCacheFile,
    ::testing::Values(
        CacheDamage{"Empty", [](std::string) { return std::string(); }},
        CacheDamage{"HeaderOnly", [](std::string b) { return b.substr(0, 16); }},
        CacheDamage{"TruncatedInTheTables", [](std::string b) { return b.substr(0, 2000); }},
        CacheDamage{"TruncatedInThePixels", [](std::string b) { return b.substr(0, b.size() - 1000); }},
        CacheDamage{"OneByteTooMany", [](std::string b) { return b + "x"; }},
        CacheDamage{"Garbage", [](std::string b) { return std::string(b.size(), '\xA5'); }},
        CacheDamage{"PixelFlipped", [](std::string b) { b[b.size() - 5] ^= 0x10; return b; }},
        CacheDamage{"KeyFlipped", [](std::string b) { b[30] ^= 0x01; return b; }},
        CacheDamage{"CheckSumFlipped", [](std::string b) { b[9] ^= 0x01; return b; }}),
    [](const ::testing::TestParamInfo<CacheDamage>& info) { return std::string(info.param.name); });
