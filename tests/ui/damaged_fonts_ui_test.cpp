// Damaged font files: copies of the system's Noto Sans whose table directory
// is intact but one table's contents are wrong (damaged_font.h has the
// table of damages). Whichever font is damaged, the program starts, draws
// frames with Latin and Japanese text and ends cleanly: a font that cannot
// be read is dropped with one error line naming its file, and the others
// are kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/font_atlas.h"
#include "app/views.h"
#include "fonts/interface_fonts.h"
#include "log/log.h"
#include "support/damaged_font.h"
#include "ui/font_context.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {


// Which of the program's font files is the damaged one; the other is a good
// copy of the same font (any TrueType file serves for either).
enum class DamagedRole { interface_font, japanese_font };

const char* file_name(DamagedRole role)
{
    return role == DamagedRole::interface_font ? "NotoSans-Regular.ttf" : "NotoSansJP-Regular.ttf";
}

using DamageCase = std::tuple<FontDamage, DamagedRole>;

}  // namespace

void PrintTo(const FontDamage& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedFontFile : public UiHarness, public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override
    {
        if (!fs::exists(system_font))
            GTEST_SKIP() << "no Noto Sans installed";
        UiHarness::SetUp();
    }
    void TearDown() override
    {
        if (ImGui::GetCurrentContext() != nullptr)
            UiHarness::TearDown();
    }
    void prepare_data() override
    {
        const auto& [damage, role] = GetParam();
        const std::string good = read_text_file(system_font);
        fs::create_directories(data() + "fonts");
        const DamagedRole other = role == DamagedRole::interface_font ? DamagedRole::japanese_font
                                                                      : DamagedRole::interface_font;
        write_text_file(damaged_path(), damage_font(good, damage));
        write_text_file(data() + "fonts/" + file_name(other), good);
    }
    std::string damaged_path() const { return data() + "fonts/" + file_name(std::get<1>(GetParam())); }
};

TEST_P(DamagedFontFile, IsDroppedWithALineOrDrawnAndTheProgramRunsOn)
{
    const DamagedRole role = std::get<1>(GetParam());
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas.IsBuilt());

    // Either the damaged font was dropped, with one line that names it, or
    // FreeType read it: no line at all.
    const bool dropped = !console_lines.empty();
    if (dropped) {
        ASSERT_EQ(console_lines.size(), 1u);
        EXPECT_EQ(console_lines[0], "[ ERROR ] \"" + damaged_path() + "\" could not be read as a font; it was not loaded.");
    }
    // The good font is kept in any case; the Japanese one needs the
    // interface font to merge into.
    if (role == DamagedRole::japanese_font) {
        ASSERT_GE(atlas.ConfigData.Size, 1);
        EXPECT_EQ(atlas.ConfigData.Size, dropped ? 1 : 2);
        EXPECT_FALSE(atlas.ConfigData[0].MergeMode);
        EXPECT_EQ(ImGui::GetFontSize(), 18.0f);
    } else if (dropped) {
        EXPECT_EQ(atlas.ConfigData.Size, 1) << "the built-in font";
        EXPECT_EQ(ImGui::GetFontSize(), 13.0f);
    } else {
        EXPECT_EQ(atlas.ConfigData.Size, 2);
    }
    // A texture the renderer can take.
    EXPECT_LE(atlas.TexWidth, 4096);
    EXPECT_LE(atlas.TexHeight, 32768);

    // Frames with Latin, kana and kanji text, a menu opened and closed.
    log_info("Mods: Sky\xC3\xA9 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xE6\x97\xA5\xE6\x9C\xAC 0123456789");
    for (int i = 0; i < 3; ++i)
        frame();
    // (A kept font may have absurd advances from a damaged hmtx, which put
    // the menu off screen: the frames are what counts.)
    open_menu("File");
    move_mouse_away();
    click_at(ImVec2(640.0f, 300.0f));
    EXPECT_TRUE(window_exists("###main"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryDamage, DamagedFontFile,
    ::testing::Combine(::testing::ValuesIn(font_damages()),
                       ::testing::Values(DamagedRole::interface_font, DamagedRole::japanese_font)),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        return std::get<0>(info.param).name +
               (std::get<1>(info.param) == DamagedRole::interface_font ? "AsInterfaceFont" : "AsJapaneseFont");
    });

// A file that passes the program's own check (a font header with no tables)
// but that FreeType cannot open. Only that font is dropped, with its line;
// the fonts before and after it in the merge order are kept. Before, the
// whole atlas failed and every font was dropped.
struct RejectedFontCase {
    const char* name;
    const char* rejected;                 // the file holding the bare header
    std::vector<std::string> kept_files;  // the fonts left, in merge order
    float font_size;                      // the interface's font size
};

class FontFreeTypeRejects : public FontContext, public ::testing::WithParamInterface<RejectedFontCase> {};

TEST_P(FontFreeTypeRejects, IsDroppedAloneWithALineNamingIt)
{
    const RejectedFontCase& c = GetParam();
    fs::create_directories(data() + "fonts");
    for (const char* file : {"NotoSans-Regular.ttf", "NotoEmoji-Regular.ttf", "NotoSansJP-Regular.ttf"})
        fs::copy_file(system_font, data() + "fonts/" + file);
    const std::string rejected = data() + "fonts/" + c.rejected;
    write_text_file(rejected, std::string("\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12));

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.IniFilename = nullptr;
    load_fonts(io);

    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0], "[ ERROR ] \"" + rejected + "\" could not be read as a font; it was not loaded.");
    ASSERT_EQ(static_cast<size_t>(io.Fonts->ConfigData.Size), c.kept_files.size());
    // Each kept font with its own size and ranges.
    for (size_t i = 0; i < c.kept_files.size(); ++i) {
        const ImFontConfig& kept = io.Fonts->ConfigData[static_cast<int>(i)];
        const std::string& file = c.kept_files[i];
        EXPECT_EQ(kept.MergeMode, i > 0);
        EXPECT_EQ(kept.SizePixels, file == "NotoEmoji-Regular.ttf" ? 12.0f : 18.0f) << file;
        if (file == "NotoSansJP-Regular.ttf") {
            EXPECT_EQ(kept.GlyphRanges, io.Fonts->GetGlyphRangesJapanese());
        }
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ASSERT_NE(pixels, nullptr);
    ImGui::NewFrame();
    EXPECT_EQ(ImGui::GetFontSize(), c.font_size);
    ImGui::Render();
}

INSTANTIATE_TEST_SUITE_P(
    ByFile, FontFreeTypeRejects,
    ::testing::Values(
        RejectedFontCase{"Emoji", "NotoEmoji-Regular.ttf", {"NotoSans-Regular.ttf", "NotoSansJP-Regular.ttf"}, 18.0f},
        RejectedFontCase{"Japanese", "NotoSansJP-Regular.ttf", {"NotoSans-Regular.ttf", "NotoEmoji-Regular.ttf"}, 18.0f},
        // Nothing to merge the others into: ImGui's built-in font.
        RejectedFontCase{"Interface", "NotoSans-Regular.ttf", {}, 13.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// An interface font that FreeType reads but that has none of its characters
// (a damaged cmap), with nothing merged into it: ImGui's builder leaves such
// a font unset and the first frame would fail on it. It is dropped with its
// line, and the built-in font is used.
using FontWithoutCharacters = FontFreeTypeRejects;

TEST_F(FontWithoutCharacters, AsTheOnlyFontIsDroppedForTheBuiltInFont)
{
    fs::create_directories(data() + "fonts");
    const std::string path = data() + "fonts/NotoSans-Regular.ttf";
    for (const FontDamage& damage : font_damages()) {
        if (damage.name == "CmapMapsNothing")
            write_text_file(path, damage_font(read_text_file(system_font), damage));
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.IniFilename = nullptr;
    load_fonts(io);

    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0], "[ ERROR ] \"" + path + "\" could not be read as a font; it was not loaded.");
    EXPECT_EQ(io.Fonts->ConfigData.Size, 0);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // as the back end does
    ImGui::NewFrame();
    EXPECT_EQ(ImGui::GetFontSize(), 13.0f);
    ImGui::Render();
}

// ---- The real fonts together ----------------------------------------------

namespace {

// The machine's cache folder as this test program found it: the fixtures
// point XDG_CACHE_HOME at a folder of their own before each test.
std::string environment_at_start(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
const std::string cache_home_at_start = environment_at_start("XDG_CACHE_HOME");
const std::string home_at_start = environment_at_start("HOME");

// The emoji font as scripts/emoji-font.sh keeps it, when it has been fetched.
std::string fetched_emoji_font()
{
    const fs::path folder = !cache_home_at_start.empty() ? fs::path(cache_home_at_start) / "tallowick"
                          : !home_at_start.empty()       ? fs::path(home_at_start) / ".cache" / "tallowick"
                                                         : fs::path();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return std::string();
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path font = entry.path() / "NotoEmoji-Regular.ttf";
        if (entry.path().filename().string().rfind("noto-emoji-", 0) == 0 && fs::exists(font, error))
            return font.string();
    }
    return std::string();
}

const char* const cjk_collection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";


// The size of each glyph of `characters` in an atlas built from `files`
// (with a context of its own), as the atlas's first font draws it.
struct GlyphBox {
    float advance, width, height;
    bool operator==(const GlyphBox& other) const
    {
        return advance == other.advance && width == other.width && height == other.height;
    }
};

std::vector<GlyphBox> glyph_boxes(const std::vector<FontFile>& files, const std::vector<ImWchar>& characters)
{
    ImGuiContext* saved = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    build_font_atlas(atlas, files);
    std::vector<GlyphBox> boxes;
    for (ImWchar c : characters) {
        const ImFontGlyph* glyph = atlas.IsBuilt() ? atlas.Fonts[0]->FindGlyphNoFallback(c) : nullptr;
        boxes.push_back(glyph == nullptr ? GlyphBox{-1, -1, -1}
                                         : GlyphBox{glyph->AdvanceX, glyph->X1 - glyph->X0, glyph->Y1 - glyph->Y0});
    }
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(saved);
    return boxes;
}

}  // namespace

// With Noto Sans, the monochrome Noto Emoji and the Noto Sans CJK collection
// each character comes from its own font: Latin letters, digits and the
// Latin-1 signs, punctuation and currency from Noto Sans (first in the merge
// order, although the emoji font has digits, "©" and "®" too), emoji from the
// emoji font at 12 pixels,
// kanji and kana from the Japanese font at 18 pixels. A glyph is the one of
// a font when it has that font's size and advance on its own.
using RealFonts = FontFreeTypeRejects;

TEST_F(RealFonts, DrawEachCharacterFromItsOwnFont)
{
    const std::string emoji = fetched_emoji_font();
    if (emoji.empty() || !fs::exists(cjk_collection))
        GTEST_SKIP() << "needs the emoji font (scripts/emoji-font.sh) and fonts-noto-cjk";
    fs::create_directories(data() + "fonts");
    fs::copy_file(system_font, data() + "fonts/NotoSans-Regular.ttf");
    fs::copy_file(emoji, data() + "fonts/NotoEmoji-Regular.ttf");
    fs::copy_file(cjk_collection, data() + "fonts/NotoSansJP-Regular.ttf");
    ImGuiIO& io = ImGui::GetIO();
    load_fonts(io);
    ASSERT_TRUE(io.Fonts->IsBuilt());
    EXPECT_TRUE(console_lines.empty());
    ASSERT_EQ(io.Fonts->ConfigData.Size, 3);

    // The fonts on their own, each as load_fonts adds it.
    std::vector<FontFile> alone[3];
    for (int i = 0; i < 3; ++i) {
        const ImFontConfig& added = io.Fonts->ConfigData[i];
        alone[i].push_back({data() + "fonts/" + (i == 0 ? "NotoSans-Regular.ttf" : i == 1 ? "NotoEmoji-Regular.ttf"
                                                                                          : "NotoSansJP-Regular.ttf"),
                            added.SizePixels, false, added.GlyphRanges, added.FontBuilderFlags});
    }
    const std::vector<ImWchar> characters[3] = {
        {'A', 'g', '3', '#', 0xA9, 0xAE,   // Latin, digit, signs the emoji font also has
         0x2013, 0x201C, 0x20AC},          // a dash, a quote and the euro, which the Japanese font has too
        {0x2728, 0x1F3AE, 0x1F409,         // sparkles, video game, dragon
         0x203C, 0x2049},                  // "‼" and "⁉", amid the interface font's punctuation
        {0x65E5, 0x5263, 0x30C6, 0x3042},  // kanji and kana
    };
    for (int font = 0; font < 3; ++font) {
        SCOPED_TRACE(font);
        const std::vector<GlyphBox> own = glyph_boxes(alone[font], characters[font]);
        for (size_t i = 0; i < characters[font].size(); ++i) {
            const ImWchar c = characters[font][i];
            const ImFontGlyph* glyph = io.Fonts->Fonts[0]->FindGlyphNoFallback(c);
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << c;
            const GlyphBox drawn{glyph->AdvanceX, glyph->X1 - glyph->X0, glyph->Y1 - glyph->Y0};
            EXPECT_TRUE(drawn == own[i]) << "U+" << std::hex << c << " is not from its own font";
        }
    }
}
