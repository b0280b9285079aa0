// Mod names in the Latin, Greek and Cyrillic alphabets, and their
// punctuation and currency signs, are drawn with the
// interface font's own glyphs, never as the fallback "?": with Noto Sans
// alone, and with the Japanese font merged (which carries Greek and Cyrillic
// too, at other widths), from Noto Sans still.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fonts/interface_fonts.h"
#include "ui/font_context.h"

namespace {

struct ScriptCase {
    const char* label;
    std::vector<ImWchar> name;
};

// The advance of each character of `name` in the atlas load_fonts builds
// from the fonts folder as it is (in a context of its own); -1 for a
// character drawn as the fallback glyph.
std::vector<float> advances(const std::vector<ImWchar>& name)
{
    ImGuiContext* saved = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    load_fonts(io);
    std::vector<float> result;
    for (ImWchar c : name) {
        const ImFontGlyph* glyph = io.Fonts->IsBuilt() ? io.Fonts->Fonts[0]->FindGlyphNoFallback(c) : nullptr;
        result.push_back(glyph == nullptr ? -1.0f : glyph->AdvanceX);
    }
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(saved);
    return result;
}

class NameInAnotherAlphabet : public NotoFontsDataDir, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(NameInAnotherAlphabet, IsDrawnWithTheInterfaceFontsGlyphs)
{
    const std::vector<ImWchar>& name = GetParam().name;
    install(system_font, "NotoSans-Regular.ttf");
    const std::vector<float> alone = advances(name);
    for (size_t i = 0; i < name.size(); ++i)
        EXPECT_GT(alone[i], 0.0f) << "U+" << std::hex << name[i] << " is drawn as the fallback glyph";

    remove_atlas_cache();
    install(system_cjk_font, "NotoSansJP-Regular.ttf");
    EXPECT_EQ(advances(name), alone) << "not every character comes from Noto Sans";
}

INSTANTIATE_TEST_SUITE_P(
    InterfaceFont, NameInAnotherAlphabet,
    ::testing::Values(
        // "Улучшенные текстуры" (improved textures), "Ёж" and a Ukrainian "ї"
        ScriptCase{"Cyrillic", {0x423, 0x43B, 0x443, 0x447, 0x448, 0x435, 0x43D, 0x44B, 0x435, 0x401, 0x436, 0x457}},
        // "Ελληνικά" with a tonos
        ScriptCase{"Greek", {0x395, 0x3BB, 0x3BB, 0x3B7, 0x3BD, 0x3B9, 0x3BA, 0x3AC, 0x3A9}},
        // Polish and Czech: "Łódź", "Příšerně"
        ScriptCase{"LatinExtendedA", {0x141, 0xF3, 0x64, 0x17A, 0x50, 0x159, 0xED, 0x161, 0x65, 0x72, 0x148, 0x11B}},
        // Romanian "ș", "ț", and "ǅ"
        ScriptCase{"LatinExtendedB", {0x219, 0x21B, 0x1C5, 0x18F}},
        // Vietnamese "Tiếng Việt"
        ScriptCase{"LatinExtendedAdditional", {0x54, 0x69, 0x1EBF, 0x6E, 0x67, 0x56, 0x69, 0x1EC7, 0x74}},
        // "HD – “Better” Trees…", "5 €", and the quotes of the system's own
        // messages ("Failed to execute child process “dbus-launch”")
        ScriptCase{"PunctuationAndCurrency", {0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x2026, 0x2022, 0x20AC, 0x2030}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
