// The shared table of trees (tests/support/play_trees.h), letter case
// ignored, through the Load Order window's winner index and the Windows
// lay-in engine: both must show each path's winner at the same spelling as
// the Linux loader does (tests/loader/loader_mount_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "loader/windows/deploy.h"
#include "modset/play_tree.h"
#include "storage/paths.h"
#include "support/play_trees.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace fs = std::filesystem;

namespace {

class PlayTreesAgree : public TempDataDir, public ::testing::WithParamInterface<PlayTreeCase> {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
#ifdef _WIN32
        if (GetParam().posix_only)
            GTEST_SKIP() << "Windows holds neither two spellings of one name in a folder nor plain folder links";
#endif
        game_ = root() + "/game";
        fs::create_directories(game_);
        make_game_folder("G", {"_global", "P"});
        make_play_trees(GetParam(), {mod_set_folder_slashed("G", "_global"), mod_set_folder_slashed("G", "P"),
                                     overwrite_path("G", "P"), game_, root() + "/outside"});
    }

    // What Play applies, as the window and the loaders read it.
    std::vector<PlanEntry> plan()
    {
        std::vector<std::string> lines;
        return plan_for_play(read_mod_set("G", "_global"), read_mod_set("G", "P"), overwrite_path("G", "P"), lines);
    }

    // The source text a file of `entry` begins with.
    static std::string source_of(const PlanEntry& entry)
    {
        if (entry.overwrite)
            return "overwrite/";
        return std::string(entry.global ? "global/" : "pack/") + entry.name +
               (entry.kind == SetEntryKind::folder ? "/" : "");
    }

    std::string game_;
};

TEST_P(PlayTreesAgree, TheWindowsIndexNamesTheWinnerAtTheSpellingTheGameSees)
{
    const std::vector<PlanEntry> entries = plan();
    const WinnerIndex index = build_winner_index_for_game(entries, game_, true);
    if (GetParam().line != nullptr) {
        std::string problems;
        for (const std::string& problem : index.problems)
            problems += problem + "\n";
        EXPECT_NE(problems.find(GetParam().line), std::string::npos) << problems;
        EXPECT_NE(problems.find(names_meet_line), std::string::npos) << problems;
    }
    const std::map<std::string, std::string>& seen = GetParam().seen;
    for (const PathClaim& claim : index.claims) {
        const auto found = seen.find(claim.path);
        if (found == seen.end()) {
            // A folder that wins over a file: the game sees files below it.
            const auto below = seen.lower_bound(claim.path + "/");
            ASSERT_TRUE(below != seen.end() && below->first.rfind(claim.path + "/", 0) == 0) << claim.path;
            continue;
        }
        const PlanEntry& winner = entries[claim.winner];
        if (!fs::is_symlink(fs::u8path(winner.path)))
            EXPECT_EQ(found->second.rfind(source_of(winner), 0), 0u) << claim.path << " won by " << winner.path;
    }
    // The same walk, whole: every file the game sees from a mod, spelled alike.
    PlayTreeOptions options;
    options.fold_case = true;
    options.full = true;
    options.game_folder = game_;
    std::map<std::string, std::string> from_mods;
    for (const PlayFile& file : build_play_tree(entries, options).files)
        from_mods[file.path] = read_text_file(file.source);
    std::map<std::string, std::string> expected;
    for (const auto& [path, source] : seen)
        if (source.rfind("game/", 0) != 0)
            expected[path] = source;
    EXPECT_EQ(from_mods, expected);
}

TEST_P(PlayTreesAgree, TheWindowsLayInLaysEachWinnerAtTheSpellingTheGameSees)
{
    std::vector<std::string> lines;
    const DeploySay say = [&lines](const std::string& line) { lines.push_back(line); };
    const DeployTarget target{"G", "P", game_};
    // The game file names the folder: the only one the lay-in lays into.
    std::filesystem::create_directories(game_folder_path("G"));
    write_text_file(game_file_path("G"), game_file_text(game_ + "/game.exe", game_));
    const std::map<std::string, std::string> before = files_below(game_);

    ASSERT_EQ(deploy_lay_in(target, read_deploy_plan("G", "P", say), DeployOptions(), say), 0);

    EXPECT_EQ(files_below(game_), GetParam().seen);
    ASSERT_EQ(deploy_put_back(target, DeployOptions(), say), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(files_below(game_), before);
}

INSTANTIATE_TEST_SUITE_P(Trees, PlayTreesAgree, ::testing::ValuesIn(play_tree_cases()),
                         [](const ::testing::TestParamInfo<PlayTreeCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
