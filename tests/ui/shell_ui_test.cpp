// The shell's interface: the main window, its title, the menu bar by
// selection state, the console panel, the drag strip and the fonts.
#include <gtest/gtest.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <string>
#include <vector>

#include "app/hit_test.h"
#include "app/views.h"
#include "fonts/interface_fonts.h"
#include "games/selection.h"
#include "log/log.h"
#include "ui/font_context.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

struct SelectionCase {
    const char* name;
    const char* game;
    const char* pack;
};

void choose(const SelectionCase& state)
{
    selection.game_name = state.game;
    selection.pack_name = state.pack;
    if (*state.pack != '\0')
        selection.packs = {"_global", state.pack};
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---- The main window and its title ----------------------------------------

struct TitleCase {
    SelectionCase state;
    const char* title;  // with "###main"
    const char* shown;  // what the title bar reads
};

class MainWindowTitle : public UiHarness, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(MainWindowTitle, ShowsTheSelectionAndKeepsOneWindow)
{
    ImGuiWindow* before = window("###main");
    ASSERT_NE(before, nullptr);
    choose(GetParam().state);
    frame();

    EXPECT_EQ(main_window_title(), GetParam().title);
    // Same ImGui window whatever the title says: position, size and scroll
    // state are not lost when a game or pack is loaded.
    EXPECT_EQ(window("###main"), before);
    const std::vector<std::string> drawn = texts("###main");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    BySelection, MainWindowTitle,
    ::testing::Values(
        TitleCase{{"NoGame", "", ""}, "Tallowick###main", "Tallowick"},
        TitleCase{{"Game", "Demo", ""}, "Tallowick | Demo###main", "Tallowick | Demo"},
        TitleCase{{"GameAndPack", "Demo", "Extra"}, "Tallowick | Demo, Extra###main",
                  "Tallowick | Demo, Extra"},
        // A New Pack window left open after its game was deleted.
        TitleCase{{"PackWithoutGame", "", "Extra"}, "Tallowick###main", "Tallowick"},
        // Names are data, never formats.
        TitleCase{{"PercentInNames", "50%s", "%d"}, "Tallowick | 50%s, %d###main",
                  "Tallowick | 50%s, %d"},
        // ImGui's title bar once cut the name at "##".
        TitleCase{{"HashesInTheGameName", "A##B###C", "P"}, "Tallowick | A##B###C, P###main",
                  "Tallowick | A##B###C, P"}),
    [](const auto& info) { return std::string(info.param.state.name); });

using MainWindow = UiHarness;

TEST_F(MainWindow, FillsTheProgramWindowWithFixedFlags)
{
    ImGuiWindow* main = window("###main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Pos.x, 0.0f);
    EXPECT_EQ(main->Pos.y, 0.0f);
    EXPECT_EQ(main->Size.x, 1280.0f);
    EXPECT_EQ(main->Size.y, 720.0f);
    EXPECT_EQ(main->Flags, 9382);
}

TEST_F(MainWindow, ClickOnItLeavesTheNewPackWindowInFront)
{
    selection.game_name = "Demo";
    show_new_pack = true;
    frame();
    ASSERT_TRUE(window_exists("New Pack For Demo"));
    // An empty spot of the main window, above the console.
    click_at(ImVec2(640.0f, 200.0f));

    const ImVector<ImGuiWindow*>& back_to_front = GImGui->Windows;
    const auto at = [&](ImGuiWindow* w) { return back_to_front.index_from_ptr(back_to_front.find(w)); };
    EXPECT_GT(at(window("New Pack For Demo")), at(window("###main")));
}

// ---- The menu bar ---------------------------------------------------------

struct MenuBarCase {
    SelectionCase state;
    std::vector<std::string> bar;         // the bar's entries, left to right
    std::vector<std::string> packs_menu;  // inside "Packs", when shown
};

class MenuBarBySelection : public UiHarness, public ::testing::WithParamInterface<MenuBarCase> {
protected:
    // Labelled items drawn directly in the window `name` (not in its popups).
    std::vector<std::string> labels_in(const std::string& name)
    {
        std::vector<std::string> result;
        ImGuiWindow* target = window(name);
        for (const std::string& label : labels()) {
            const UiItem* item = find(label);
            if (target != nullptr && item->window == target->Name)
                result.push_back(label);
        }
        return result;
    }
};

TEST_P(MenuBarBySelection, ShowsWhatTheSelectionAllows)
{
    choose(GetParam().state);
    frame();
    EXPECT_EQ(labels_in("###main"), GetParam().bar);

    if (GetParam().packs_menu.empty()) {
        EXPECT_EQ(find("Packs"), nullptr);
        return;
    }
    ASSERT_TRUE(open_menu("Packs"));
    const UiItem* new_pack = find("New Pack");
    ASSERT_NE(new_pack, nullptr);
    EXPECT_EQ(labels_in(new_pack->window), GetParam().packs_menu);
}

INSTANTIATE_TEST_SUITE_P(
    BySelection, MenuBarBySelection,
    ::testing::Values(
        MenuBarCase{{"NoGame", "", ""}, {"File"}, {}},
        // "Manage", the program's own menu, comes last, with a game.
        MenuBarCase{{"Game", "Demo", ""}, {"File", "Packs", "Manage"}, {"New Pack", "Load Pack"}},
        MenuBarCase{{"GameAndPack", "Demo", "Extra"},
                    {"File", "Packs", "Mods", "Play", "Manage"},
                    {"New Pack", "Load Pack", "Delete Extra"}}),
    [](const auto& info) { return std::string(info.param.state.name); });

using MenuBar = UiHarness;

TEST_F(MenuBar, NewPackOpensTheWindowAndAgainKeepsItOpen)
{
    selection.game_name = "Demo";
    frame();
    ASSERT_TRUE(open_menu("Packs"));
    ASSERT_TRUE(click("New Pack"));
    EXPECT_TRUE(show_new_pack);

    ASSERT_TRUE(open_menu("Packs"));
    ASSERT_TRUE(click("New Pack"));
    EXPECT_TRUE(show_new_pack);
}

TEST_F(MenuBar, ModsShowsAndHidesTheModWindows)
{
    selection.game_name = "Demo";
    selection.pack_name = "Extra";
    frame();
    ASSERT_TRUE(click("Mods"));
    EXPECT_TRUE(show_mod_windows);
    ASSERT_TRUE(click("Mods"));
    EXPECT_FALSE(show_mod_windows);
}

// ---- The console ----------------------------------------------------------

using Console = UiHarness;

TEST_F(Console, SitsAtTheBottomOfTheMainWindow)
{
    ImGuiWindow* console = window("Console");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(window_exists("Console"));
    EXPECT_EQ(console->ParentWindow, window("###main"));
    EXPECT_EQ(console->Pos.x, 5.0f);
    EXPECT_EQ(console->Pos.y, 510.0f);
    EXPECT_EQ(console->Size.x, 1270.0f);
    EXPECT_EQ(console->Size.y, 200.0f);
}

TEST_F(Console, ShowsEveryLineLiterallyOldestFirst)
{
    log_info("Pack 50%s loaded!");
    log_error("%d%%n");
    log_info("");
    log_info("two\nlines");
    frame();
    const std::vector<std::string> expected = {"[ INFO ] Pack 50%s loaded!", "[ ERROR ] %d%%n",
                                               "[ INFO ] ", "[ INFO ] two\\nlines"};
    EXPECT_EQ(texts("Console"), expected);
}

TEST_F(Console, LinesLoggedBeforeTheFirstFrameAreShown)
{
    // The fixture drew one frame already; a fresh start logs before any.
    reset_log();
    log_error("Failed to init hit test! no window");
    frame();
    EXPECT_TRUE(contains(texts("Console"), "[ ERROR ] Failed to init hit test! no window"));
}

// Error and warning lines were drawn in the colour of every other line.
class ConsoleLineColours : public UiHarness {
protected:
    // The colours of the glyphs the console drew in the last frame (its
    // border and scroll bar use the atlas's white pixel, glyphs never do).
    std::vector<ImU32> glyph_colours()
    {
        std::vector<ImU32> colours;
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        for (const ImDrawVert& vertex : window("Console")->DrawList->VtxBuffer) {
            if ((vertex.uv.x != white.x || vertex.uv.y != white.y) &&
                std::find(colours.begin(), colours.end(), vertex.col) == colours.end())
                colours.push_back(vertex.col);
        }
        return colours;
    }

    // The one colour of a console holding just this line.
    ImU32 colour_of_line(const std::string& level)
    {
        reset_log();
        log_line(level, "Something happened");
        frame();
        const std::vector<ImU32> colours = glyph_colours();
        EXPECT_EQ(colours.size(), 1u) << level;
        return colours.empty() ? 0 : colours[0];
    }
};

TEST_F(ConsoleLineColours, ErrorsAndWarningsStandOutInColoursOfTheirOwn)
{
    const ImU32 info = colour_of_line("INFO");
    const ImU32 error = colour_of_line("ERROR");
    const ImU32 warning = colour_of_line("WARNING");
    const auto channel = [](ImU32 colour, int shift) { return (colour >> shift) & 0xFFu; };

    EXPECT_EQ(info, ImGui::GetColorU32(ImGuiCol_Text));
    EXPECT_NE(error, info);
    EXPECT_NE(warning, info);
    EXPECT_NE(warning, error);
    // Red for errors, amber for warnings, both opaque.
    EXPECT_GT(channel(error, IM_COL32_R_SHIFT), channel(error, IM_COL32_G_SHIFT) + 64);
    EXPECT_GT(channel(error, IM_COL32_R_SHIFT), channel(error, IM_COL32_B_SHIFT) + 64);
    EXPECT_GT(channel(warning, IM_COL32_G_SHIFT), channel(warning, IM_COL32_B_SHIFT) + 64);
    EXPECT_EQ(channel(error, IM_COL32_A_SHIFT), 0xFFu);
    EXPECT_EQ(channel(warning, IM_COL32_A_SHIFT), 0xFFu);
    // The text is as logged.
    EXPECT_EQ(texts("Console"), std::vector<std::string>{"[ WARNING ] Something happened"});
}

// ---- The drag strip ---------------------------------------------------------

struct HitCase {
    int y;
    SDL_HitTestResult expected;
};

class DragStrip : public ::testing::TestWithParam<HitCase> {};

TEST_P(DragStrip, CoversRowsUpTo20)
{
    const SDL_Point point{GetParam().y == 0 ? 640 : 3, GetParam().y};
    EXPECT_EQ(hit_test(nullptr, &point, nullptr), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DragStrip,
                         ::testing::Values(HitCase{-4, SDL_HITTEST_DRAGGABLE},
                                           HitCase{0, SDL_HITTEST_DRAGGABLE},
                                           HitCase{20, SDL_HITTEST_DRAGGABLE},
                                           HitCase{21, SDL_HITTEST_NORMAL},
                                           HitCase{719, SDL_HITTEST_NORMAL}),
                         [](const auto& info) {
                             return (info.param.y < 0 ? "Minus" : "Row") +
                                    std::to_string(info.param.y < 0 ? -info.param.y : info.param.y);
                         });

// ---- Fonts ------------------------------------------------------------------

namespace {
}

struct FontCase {
    const char* name;
    std::vector<std::string> present;  // files put in the data directory's fonts folder
    std::vector<float> sizes;          // the fonts added, in order
};

// load_fonts on its own context: which files are present decides what is
// added and in which order they merge. Any TrueType file serves for each.

class FontsFromTheDataDirectory : public FontContext, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontsFromTheDataDirectory, AddsInterfaceFontThenMergesEmojiThenJapanese)
{
    fs::create_directories(data() + "fonts");
    for (const std::string& file : GetParam().present)
        fs::copy_file(system_font, data() + "fonts/" + file);
    ImGuiIO& io = ImGui::GetIO();
    load_fonts(io);

    const ImVector<ImFontConfig>& added = io.Fonts->ConfigData;
    ASSERT_EQ(static_cast<size_t>(added.Size), GetParam().sizes.size());
    for (int i = 0; i < added.Size; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i].SizePixels, GetParam().sizes[static_cast<size_t>(i)]);
        EXPECT_EQ(added[i].MergeMode, i > 0);
        // FreeType's light hinting for text, none for the emoji.
        EXPECT_EQ(added[i].FontBuilderFlags,
                  added[i].SizePixels == 12.0f ? unsigned{ImGuiFreeTypeBuilderFlags_NoHinting}
                                               : unsigned{ImGuiFreeTypeBuilderFlags_LightHinting});
        if (i > 0) {
            EXPECT_EQ(added[i].OversampleH, 1);
            EXPECT_EQ(added[i].OversampleV, 1);
        }
    }
    if (added.Size == 3) {
        const ImWchar* emoji = added[1].GlyphRanges;
        EXPECT_EQ(emoji[0], 0x1u);
        EXPECT_EQ(emoji[1], 0x1FFFFu);
        EXPECT_EQ(emoji[2], 0u);
        EXPECT_EQ(added[2].GlyphRanges, io.Fonts->GetGlyphRangesJapanese());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByFilesPresent, FontsFromTheDataDirectory,
    ::testing::Values(
        FontCase{"None", {}, {}},
        FontCase{"MergedOnesWithoutInterfaceFont",
                 {"NotoEmoji-Regular.ttf", "NotoSansJP-Regular.ttf"}, {}},
        FontCase{"InterfaceOnly", {"NotoSans-Regular.ttf"}, {18.0f}},
        FontCase{"InterfaceAndJapanese", {"NotoSans-Regular.ttf", "NotoSansJP-Regular.ttf"},
                 {18.0f, 18.0f}},
        FontCase{"All",
                 {"NotoSans-Regular.ttf", "NotoEmoji-Regular.ttf", "NotoSansJP-Regular.ttf"},
                 {18.0f, 12.0f, 18.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A FIFO where a font is expected blocked the program before its first
// frame; it is skipped with a line now. A link to a regular font file (as
// the system's packages install them) still loads.
struct OddFontCase {
    const char* name;
    bool interface_is_fifo;
    bool japanese_is_fifo;
    std::vector<float> sizes;
};

class OddFontFiles : public FontContext, public ::testing::WithParamInterface<OddFontCase> {};

TEST_P(OddFontFiles, AreSkippedWithALineAndLinksAreFollowed)
{
    fs::create_directories(data() + "fonts");
    const auto place = [&](const std::string& name, bool fifo) {
        if (fifo)
            ASSERT_EQ(mkfifo((data() + "fonts/" + name).c_str(), 0600), 0);
        else
            fs::create_symlink(system_font, data() + "fonts/" + name);
    };
    place("NotoSans-Regular.ttf", GetParam().interface_is_fifo);
    place("NotoSansJP-Regular.ttf", GetParam().japanese_is_fifo);
    console_lines.clear();

    load_fonts(ImGui::GetIO());

    const ImVector<ImFontConfig>& added = ImGui::GetIO().Fonts->ConfigData;
    ASSERT_EQ(static_cast<size_t>(added.Size), GetParam().sizes.size());
    const bool any_fifo = GetParam().interface_is_fifo || GetParam().japanese_is_fifo;
    ASSERT_EQ(console_lines.size(), any_fifo ? 1u : 0u);
    if (any_fifo) {
        EXPECT_NE(console_lines[0].find("is not a regular file"), std::string::npos) << console_lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Fifos, OddFontFiles,
                         ::testing::Values(OddFontCase{"InterfaceFont", true, false, {}},
                                           OddFontCase{"JapaneseFont", false, true, {18.0f}},
                                           OddFontCase{"NoneBothLinks", false, false, {18.0f, 18.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// After the renderer has the atlas as a texture (after the first frame) the
// program frees the font files' bytes and the atlas pixels; text must still
// be laid out with the same glyphs, and nothing may build the atlas again.
using FontSources = FontsFromTheDataDirectory;

TEST_F(FontSources, AreFreedAndTextStillUsesTheFont)
{
    fs::create_directories(data() + "fonts");
    fs::copy_file(system_font, data() + "fonts/NotoSans-Regular.ttf");
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    load_fonts(io);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // what the back end uploads
    ImGui::NewFrame();
    const ImVec2 size = ImGui::CalcTextSize("Tallowick | Demo, Extra");
    ImGui::Render();

    release_font_sources(io);
    EXPECT_EQ(io.Fonts->ConfigData.Size, 0);
    EXPECT_EQ(io.Fonts->TexPixelsAlpha8, nullptr);
    EXPECT_EQ(io.Fonts->TexPixelsRGBA32, nullptr);

    for (int i = 0; i < 3; ++i) {
        ImGui::NewFrame();
        draw_main_window();
        EXPECT_EQ(ImGui::GetFontSize(), 18.0f);
        EXPECT_EQ(ImGui::CalcTextSize("Tallowick | Demo, Extra").x, size.x);
        ImGui::Render();
    }
    EXPECT_TRUE(io.Fonts->IsBuilt());
    EXPECT_EQ(io.Fonts->TexPixelsAlpha8, nullptr) << "the atlas was built again";
    EXPECT_EQ(io.Fonts->TexPixelsRGBA32, nullptr) << "the atlas was built again";
}

// A file under a font's name that is no font, or only part of one, is
// skipped with an error line, as if it were missing; the atlas still builds.
using FilesThatAreNoWholeFonts = FontsFromTheDataDirectory;

TEST_F(FilesThatAreNoWholeFonts, AreSkippedWithAnErrorLine)
{
    const std::string text = "Not a font: a text file under a font's name.";
    const std::string truncated = read_text_file(system_font).substr(0, 20000);
    struct Case {
        const char* impostor;
        const std::string& content;
        int fonts_added;
    };
    for (const Case& c : {Case{"NotoSans-Regular.ttf", text, 0}, Case{"NotoSans-Regular.ttf", truncated, 0},
                          Case{"NotoSansJP-Regular.ttf", text, 1}, Case{"NotoSansJP-Regular.ttf", truncated, 1}}) {
        SCOPED_TRACE(std::string(c.impostor) + (c.content.size() == text.size() ? ", text" : ", truncated"));
        ImGui::DestroyContext();
        ImGui::CreateContext();
        reset_log();
        fs::remove_all(data() + "fonts");
        fs::create_directories(data() + "fonts");
        fs::copy_file(system_font, data() + "fonts/NotoSans-Regular.ttf");
        write_text_file(data() + "fonts/" + c.impostor, c.content);

        ImGuiIO& io = ImGui::GetIO();
        load_fonts(io);

        EXPECT_EQ(io.Fonts->ConfigData.Size, c.fonts_added);
        ASSERT_EQ(console_lines.size(), 1u);
        EXPECT_NE(console_lines[0].find("is not a whole TrueType or OpenType font"), std::string::npos);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        EXPECT_NE(pixels, nullptr);
    }
}
