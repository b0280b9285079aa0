// How many of the game's own files each entry replaces, over real trees: the
// Load Order window's mark.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "modset/folder_winners.h"
#include "modset/game_layout.h"
#include "modset/mod_set.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// A folder entry holding `files` (relative paths; "/" at the end: an empty
// folder), or, with `file_entry`, a file entry named `name`.
struct EntrySpec {
    std::string name;
    std::vector<std::string> files;
    bool file_entry = false;
};

// One parameter set: the game's tree, the entries stacked over it, and the count expected for each
// entry.
struct ReplacedCase {
    const char* label;
    std::vector<std::string> game;   // the game folder's files, as EntrySpec's
    std::vector<EntrySpec> entries;  // lowest first
    // True: names that differ only in letter case are taken as the same path.
    bool fold_case;
    // One count per entry, in entry order, lowest first.
    std::vector<size_t> replaced;
};

// Lets GoogleTest print the case's label when it fails.
std::ostream& operator<<(std::ostream& out, const ReplacedCase& c)
{
    return out << c.label;
}

// Builds each path under folder: a trailing slash makes an empty directory, and otherwise parent
// folders are made and the file's text is its own relative path.
void make_files(const std::string& folder, const std::vector<std::string>& files)
{
    fs::create_directories(folder);
    for (const std::string& file : files) {
        const fs::path path = folder + "/" + file;
        if (file.back() == '/') {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        write_text_file(path.string(), file);
    }
}

// Gives each test a fresh temporary root; the error_code form of remove_all keeps a failed cleanup
// from throwing in TearDown.
class ReplacedTrees : public ::testing::Test {
protected:
    void SetUp() override { root_ = make_temp_folder(); }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Puts each entry in its own folder set0, set1 and so on, so entries never share a path. A
    // file entry becomes one file named after the entry, and a folder entry gets its files built
    // below it.
    std::vector<PlanEntry> make_plan(const std::vector<EntrySpec>& specs)
    {
        std::vector<PlanEntry> plan;
        for (size_t i = 0; i < specs.size(); ++i) {
            PlanEntry entry;
            entry.name = specs[i].name;
            const std::string set = root_ + "/set" + std::to_string(i);
            entry.path = set + "/" + specs[i].name;
            entry.kind = specs[i].file_entry ? SetEntryKind::file : SetEntryKind::folder;
            if (specs[i].file_entry) {
                fs::create_directories(set);
                write_text_file(entry.path, "file entry");
            } else {
                make_files(entry.path, specs[i].files);
            }
            plan.push_back(entry);
        }
        return plan;
    }

    std::string root_;
};

class GameFilesReplaced : public ReplacedTrees, public ::testing::WithParamInterface<ReplacedCase> {};

}  // namespace

TEST_P(GameFilesReplaced, CountsTheGamesFilesUnderEachEntry)
{
    const ReplacedCase& c = GetParam();
    make_files(root_ + "/game", c.game);
    const std::vector<PlanEntry> plan = make_plan(c.entries);

    // Counts only the game folder, with no layout; each entry counts the game files its own tree
    // covers.
    EXPECT_EQ(count_game_files_replaced(plan, root_ + "/game", c.fold_case), c.replaced);
}

// The game tree every case uses: five files and Saves, an empty folder with no file for a mod to
// replace.
const std::vector<std::string> game_files = {"game.exe", "Data/a.dds", "Data/b.dds", "Data/Sub/c.dds",
                                             "settings.ini", "Saves/"};

INSTANTIATE_TEST_SUITE_P(
    Cases, GameFilesReplaced,
    ::testing::Values(
        ReplacedCase{"NewFilesReplaceNothing", game_files, {{"New", {"Data/new.dds", "Extra/x.txt"}}}, false, {0}},
        ReplacedCase{"SameFilesBelowSharedFolders",
                     game_files,
                     {{"Tex", {"Data/a.dds", "Data/Sub/c.dds", "Data/Sub/d.dds"}}},
                     false,
                     {2}},
        ReplacedCase{"EachEntryCountsWhateverIsAboveIt",
                     game_files,
                     {{"Low", {"Data/a.dds", "Data/b.dds"}}, {"High", {"Data/a.dds"}}},
                     false,
                     {2, 1}},
        ReplacedCase{"AFileEntryOverTheGamesFile", game_files, {{"settings.ini", {}, true}}, false, {1}},
        ReplacedCase{"AFileHidesTheGamesFolderAndAllInIt", game_files, {{"Hide", {"Data"}}}, false, {3}},
        ReplacedCase{"AFolderHidesTheGamesFile", game_files, {{"Odd", {"game.exe/readme.txt"}}}, false, {1}},
        ReplacedCase{"AnEmptyGameFolderHoldsNothingToReplace", game_files, {{"Save", {"Saves/s1.sav"}}}, false,
                     {0}},
        ReplacedCase{"LetterCaseMeetsWhenIgnored", game_files, {{"Lower", {"data/A.DDS", "DATA/sub/C.dds"}}}, true,
                     {2}},
        ReplacedCase{"LetterCaseApartWhereTheSystemKeepsIt", game_files, {{"Lower", {"data/A.DDS"}}}, false, {0}},
        ReplacedCase{"TwoSpellingsOfOneFileCountOnce", game_files, {{"Both", {"Data/a.dds", "data/A.dds"}}}, true,
                     {1}}),
    [](const auto& info) { return std::string(info.param.label); });

// With an empty game path or one that does not exist, and an entry path that does not exist
// either, the count is zero for the entry rather than a failure.
TEST(GameFilesReplacedWithoutAGame, CountNothing)
{
    PlanEntry entry;
    entry.name = "Tex";
    entry.path = "/nowhere/Tex";
    EXPECT_EQ(count_game_files_replaced({entry}, "", false), std::vector<size_t>{0});
    EXPECT_EQ(count_game_files_replaced({entry}, "/nowhere/game", false), std::vector<size_t>{0});
}

namespace {

// A game of three folders: the mods go into Data, some to the root (which
// holds Data), and settings and saves live apart.
struct LayoutReplacedCase {
    const char* label;
    // These entries are folder entries; a top folder @Root or @Settings reaches the layout's
    // folder of that name.
    std::vector<EntrySpec> entries;  // lowest first; "@Root/..." and "@Settings/..." reach those
    bool fold_case;
    std::vector<size_t> replaced;
};

std::ostream& operator<<(std::ostream& out, const LayoutReplacedCase& c)
{
    return out << c.label;
}

class GameFilesReplacedOverFolders : public ReplacedTrees,
                                     public ::testing::WithParamInterface<LayoutReplacedCase> {};

}  // namespace

TEST_P(GameFilesReplacedOverFolders, SumsEachFolderOfTheGame)
{
    const LayoutReplacedCase& c = GetParam();
    // The game's Data happens to hold a folder "@Root" of its own: what a mod
    // has there goes to the root, and replaces nothing in Data.
    make_files(root_ + "/game", {"game.exe", "Data/a.dds", "Data/b.dds", "Data/@Root/game.exe"});
    // The settings folder holds prefs.ini and save.ess, the files the @Settings cases replace.
    make_files(root_ + "/settings", {"prefs.ini", "save.ess"});
    GameLayout layout;
    layout.cwd = root_ + "/game/";
    // The unnamed folder is the mods folder, Data; Root is the game folder that holds Data;
    // Settings lies apart and is kept per pack.
    layout.folders = {{"", root_ + "/game/Data/", false},
                      {"Root", root_ + "/game/", false},
                      {"Settings", root_ + "/settings/", true}};
    const std::vector<PlanEntry> plan = make_plan(c.entries);

    // Sums, for each entry, the files it replaces across all three folders.
    EXPECT_EQ(count_game_files_replaced_for_layout(plan, layout, c.fold_case), c.replaced);
}

// EveryFolderAnEntryReaches: a.dds in Data, game.exe in Root and prefs.ini in Settings give 3, and
// new.ini is new. @Root/game.exe replaces the root's game.exe only, not Data/@Root/game.exe,
// giving 1. @Saves names no folder of the layout, so it is looked for in Data, where it is absent,
// giving 0. EachEntryCountsWhateverIsAboveIt gives Low 2 for prefs.ini and save.ess, and High 2
// for prefs.ini and b.dds. File entries are compared with Data alone: prefs.ini is not there and
// a.dds is, giving 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameFilesReplacedOverFolders,
    ::testing::Values(
        LayoutReplacedCase{"TheModsFolderAlone", {{"Tex", {"a.dds", "new.dds"}}}, false, {1}},
        LayoutReplacedCase{"EveryFolderAnEntryReaches",
                           {{"All", {"a.dds", "@Root/game.exe", "@Settings/prefs.ini", "@Settings/new.ini"}}},
                           false,
                           {3}},
        LayoutReplacedCase{"TheAtNameCountsOverItsFolderOnly", {{"Exe", {"@Root/game.exe"}}}, false, {1}},
        LayoutReplacedCase{"TheAtNameOfAnyLetterCase", {{"Exe", {"@ROOT/game.exe"}}}, false, {1}},
        LayoutReplacedCase{"AnOtherAtFolderIsAnOrdinaryOne", {{"Odd", {"@Saves/save.ess"}}}, false, {0}},
        LayoutReplacedCase{"EachEntryCountsWhateverIsAboveIt",
                           {{"Low", {"@Settings/prefs.ini", "@Settings/save.ess"}},
                            {"High", {"@Settings/prefs.ini", "b.dds"}}},
                           false,
                           {2, 2}},
        LayoutReplacedCase{"AFileEntryReachesTheModsFolderOnly",
                           {{"prefs.ini", {}, true}, {"a.dds", {}, true}},
                           false,
                           {0, 1}},
        LayoutReplacedCase{"LetterCaseMeetsInAnExtraFolderWhenIgnored",
                           {{"Upper", {"@Settings/PREFS.INI", "@root/GAME.EXE"}}},
                           true,
                           {2}}),
    [](const auto& info) { return std::string(info.param.label); });
