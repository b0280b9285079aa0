// Long lists in the console and the mod windows: only the rows in view are
// drawn, yet every frame must look and scroll exactly as if all were drawn.
// A frame with ImGui's log on submits every row (the log turns clipping off),
// so it is the reference a clipped frame is compared with.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include "app/imgui_compat.h"
#include "common/format_text.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "support/mod_rows.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// What a window shows and how far it scrolls: the corners (position, texture
// coordinates, colour) of every triangle it drew that reaches into its clip
// rectangle, in drawing order, then its content size and scroll range.
std::vector<float> appearance(ImGuiWindow* window)
{
    std::vector<float> result;
    const ImDrawList* list = window->DrawList;
    for (const ImDrawCmd& command : list->CmdBuffer) {
        const ImRect clip(command.ClipRect);
        for (unsigned i = 0; i + 2 < command.ElemCount; i += 3) {
            const ImDrawVert* corners[3];
            ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (unsigned k = 0; k < 3; ++k) {
                corners[k] = &list->VtxBuffer[command.VtxOffset +
                                              list->IdxBuffer[command.IdxOffset + i + k]];
                box.Add(corners[k]->pos);
            }
            if (box.Max.x <= clip.Min.x || box.Min.x >= clip.Max.x || box.Max.y <= clip.Min.y ||
                box.Min.y >= clip.Max.y)
                continue;
            for (const ImDrawVert* corner : corners)
                result.insert(result.end(), {corner->pos.x, corner->pos.y, corner->uv.x,
                                             corner->uv.y, static_cast<float>(corner->col)});
        }
    }
    result.insert(result.end(), {window->ContentSize.x, window->ContentSize.y,
                                 window->ScrollMax.x, window->ScrollMax.y, window->Scroll.x,
                                 window->Scroll.y});
    return result;
}

class LongLists : public UiHarness {
protected:
    // Two frames each way (content sizes reach ImGui one frame late), then
    // the windows' appearance drawn with every row and drawn clipped.
    void expect_clipped_frames_look_the_same(const std::vector<std::string>& windows)
    {
        move_mouse_away();
        log_texts = true;
        frame();
        frame();
        std::vector<std::vector<float>> reference;
        for (const std::string& name : windows)
            reference.push_back(appearance(window(name)));
        log_texts = false;
        frame();
        frame();
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(appearance(window(windows[i])), reference[i]) << windows[i];
    }

    // Beyond the end scrolls to the end.
    void scroll(const std::string& name, float y)
    {
        ImGui::SetScrollY(window(name), y);
    }
};

TEST_F(LongLists, ConsoleLooksAndScrollsAsWithEveryLineDrawn)
{
    for (int i = 0; i < 3000; ++i) {
        if (i == 1200)
            log_info("a message\nof two lines");
        if (i == 2500)
            log_info("two\nline breaks\nhere");
        const char* tail = i == 700 ? " and the widest of the ordinary lines" : "";
        log_info(format_text("line %d%s", i, tail));
    }
    for (const float y : {0.0f, 1.0f, 9000.0f, 26413.5f, 55111.0f, 1.0e7f}) {
        SCOPED_TRACE(y);
        scroll("Console", y);
        expect_clipped_frames_look_the_same({"Console"});
    }
}

TEST_F(LongLists, AfterScrollingToTheBottomTheLastLineIsInView)
{
    for (int i = 0; i < 500; ++i)
        log_info(format_text("line %d", i));
    log_texts = false;
    frame();
    scroll("Console", 1.0e7f);
    frame();
    frame();
    ImGuiWindow* console = window("Console");
    EXPECT_EQ(console->Scroll.y, console->ScrollMax.y);
    // The content holds every line: 500 lines of the built-in font's height.
    EXPECT_EQ(console->ContentSize.y, 500 * ImGui::GetTextLineHeightWithSpacing() -
                                          ImGui::GetStyle().ItemSpacing.y);
    expect_clipped_frames_look_the_same({"Console"});
}

// The game "G" with the pack "P" chosen; Global Mods lists 300 folders, the
// separator and 2,000 files, in a known order; both windows shown. The rows
// that set the window's content width are rare and far down the list: the one
// ".ini" file ("S" and "X" reach further right than "X" alone) and the widest
// name.
class LongModLists : public LongLists {
protected:
    void SetUp() override
    {
        LongLists::SetUp();
        const std::string global = data() + "mods/G/_global/";
        fs::create_directories(data() + "mods/G/P");
        write_text_file(data() + "mods/G/P/p.cfg", "x");
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
        rebuild_mod_lists();
        std::vector<ShownRow> rows;
        for (int i = 0; i < 300; ++i) {
            const std::string name = format_text("folder %03d", i);
            fs::create_directories(global + name);
            rows.push_back({RowKind::folder, name});
        }
        rows.push_back({RowKind::separator, std::string()});
        for (int i = 0; i < 2000; ++i) {
            std::string name = format_text("mod %04d.pak", i);
            if (i == 1500)
                name = "settings.ini";
            if (i == 1800)
                name = "a long name, much wider than the window, that the buttons overdraw.pak";
            if (i == 1000)
                name = "two\nlines.pak";  // a taller row (possible on Linux)
            write_text_file(global + name, "x");
            rows.push_back({RowKind::file, name});
        }
        show_rows(ModScope::global, rows);
        show_mod_windows = true;
        frame();
    }
};

TEST_F(LongModLists, WindowsLookAndScrollAsWithEveryRowDrawn)
{
    for (const float y : {0.0f, 5000.0f, 8413.0f, 27890.5f, 1.0e7f}) {
        SCOPED_TRACE(y);
        scroll("Global Mods", y);
        expect_clipped_frames_look_the_same({"Global Mods", "Pack Mods"});
    }
}

TEST_F(LongModLists, DeleteButtonOfAScrolledRowRemovesThatEntry)
{
    log_texts = false;
    scroll("Global Mods", 30000.0f);
    frame();
    frame();
    // A row well inside the view, near its bottom.
    const ImRect view = window("Global Mods")->InnerClipRect;
    size_t row = 0;
    const std::vector<ShownRow> global_mods = shown_rows(ModScope::global);
    for (size_t i = 0; i + 1 < global_mods.size(); ++i) {
        const UiItem* button = find("X##" + global_mods[i].name + "_global");
        if (global_mods[i].kind == RowKind::file && button != nullptr &&
            button->rect.Min.y > view.Min.y && button->rect.Max.y < view.Max.y - 60.0f)
            row = i;
    }
    ASSERT_GT(row, 1200u) << "a row far down the list is in view";
    const size_t rows = global_mods.size();
    const std::string name = global_mods[row].name;
    const std::string next = global_mods[row + 1].name;
    const ImVec2 place = find("X##" + name + "_global")->rect.Min;
    const float next_place = find("X##" + next + "_global")->rect.Min.y;

    // Press and release (see UiHarness::click_at), looking at the frame of
    // the release: the rows that follow come from the shortened list, each
    // still in its old place.
    const ImVec2 centre = find("X##" + name + "_global")->rect.GetCenter();
    compat_set_mouse(ImGui::GetIO(), centre, false);
    frame();
    compat_set_mouse(ImGui::GetIO(), centre, true);
    frame();
    compat_set_mouse(ImGui::GetIO(), centre, false);
    frame();
    ASSERT_NE(find("X##" + next + "_global"), nullptr);
    EXPECT_EQ(find("X##" + next + "_global")->rect.Min.y, next_place);
    frame();

    EXPECT_FALSE(fs::exists(data() + "mods/G/_global/" + name));
    EXPECT_TRUE(fs::exists(data() + "mods/G/_global/" + next));
    ASSERT_EQ(shown_rows(ModScope::global).size(), rows - 1);
    EXPECT_EQ(shown_rows(ModScope::global)[row].name, next);
    EXPECT_EQ(find("X##" + name + "_global"), nullptr);
    // The row that followed moved up into its place.
    ASSERT_NE(find("X##" + next + "_global"), nullptr);
    EXPECT_EQ(find("X##" + next + "_global")->rect.Min.y, place.y);
    expect_clipped_frames_look_the_same({"Global Mods"});
}

}  // namespace
