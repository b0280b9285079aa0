// The winner index over real trees: which entry wins each path two entries
// provide, and which it hides, as the overlay lays them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "modset/mod_set.h"
#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// One plan entry: a folder entry holding `files` (relative paths, folders
// made as needed; a path ending in "/" is an empty folder), or, with
// `file_entry`, a file entry named `name`.
struct EntrySpec {
    // name is the entry's own name, and for a folder entry it is also the folder that holds files.
    std::string name;
    // Each file's contents are its own relative path, so no two files that share a path are equal.
    std::vector<std::string> files;
    bool file_entry = false;
};

// entries run from lowest to highest, and an entry's index in the plan is its index in wins and
// losses.
struct IndexCase {
    const char* label;
    std::vector<EntrySpec> entries;  // lowest first
    bool fold_case;
    // "path: winner > loser, loser" per claim, in tree order.
    std::vector<std::string> claims;
    // wins[i] and losses[i] count the claims entry i wins or loses; for example, {0, 1} and {1, 0}
    // mean the second entry beats the first once.
    std::vector<size_t> wins;
    std::vector<size_t> losses;
};

// Lets gtest print a failing case as its label instead of its bytes.
std::ostream& operator<<(std::ostream& out, const IndexCase& c)
{
    return out << c.label;
}

class WinnerIndexTrees : public ::testing::TestWithParam<IndexCase> {
protected:
    // Each test gets its own temporary folder, removed in TearDown with errors ignored.
    void SetUp() override { root_ = make_temp_folder(); }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Turns specs into a plan whose index order matches the specs, lowest first.
    std::vector<PlanEntry> make_plan(const std::vector<EntrySpec>& specs)
    {
        std::vector<PlanEntry> plan;
        for (size_t i = 0; i < specs.size(); ++i) {
            PlanEntry entry;
            entry.name = specs[i].name;
            // Each entry in a set folder of its own: two may share a name.
            const std::string set = root_ + "/set" + std::to_string(i);
            entry.path = set + "/" + specs[i].name;
            // A file entry is a file named name inside its set folder, holding "file entry"; a
            // folder entry is a folder.
            entry.kind = specs[i].file_entry ? SetEntryKind::file : SetEntryKind::folder;
            if (specs[i].file_entry) {
                fs::create_directories(set);
                write_text_file(entry.path, "file entry");
            } else {
                fs::create_directories(entry.path);
            }
            for (const std::string& file : specs[i].files) {
                const fs::path path = entry.path + "/" + file;
                // A trailing "/" makes an empty folder, which lets folders take part without
                // holding a file.
                if (file.back() == '/') {
                    fs::create_directories(path);
                    continue;
                }
                fs::create_directories(path.parent_path());
                write_text_file(path.string(), file);
            }
            plan.push_back(entry);
        }
        return plan;
    }

    std::string root_;
};

TEST_P(WinnerIndexTrees, NameTheHighestProviderAndWhatItHides)
{
    const IndexCase& c = GetParam();
    const std::vector<PlanEntry> plan = make_plan(c.entries);

    // fold_case decides whether paths that differ only in letter case are the same path.
    const WinnerIndex index = build_winner_index(plan, c.fold_case);

    std::vector<std::string> claims;
    // Each claim becomes "path: winner > losers" by plan name, so the expected strings read as the
    // rule they check.
    for (const PathClaim& claim : index.claims) {
        std::string text = claim.path + ": " + plan[claim.winner].name + " >";
        for (size_t i = 0; i < claim.losers.size(); ++i)
            text += (i == 0 ? " " : ", ") + plan[claim.losers[i]].name;
        claims.push_back(text);
    }
    EXPECT_EQ(claims, c.claims);
    EXPECT_EQ(index.wins, c.wins);
    EXPECT_EQ(index.losses, c.losses);
    EXPECT_TRUE(index.problems.empty()) << ::testing::PrintToString(index.problems);
    // claims_won_by and claims_lost_by must agree with the counts in index.wins and index.losses
    // for every entry.
    for (size_t entry = 0; entry < plan.size(); ++entry) {
        EXPECT_EQ(claims_won_by(index, entry).size(), c.wins[entry]);
        EXPECT_EQ(claims_lost_by(index, entry).size(), c.losses[entry]);
    }
}

// FoldersMergeWithoutAClaim: a folder both entries hold is shared, not contested.
// AFileEntryHidesALowerFolderAndAllBelowIt: a single claim at "Data" stands for everything under
// it. FileEntriesBetweenFolderEntries: M beats a.esp below it, loses to b.esp above it, so M wins
// 1 and loses 1. ClaimsComeInTreeOrder: "a/x" precedes "a-b/x" although '-' sorts before '/' in
// plain string order, since paths compare segment by segment ("a" < "a-b" < "b").
INSTANTIATE_TEST_SUITE_P(
    Cases, WinnerIndexTrees,
    ::testing::Values(
        IndexCase{"TheHigherFolderWinsASharedFile",
                  {{"A", {"Data/x.esp", "Data/a.dds"}}, {"B", {"Data/x.esp", "Data/b.dds"}}},
                  false,
                  {"Data/x.esp: B > A"},
                  {0, 1},
                  {1, 0}},
        IndexCase{"LosersAreListedHighestFirst",
                  {{"A", {"p/f"}}, {"B", {"p/f"}}, {"C", {"p/f", "q"}}},
                  false,
                  {"p/f: C > B, A"},
                  {0, 0, 1},
                  {1, 1, 0}},
        IndexCase{"FoldersMergeWithoutAClaim", {{"A", {"Data/a", "Data/sub/"}}, {"B", {"Data/b", "Data/sub/"}}},
                  false, {}, {0, 0}, {0, 0}},
        IndexCase{"AFileEntryProvidesItsNameAtTheTop",
                  {{"A", {"readme.txt", "Data/a"}}, {"readme.txt", {}, true}},
                  false,
                  {"readme.txt: readme.txt > A"},
                  {0, 1},
                  {1, 0}},
        IndexCase{"AFileEntryHidesALowerFolderAndAllBelowIt",
                  {{"A", {"Data/x/a", "Data/x/b"}}, {"B", {"Data/x/a"}}, {"Data", {}, true}},
                  false,
                  {"Data: Data > B, A"},
                  {0, 0, 1},
                  {1, 1, 0}},
        IndexCase{"AFileInsideHidesALowerFolder",
                  {{"A", {"Data/x/a", "Data/x/b"}}, {"B", {"Data/x"}}},
                  false,
                  {"Data/x: B > A"},
                  {0, 1},
                  {1, 0}},
        IndexCase{"AFolderHidesALowerFile",
                  {{"A", {"Data/x"}}, {"B", {"Data/x/y"}}},
                  false,
                  {"Data/x: B > A"},
                  {0, 1},
                  {1, 0}},
        IndexCase{"WhatAFileHidesStaysHiddenUnderAHigherFolder",
                  {{"A", {"X/a"}}, {"B", {"X"}}, {"C", {"X/a"}}},
                  false,
                  {"X: C > B, A"},
                  {0, 0, 1},
                  {1, 1, 0}},
        IndexCase{"FileEntriesBetweenFolderEntries",
                  {{"a.esp", {}, true}, {"M", {"a.esp", "b.esp"}}, {"b.esp", {}, true}},
                  false,
                  {"a.esp: M > a.esp", "b.esp: b.esp > M"},
                  {0, 1, 1},
                  {1, 1, 0}},
        IndexCase{"OnWindowsLetterCaseIsIgnored",
                  {{"A", {"Data/Foo.esp"}}, {"B", {"data/foo.ESP"}}},
                  true,
                  {"Data/Foo.esp: B > A"},
                  {0, 1},
                  {1, 0}},
        IndexCase{"ElsewhereLetterCaseCounts", {{"A", {"Data/Foo.esp"}}, {"B", {"data/foo.ESP"}}}, false, {},
                  {0, 0}, {0, 0}},
        IndexCase{"OneEntryAloneContestsNothing", {{"A", {"Data/a", "Data/b"}}}, false, {}, {0}, {0}},
        IndexCase{"ClaimsComeInTreeOrder",
                  {{"A", {"b/x", "a-b/x", "a/x"}}, {"B", {"b/x", "a-b/x", "a/x"}}},
                  false,
                  {"a/x: B > A", "a-b/x: B > A", "b/x: B > A"},
                  {0, 3},
                  {3, 0}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.label); });

class WinnerIndexFiles : public ::testing::Test {
protected:
    void SetUp() override { root_ = make_temp_folder(); }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string root_;
};

// B's link stands where A has a real folder, so it is a file over a folder. The one claim is
// "Data/real", won by B (index 1), and nothing below it is claimed.
TEST_F(WinnerIndexFiles, ALinkInsideAModIsAFileAndIsNeverFollowed)
{
#ifdef _WIN32
    // Making the directory link below needs a privilege there.
    GTEST_SKIP() << "folder links need a privilege on Windows";
#endif
    fs::create_directories(root_ + "/A/Data/real");
    write_text_file(root_ + "/A/Data/real/x", "a");
    fs::create_directories(root_ + "/B/Data");
    fs::create_directory_symlink(root_ + "/A/Data/real", root_ + "/B/Data/real");
    const std::vector<PlanEntry> plan = {{false, "A", SetEntryKind::folder, root_ + "/A"},
                                         {false, "B", SetEntryKind::folder, root_ + "/B"}};

    const WinnerIndex index = build_winner_index(plan, false);

    ASSERT_EQ(index.claims.size(), 1u);
    EXPECT_EQ(index.claims[0].path, "Data/real");
    EXPECT_EQ(index.claims[0].winner, 1u);
}

TEST_F(WinnerIndexFiles, IgnoringLetterCaseThePathsKeepTheGameFoldersSpelling)
{
    fs::create_directories(root_ + "/game/Data/Textures");
    write_text_file(root_ + "/game/Data/readme.TXT", "game");
    fs::create_directories(root_ + "/A/data/textures");
    write_text_file(root_ + "/A/data/textures/x.dds", "a");
    write_text_file(root_ + "/A/data/README.txt", "a");
    fs::create_directories(root_ + "/B/DATA/Textures");
    write_text_file(root_ + "/B/DATA/Textures/x.dds", "b");
    write_text_file(root_ + "/B/DATA/readme.txt", "b");
    // The leading false and the other fields fill PlanEntry in its declared order.
    const std::vector<PlanEntry> plan = {{false, "A", SetEntryKind::folder, root_ + "/A"},
                                         {false, "B", SetEntryKind::folder, root_ + "/B"}};
    auto paths = [](const WinnerIndex& index) {
        std::vector<std::string> list;
        for (const PathClaim& claim : index.claims)
            list.push_back(claim.path + " " + std::to_string(claim.winner));
        return list;
    };

    // With the game folder and case folded, claimed paths take the game's spelling,
    // "Data/readme.TXT", and B, index 1, wins both.
    EXPECT_EQ(paths(build_winner_index_for_game(plan, root_ + "/game", true)),
              (std::vector<std::string>{"Data/readme.TXT 1", "Data/Textures/x.dds 1"}));
    // Without a game folder, the paths keep the spelling of A, the lowest entry.
    EXPECT_EQ(paths(build_winner_index(plan, true)),
              (std::vector<std::string>{"data/README.txt 1", "data/textures/x.dds 1"}))
        << "without the game, as the lowest entry spells them";
    EXPECT_TRUE(build_winner_index_for_game(plan, root_ + "/game", false).claims.empty())
        << "letter case counts: nothing is shared";
    // A missing game folder gives the same claims as passing no game at all.
    EXPECT_EQ(paths(build_winner_index_for_game(plan, root_ + "/missing", true)),
              paths(build_winner_index(plan, true)))
        << "a game folder that cannot be read lends nothing";
}

TEST_F(WinnerIndexFiles, AFolderThatCannotBeReadIsAProblemAndProvidesNothing)
{
    fs::create_directories(root_ + "/A/Data");
    write_text_file(root_ + "/A/Data/x", "a");
    const std::vector<PlanEntry> plan = {{false, "A", SetEntryKind::folder, root_ + "/A"},
                                         {false, "gone", SetEntryKind::folder, root_ + "/gone"}};

    // "gone" does not exist, so it yields one problem and provides no path; A alone then contests
    // nothing, leaving no claims.
    const WinnerIndex index = build_winner_index(plan, false);

    EXPECT_TRUE(index.claims.empty());
    ASSERT_EQ(index.problems.size(), 1u);
    // The problem line names the folder in the form path_for_line gives it.
    EXPECT_NE(index.problems[0].find(path_for_line(root_ + "/gone")), std::string::npos) << index.problems[0];
}

TEST_F(WinnerIndexFiles, ACancelledBuildStopsBeforeGoingDeeper)
{
    for (const char* mod : {"A", "B"}) {
        fs::create_directories(root_ + "/" + mod + "/Data/deep");
        write_text_file(root_ + "/" + mod + "/Data/deep/x", "a");
    }
    const std::vector<PlanEntry> plan = {{false, "A", SetEntryKind::folder, root_ + "/A"},
                                         {false, "B", SetEntryKind::folder, root_ + "/B"}};
    // Set before the build starts, so the build stops before it reaches Data/deep/x.
    const std::atomic<bool> cancelled{true};

    EXPECT_TRUE(build_winner_index(plan, false, &cancelled).claims.empty());
    // The same plan, not cancelled, yields its one claim, Data/deep/x, which shows that the empty
    // result above comes from cancelling.
    EXPECT_EQ(build_winner_index(plan, false).claims.size(), 1u);
}

}  // namespace
