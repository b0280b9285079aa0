// The mod windows as they follow the disk: entries that are off drawn dimmed,
// and the lists read again after a change made outside the program, by the
// system's own folder monitors, without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/frame_thread.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/disk_follow.h"
#include "mods/load_order.h"
#include "mods/mod_lists.h"
#include "ui/ui_harness.h"

namespace fs = std::filesystem;

namespace {

// The game "G" with the pack "P" chosen: the folder "textures" and the files
// "a.ini" and "b.txt" in its global set, "p.cfg" and "q.txt" in the pack.
class FollowedModWindows : public UiHarness {
protected:
    void SetUp() override
    {
        UiHarness::SetUp();
        fs::create_directories(data() + "mods/G/_global/textures");
        fs::create_directories(data() + "mods/G/P");
        for (const char* file : {"a.ini", "b.txt"})
            write_text_file(data() + "mods/G/_global/" + file, "x");
        for (const char* file : {"p.cfg", "q.txt"})
            write_text_file(data() + "mods/G/P/" + file, "x");
        write_text_file(data() + "mods/G/config.ini", game_file_text("/g/game", "/g/"));
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
        game_list = {"G"};
    }
    void TearDown() override
    {
        stop_following_disk();
        UiHarness::TearDown();
    }

    void show_mods()
    {
        rebuild_mod_lists();
        show_mod_windows = true;
        frame();
    }

    // The colour of the name on the row whose "X" is `delete_label`: its
    // glyphs left of the row's buttons (the atlas's white pixel draws
    // frames, never glyphs).
    std::vector<ImU32> name_colours(const std::string& window_name, const std::string& delete_label)
    {
        std::vector<ImU32> colours;
        const UiItem* x = find(delete_label);
        EXPECT_NE(x, nullptr) << delete_label;
        if (x == nullptr)
            return colours;
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        const float buttons = window(window_name)->Pos.x + 290.0f;
        for (const ImDrawVert& vertex : window(window_name)->DrawList->VtxBuffer) {
            const bool glyph = vertex.uv.x != white.x || vertex.uv.y != white.y;
            if (glyph && vertex.pos.x < buttons && vertex.pos.y >= x->rect.Min.y && vertex.pos.y <= x->rect.Max.y &&
                std::find(colours.begin(), colours.end(), vertex.col) == colours.end())
                colours.push_back(vertex.col);
        }
        return colours;
    }

    std::vector<std::string> delete_labels(const std::string& window_name)
    {
        std::vector<std::string> found;
        for (const std::string& label : labels()) {
            const UiItem* item = find(label);
            if (label.rfind("X##", 0) == 0 && item != nullptr && item->window == window_name)
                found.push_back(label);
        }
        return found;
    }

    // Runs what the watch posted and a frame, until `shown` holds (10 s at
    // most: the monitors report within a fraction of that).
    template <typename Shown>
    bool frames_until(Shown shown)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            run_posted_to_frame_thread();
            frame();
        }
        return true;
    }

    // Follows the disk from the next frame on, as the program does from its
    // start, and gives the watch's thread its start.
    void follow()
    {
        start_following_disk();
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};

struct DimCase {
    const char* name;
    const char* order_file;     // order/G/ + this
    const char* order_text;
    const char* window;
    const char* dimmed;         // the "X" of the row drawn dimmed, "" for none
    const char* plain;          // the "X" of a row drawn as ever
};

class DimmedModEntries : public FollowedModWindows, public ::testing::WithParamInterface<DimCase> {};

TEST_P(DimmedModEntries, AnEntryThatIsOffIsDrawnDimmedInItsPlace)
{
    const DimCase& c = GetParam();
    show_mods();
    const std::vector<std::string> order_before = delete_labels(c.window);
    fs::create_directories(data() + "order/G");
    write_text_file(data() + "order/G/" + c.order_file, c.order_text);
    show_mods();

    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 disabled = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    ASSERT_NE(text, disabled);
    EXPECT_EQ(name_colours(c.window, c.plain), std::vector<ImU32>{text});
    if (*c.dimmed != '\0') {
        EXPECT_EQ(name_colours(c.window, c.dimmed), std::vector<ImU32>{disabled});
    }
    EXPECT_EQ(delete_labels(c.window), order_before) << "the rows keep the order of the listing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DimmedModEntries,
    ::testing::Values(DimCase{"APackFileOff", "P.txt", "-q.txt\n+p.cfg\n", "Pack Mods", "X##q.txt_pack", "X##p.cfg_pack"},
                      DimCase{"AGlobalFolderOff", "_global.txt", "+b.txt\n-textures\n", "Global Mods",
                              "X##textures_global", "X##b.txt_global"},
                      DimCase{"MovedButOn", "_global.txt", "+b.txt\n+textures\n+a.ini\n", "Global Mods", "",
                              "X##textures_global"},
                      DimCase{"NoOrderFile", "none.txt", "", "Pack Mods", "", "X##q.txt_pack"}),
    [](const ::testing::TestParamInfo<DimCase>& info) { return info.param.name; });

TEST_F(FollowedModWindows, AModMadeOutsideShowsInTheOpenWindowsWithoutAClick)
{
    show_mods();
    open_load_order_window();
    follow();
    fs::create_directories(data() + "mods/G/P/New Mod");
    EXPECT_TRUE(frames_until([this] { return find("X##New Mod_pack") != nullptr; })) << "not in Pack Mods";
    EXPECT_TRUE(frames_until([this] { return find("##on New Mod") != nullptr; })) << "not in Load Order";
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(FollowedModWindows, AnEntrySwitchedOffElsewhereIsDimmedWithoutAClick)
{
    show_mods();
    fs::create_directories(data() + "order/G");
    follow();
    write_text_file(data() + "order/G/P.txt", "-q.txt\n+p.cfg\n");
    EXPECT_TRUE(frames_until([this] {
        return name_colours("Pack Mods", "X##q.txt_pack") ==
               std::vector<ImU32>{ImGui::GetColorU32(ImGuiCol_TextDisabled)};
    }));
}

TEST_F(FollowedModWindows, AModRemovedOutsideLeavesTheWindows)
{
    show_mods();
    follow();
    fs::remove(data() + "mods/G/_global/b.txt");
    EXPECT_TRUE(frames_until([this] { return find("X##b.txt_global") == nullptr; }));
    EXPECT_NE(find("X##a.ini_global"), nullptr);
}

TEST_F(FollowedModWindows, ThePackAndGameListsFollowToo)
{
    follow();
    fs::create_directories(data() + "mods/G/Night");
    fs::create_directories(data() + "mods/H");
    write_text_file(data() + "mods/H/config.ini", game_file_text("/h/game", "/h/"));
    EXPECT_TRUE(frames_until([] {
        return std::count(selection.packs.begin(), selection.packs.end(), "Night") == 1 &&
               std::count(game_list.begin(), game_list.end(), "H") == 1;
    }));
    ASSERT_TRUE(open_menu("Packs") && open_menu("Load Pack"));
    EXPECT_NE(find("Night"), nullptr);
}

TEST_F(FollowedModWindows, ANewlyLoadedPackIsFollowedInstead)
{
    fs::create_directories(data() + "mods/G/Q");
    selection.packs = {"_global", "P", "Q"};
    follow();
    selection.pack_name = "Q";
    show_mods();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write_text_file(data() + "mods/G/Q/night.txt", "x");
    EXPECT_TRUE(frames_until([this] { return find("X##night.txt_pack") != nullptr; }));
}

// Windows moves no folder above a watched one: Delete Game lets go of the
// game's folders first, and the games folder is followed again after it.
TEST_F(FollowedModWindows, DeleteGameMovesTheFollowedGameAwayAndTheGamesFolderIsFollowedStill)
{
    show_mods();
    follow();
    ASSERT_TRUE(open_menu("File"));
    ASSERT_TRUE(click("Delete G"));
    EXPECT_FALSE(fs::exists(data() + "mods/G"));
    EXPECT_TRUE(selection.game_name.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::create_directories(data() + "mods/H");
    EXPECT_TRUE(frames_until([] { return std::count(game_list.begin(), game_list.end(), "H") == 1; }));
}

}  // namespace
