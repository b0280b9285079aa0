// The windows of the program's own fit what they hold: with many archives or
// files their lists scroll and their buttons stay inside the window and the
// main window, wherever the window was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/game_window.h"
#include "games/selection.h"
#include "install/install_drop.h"
#include "install/install_window.h"
#include "storage/paths.h"
#include "ui/font_context.h"
#include "ui/install_ui_fixture.h"

namespace {

// Which crowded window a case opens: Install Mod with picked archives, or the window that waits on
// opened files.
enum class Crowded { install_mod, opened_files };

struct FitCase {
    const char* label;
    Crowded window;
    size_t files;
    float place_y;  // where the window was put, from the main window's top (0: where it opens)
};

// Full names with their "###" ids, so window() finds the window by its id whatever its title
// shows.
const char* window_name(Crowded window)
{
    return window == Crowded::install_mod ? "Install Mod###install mod" : "Install Opened Files###opened files";
}

// Full labels, "##" parts included, because find() compares the whole label.
std::vector<std::string> buttons(Crowded window)
{
    if (window == Crowded::install_mod)
        return {"Install", "Browse...##install"};
    return {"Install##opened files", "Cancel##opened files"};
}

class WindowsFit : public InstallUi, public ::testing::WithParamInterface<FitCase> {
protected:
    // One long path per file under root()'s Downloads folder; for 4 files the names end in "
    // 0-1.2.zip" through " 3-1.2.zip".
    std::vector<std::string> archives() const
    {
        std::vector<std::string> paths;
        for (size_t i = 0; i < GetParam().files; ++i)
            paths.push_back(root() + "/Downloads/Some Rather Long Mod Name " + std::to_string(i) + "-1.2.zip");
        return paths;
    }

    // The first frame draws the window, so it exists before it is looked up and moved; the two
    // frames after the move let the recorded items come from a window drawn at its new place.
    void show_crowded()
    {
        if (GetParam().window == Crowded::install_mod) {
            open_install_window();
            install_window.picked = archives();
        } else {
            wait_with_opened_files(archives());
        }
        frame();
        // With place_y at 0 the window stays where it opened; otherwise its y is set as a screen
        // position, x unchanged, and ImGuiCond_Always overrides the position the window itself
        // asks for.
        if (GetParam().place_y > 0.0f) {
            ImGuiWindow* shown = window(window_name(GetParam().window));
            ASSERT_NE(shown, nullptr);
            ImGui::SetWindowPos(shown, ImVec2(shown->Pos.x, GetParam().place_y), ImGuiCond_Always);
        }
        frame();
        frame();
    }
};

}  // namespace

TEST_P(WindowsFit, keep_their_buttons_in_view)
{
    show_crowded();
    const ImGuiWindow* shown = window(window_name(GetParam().window));
    ASSERT_NE(shown, nullptr);
    // The window's outer rectangle from Pos and Size; 720 is the display height set by the
    // harness.
    const ImRect frame_rect(shown->Pos, ImVec2(shown->Pos.x + shown->Size.x, shown->Pos.y + shown->Size.y));
    EXPECT_LE(frame_rect.Max.y, 720.0f);
    EXPECT_GE(frame_rect.Min.y, 0.0f);
    for (const std::string& label : buttons(GetParam().window)) {
        const UiItem* button = find(label);
        ASSERT_NE(button, nullptr) << label;
        // Contains needs the button's whole rectangle inside the window, so a button cut by the
        // window's bottom edge fails.
        EXPECT_TRUE(frame_rect.Contains(button->rect)) << label << " at " << button->rect.Min.y << ".."
                                                       << button->rect.Max.y << ", window to " << frame_rect.Max.y;
    }
}

// Five cases: two counts for each window, plus one Install Mod window moved down to 450, where a
// tall window would run past 720.
INSTANTIATE_TEST_SUITE_P(
    ManyFiles, WindowsFit,
    ::testing::Values(FitCase{"InstallModFourArchives", Crowded::install_mod, 4, 0.0f},
                      FitCase{"InstallModFortyArchives", Crowded::install_mod, 40, 0.0f},
                      FitCase{"InstallModFourArchivesPlacedLow", Crowded::install_mod, 4, 450.0f},
                      FitCase{"OpenedFilesFour", Crowded::opened_files, 4, 0.0f},
                      FitCase{"OpenedFilesForty", Crowded::opened_files, 40, 0.0f}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// The Game window with the fonts users have, taller than the built-in one:
// its lines once ran under its Close and Finish buttons.
class GameWindowWithTheUsersFonts : public UiHarness {
protected:
    // Copies the installed fonts into the data directory before start-up loads them; when either
    // is missing nothing is copied and the test skips.
    void prepare_data() override
    {
        namespace fs = std::filesystem;
        if (!fs::exists(system_font) || !fs::exists(system_cjk_font))
            return;
        fs::create_directories(data() + "fonts");
        fs::copy_file(system_font, data() + "fonts/NotoSans-Regular.ttf");
        fs::copy_file(system_cjk_font, data() + "fonts/NotoSansJP-Regular.ttf");
    }
};

}  // namespace

TEST_F(GameWindowWithTheUsersFonts, keeps_every_line_above_its_buttons)
{
    // Same check as prepare_data, so the test skips rather than running with the built-in font.
    if (!std::filesystem::exists(system_font) || !std::filesystem::exists(system_cjk_font))
        GTEST_SKIP() << "no Noto Sans or Noto Sans CJK installed";
    // A game named Demo with a _global folder and its game file, selected, so Manage, then
    // Game..., opens its Game window.
    std::filesystem::create_directories(game_folder_path("Demo") + "/_global");
    write_text_file(game_file_path("Demo"), game_file_text(root() + "/demo", root()));
    selection = Selection{"Demo", root() + "/demo", root(), "", {"_global"}, ""};
    frame();
    ASSERT_TRUE(open_menu("Manage"));
    ASSERT_TRUE(click("Game..."));
    frame();
    frame();
    const ImGuiWindow* shown = window("Game Demo###game_file");
    ASSERT_NE(shown, nullptr);
    const UiItem* close = find("Close##game_file");
    const UiItem* finish = find("Finish##game_file");
    const UiItem* last = find("Copy##wrapper_line");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(last, nullptr);
    // The line after the last field is one text line, below it.
    const float last_text_bottom = last->rect.Max.y + ImGui::GetStyle().ItemSpacing.y + ImGui::GetTextLineHeight();
    // One spacing and one text line below the last field; with a field bottom of 500, spacing 4
    // and line height 20 for instance, Close must start at 524 or lower.
    EXPECT_LE(last_text_bottom, close->rect.Min.y);
    const ImRect inside(shown->Pos, ImVec2(shown->Pos.x + shown->Size.x, shown->Pos.y + shown->Size.y));
    EXPECT_TRUE(inside.Contains(close->rect));
    EXPECT_TRUE(inside.Contains(finish->rect));
    // The window's bottom must stay on the 720 pixel display.
    EXPECT_LE(inside.Max.y, 720.0f);
}
