// The game file's folders: the mods folder, extra folders by name and the
// folders kept per pack, read, written back, and the plan laid over each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modset/game_layout.h"
#include "modset/play_tree.h"
#include "storage/ini_file.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

IniFileHandle store_of(const std::string& text)
{
    return IniFileHandle(IniFile::from_text(text.data(), text.size()));
}

// One game file and the folders it describes: "NAME=PATH" per folder, a "*"
// after NAME for one kept per pack, "" for the mods folder's name.
struct LayoutCase {
    const char* label;
    const char* text;
    std::vector<std::string> folders;
    size_t problems;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c)
{
    return out << c.label;
}

std::vector<std::string> described(const GameLayout& layout)
{
    std::vector<std::string> folders;
    for (const GameFolder& folder : layout.folders)
        folders.push_back(folder.name + (folder.per_pack ? "*" : "") + "=" + folder.path);
    return folders;
}

class GameLayoutRead : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(GameLayoutRead, GivesTheFoldersAndLeavesOutWhatCannotBeOne)
{
    const IniFileHandle store = store_of(GetParam().text);
    ASSERT_NE(store, nullptr);
    const GameLayout layout = game_layout_from_store(*store);
    EXPECT_EQ(described(layout), GetParam().folders);
    EXPECT_EQ(layout.problems.size(), GetParam().problems) << ::testing::PrintToString(layout.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameLayoutRead,
    ::testing::Values(
        LayoutCase{"OlderFileHasTheWorkingFolderOnly", "[game]\nPath = /g/a.exe\nCWD = /g/\n", {"=/g/"}, 0},
        LayoutCase{"NoFolderAtAll", "[game]\nPath = /g/a.exe\n", {"="}, 0},
        LayoutCase{"ModsApartFromTheWorkingFolder",
                   "[game]\nCWD = /g/\n[folders]\nMods = /g/Data/\nRoot = /g/\nSettings = /d/My Games/G/\n"
                   "[per_pack]\nSettings = yes\n",
                   {"=/g/Data/", "Root=/g/", "Settings*=/d/My Games/G/"},
                   0},
        LayoutCase{"EmptyModsKeepsTheWorkingFolder", "[game]\nCWD = /g/\n[folders]\nMods = \"\"\n", {"=/g/"}, 0},
        LayoutCase{"NamesAndYesInAnyLetterCase",
                   "[game]\nCWD = /g/\n[FOLDERS]\nmods = /g/Data\nSaves = /s\n[Per_Pack]\nSAVES = YES\nMODS = Yes\n",
                   {"*=/g/Data", "Saves*=/s"},
                   0},
        LayoutCase{"NotYesIsNotPerPack", "[game]\nCWD = /g/\n[folders]\nSaves = /s\n[per_pack]\nSaves = no\n",
                   {"=/g/", "Saves=/s"},
                   0},
        LayoutCase{"RepeatedNameLetterCaseAsideCountsOnce",
                   "[game]\nCWD = /g/\n[folders]\nSaves = /s\nSAVES = /t\n", {"=/g/", "Saves=/s"}, 1},
        LayoutCase{"NameThatCannotBeAFolderIsLeftOut",
                   "[game]\nCWD = /g/\n[folders]\na/b = /x\n.. = /y\nCON = /z\nOk = /o\n", {"=/g/", "Ok=/o"}, 3},
        LayoutCase{"PerPackOfNoFolderSaysSo", "[game]\nCWD = /g/\n[per_pack]\nSaves = yes\n", {"=/g/"}, 1}));

TEST(GameLayoutFile, ExpandsTheHomeFolderAndSaysWhenItCannotBeRead)
{
    const std::string folder = make_temp_folder();
    const HomeFolderAt home(folder + "/home");
    write_text_file(folder + "/g.ini", "[game]\nCWD = \"~/g/\"\n[folders]\nSaves = \"~/saves\"\n");
    const GameLayout layout = read_game_layout_file(folder + "/g.ini");
    EXPECT_EQ(described(layout), (std::vector<std::string>{"=" + folder + "/home/g/", "Saves=" + folder + "/home/saves"}));

    const GameLayout missing = read_game_layout_file(folder + "/none.ini");
    ASSERT_EQ(missing.folders.size(), 1u);
    EXPECT_EQ(missing.folders[0].path, "");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_NE(missing.problems[0].find("cannot be read"), std::string::npos);
    fs::remove_all(fs::u8path(folder));
}

TEST(GameLayoutWrite, ReadsBackAsWrittenAndKeepsTheOtherKeys)
{
    const IniFileHandle store = store_of("[game]\nPath = /g/a.exe\nCWD = /g/\nSteamAppId = 7\n"
                                         "[folders]\nOld = /old\n[per_pack]\nOld = yes\n[other]\nKey = kept\n");
    GameLayout layout;
    layout.cwd = "/g/";
    layout.folders = {{"", "/g/Data/", false}, {"Root", "/g/", false}, {"Settings", "/d/S/", true}};
    ASSERT_TRUE(put_game_layout(*store, layout));
    EXPECT_EQ(described(game_layout_from_store(*store)), described(layout));
    EXPECT_STREQ(store->value("game", "SteamAppId"), "7");
    EXPECT_STREQ(store->value("other", "Key"), "kept");
    EXPECT_EQ(store->value("folders", "Old"), nullptr);
    EXPECT_EQ(store->value("per_pack", "Old"), nullptr);
}

TEST(GameLayoutWrite, OneFolderAtTheWorkingFolderWritesNoSection)
{
    const IniFileHandle store = store_of("[game]\nCWD = /g/\n[folders]\nSaves = /s\n");
    GameLayout layout;
    layout.cwd = "/g/";
    layout.folders = {{"", "/g/", false}};
    ASSERT_TRUE(put_game_layout(*store, layout));
    char* text = store->to_text();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "[game]\nCWD = \"/g/\"\n");
    std::free(text);
}

TEST(GameLayoutTopNames, ReachAnExtraFolderOnlyByItsOwnName)
{
    GameLayout layout;
    layout.folders = {{"", "/g/Data", false}, {"Root", "/g", false}, {"Settings", "/s", false}};
    EXPECT_EQ(extra_top_names(layout), (std::vector<std::string>{"@Root", "@Settings"}));
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"@Root", 1}, {"@root", 1}, {"@SETTINGS", 2}, {"@Other", 0}, {"Root", 0}, {"@", 0}, {"textures", 0}};
    for (const auto& [top, index] : cases)
        EXPECT_EQ(folder_for_top_name(layout, top), index) << top;
}

namespace {

// Mods with files for the mods folder and "@NAME" folders for others.
class PlanForFolder : public ::testing::Test {
protected:
    void SetUp() override { root = make_temp_folder(); }
    void TearDown() override { fs::remove_all(fs::u8path(root)); }

    void file(const std::string& relative)
    {
        const fs::path path = fs::u8path(root + "/" + relative);
        fs::create_directories(path.parent_path());
        write_text_file(path.u8string(), relative);
    }
    PlanEntry entry(const std::string& name, SetEntryKind kind = SetEntryKind::folder) const
    {
        PlanEntry step;
        step.name = name;
        step.kind = kind;
        step.path = root + "/" + name;
        return step;
    }

    std::string root;
};

std::vector<std::string> paths_of(const std::vector<PlanEntry>& plan, size_t skip)
{
    std::vector<std::string> paths;
    for (const PlanEntry& step : plan)
        paths.push_back(step.path.substr(skip));
    return paths;
}

}  // namespace

TEST_F(PlanForFolder, GivesEachFolderWhatTheModsHoldForIt)
{
    file("A/textures/a.dds");
    file("A/@Root/dinput8.dll");
    file("B/@root/skse.dll");
#ifndef _WIN32
    // Two spellings of one "@NAME" can stand side by side only where names
    // keep their letter case.
    file("B/@ROOT/other.dll");
#endif
    file("B/@Settings/game.ini");
    file("C.esp");
    file("D/@Other/x.txt");
    GameLayout layout;
    layout.folders = {{"", "/g/Data", false}, {"Root", "/g", false}, {"Settings", "/s", false}};
    const std::vector<PlanEntry> plan = {entry("A"), entry("B"), entry("C.esp", SetEntryKind::file), entry("D")};

    EXPECT_EQ(plan_for_folder(plan, layout, 0).size(), plan.size());
    const size_t skip = root.size() + 1;
    EXPECT_EQ(paths_of(plan_for_folder(plan, layout, 1), skip),
#ifndef _WIN32
              (std::vector<std::string>{"A/@Root", "B/@ROOT", "B/@root"}));
#else
              (std::vector<std::string>{"A/@Root", "B/@root"}));
#endif
    EXPECT_EQ(paths_of(plan_for_folder(plan, layout, 2), skip), (std::vector<std::string>{"B/@Settings"}));
    EXPECT_TRUE(plan_for_folder(plan, layout, 3).empty());

    // The mods folder's tree leaves every "@NAME" of an extra folder out, and
    // keeps any other "@..." folder.
    PlayTreeOptions options;
    options.full = true;
    options.fold_case = true;
    options.left_out_at_top = extra_top_names(layout);
    std::vector<std::string> seen;
    for (const PlayFile& played : build_play_tree(plan_for_folder(plan, layout, 0), options).files)
        seen.push_back(played.path);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"@Other/x.txt", "C.esp", "textures/a.dds"}));
}

TEST(IniKeyAt, CountsTheKeysOfEverySectionOfTheName)
{
    const IniFileHandle store = store_of("top = 0\n[a]\nx = 1\n[b]\ny = 2\n[A]\nz = 3\n");
    const char* value = nullptr;
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"a", {"x=1", "z=3"}}, {"b", {"y=2"}}, {"", {"top=0"}}, {nullptr, {"top=0", "x=1", "y=2", "z=3"}}, {"c", {}}};
    for (const auto& [section, keys] : cases) {
        std::vector<std::string> found;
        for (size_t n = 0; const char* key = store->key_at(section, n, &value); ++n)
            found.push_back(std::string(key) + "=" + value);
        EXPECT_EQ(found, keys) << (section == nullptr ? "(any)" : section);
    }
}
