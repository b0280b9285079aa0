// Builds of the font atlas one after another in one process, as the tests
// run them and as a program that loads its fonts again would: each build
// gives ImGui's built-in font all its glyphs at their widths, whatever was
// built before. The checks between ImGui's FreeType builder and FreeType
// once kept what they noted (empty glyphs counted, faces opened) from one
// build to the next, and only the program's own builds started them afresh;
// ImGui's builds of its built-in font added to the count, until past the
// packer's room for empty glyphs the space was drawn zero pixels wide and
// the other empty glyphs were missing.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <ostream>
#include <string>

#include "fonts/interface_fonts.h"
#include "ui/font_context.h"

namespace {

// What the atlas holds before ImGui's built-in font is built again and again.
enum class Before { nothing, noto_sans_start };

std::ostream& operator<<(std::ostream& out, Before before)
{
    return out << (before == Before::nothing ? "nothing" : "noto_sans_start");
}

// The built-in font of one build: how many glyphs, and how wide it draws.
struct BuiltInFont {
    int glyphs = 0;
    float space = 0.0f;
    float label = 0.0f;
};

const char* const label = "Overwrite folder (the game's own writes)";

// Builds ImGui's built-in font in an atlas of its own, as ImGui does in a
// context whose program found no font files.
BuiltInFont build_built_in_font()
{
    ImFontAtlas atlas;
    ImFont* font = atlas.AddFontDefault();
    BuiltInFont built;
    if (!atlas.Build())
        return built;
    built.glyphs = font->Glyphs.Size;
    built.space = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, " ").x;
    built.label = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label).x;
    return built;
}

}  // namespace

class EmptyGlyphsCountedAcrossBuilds : public NotoFontsDataDir, public ::testing::WithParamInterface<Before> {};

TEST_P(EmptyGlyphsCountedAcrossBuilds, LeaveTheBuiltInFontWhole)
{
    if (GetParam() == Before::noto_sans_start) {
        install(system_font, "NotoSans-Regular.ttf");
        ImFontAtlas atlas;
        load_fonts(atlas);
        ASSERT_GT(atlas.Fonts.Size, 0);
        ASSERT_TRUE(atlas.IsBuilt());
    }
    // The built-in font has a few empty glyphs (the space, the no-break
    // space, the soft hyphen); this many builds hold far more of them
    // together than one build may have.
    const BuiltInFont first = build_built_in_font();
    ASSERT_GT(first.glyphs, 200);
    ASSERT_GT(first.space, 0.0f);
    for (int round = 1; round < 100; ++round) {
        const BuiltInFont built = build_built_in_font();
        ASSERT_EQ(built.glyphs, first.glyphs) << "build " << round + 1;
        ASSERT_EQ(built.space, first.space) << "build " << round + 1;
        ASSERT_EQ(built.label, first.label) << "build " << round + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(FontBuilds, EmptyGlyphsCountedAcrossBuilds,
                         ::testing::Values(Before::nothing, Before::noto_sans_start));
