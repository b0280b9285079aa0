// The winner index of a game whose mods reach extra folders: each folder
// decides its own winners among the entries' "@NAME" folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modset/folder_winners.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Each field describes one layout; fault doubles as the gtest name of the case.
struct LayoutCase {
    const char* fault;
    bool extra_folders;                    // Root and Settings, else the mods folder alone
    std::vector<std::string> a, b, above;  // the files of mods a and b and of the overwrite folder
    std::vector<std::string> claims;       // "PATH: WINNER > LOSER, LOSER" in the index's order
    // Indexed by plan position: 0 is a, 1 is b, 2 is the overwrite folder; {0, 2, 0} means b won
    // two paths.
    std::vector<size_t> wins;              // of a, b, the overwrite folder
};

class FolderWinners : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override { root_ = make_temp_folder(); }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Each file's content is the entry's name, so a winning entry's copy can be told apart on
    // disk.
    PlanEntry entry(const std::string& name, const std::vector<std::string>& files, bool overwrite)
    {
        PlanEntry made;
        made.name = name;
        // The entries live under root_/set, apart from the game and documents folders the layout
        // points at.
        made.path = root_ + "/set/" + name;
        made.overwrite = overwrite;
        fs::create_directories(made.path);
        for (const std::string& file : files) {
            fs::create_directories(fs::path(made.path + "/" + file).parent_path());
            write_text_file(made.path + "/" + file, name);
        }
        return made;
    }

    std::string root_;
};

TEST_P(FolderWinners, EachFolderDecidesItsOwn)
{
    const LayoutCase& c = GetParam();
    // In the expected claims, b beats a and the overwrite folder beats a.
    const std::vector<PlanEntry> plan = {entry("a", c.a, false), entry("b", c.b, false),
                                         entry("Night", c.above, true)};
    GameLayout layout;
    for (const char* folder : {"/game/Data", "/game", "/documents"})
        fs::create_directories(root_ + folder);
    layout.cwd = root_ + "/game/";
    // The unnamed folder is the only one when extra_folders is false, and paths without an "@NAME"
    // prefix are claimed in it.
    layout.folders.push_back({"", root_ + "/game/Data/", false});
    if (c.extra_folders) {
        layout.folders.push_back({"Root", root_ + "/game/", false});
        layout.folders.push_back({"Settings", root_ + "/documents/", true});
    }

    const WinnerIndex index = build_winner_index_for_layout(plan, layout, false);

    // The overwrite entry prints as "overwrite" rather than its name "Night", which keeps the
    // expected claims readable.
    const auto name = [&plan](size_t i) { return plan[i].overwrite ? std::string("overwrite") : plan[i].name; };
    std::vector<std::string> claims;
    for (const PathClaim& claim : index.claims) {
        // Builds "PATH: WINNER > LOSER, LOSER", e.g. "x.txt: b > a" when b beats a.
        std::string line = claim.path + ": " + name(claim.winner) + " >";
        for (size_t i = 0; i < claim.losers.size(); ++i)
            line += (i == 0 ? " " : ", ") + name(claim.losers[i]);
        claims.push_back(line);
    }
    EXPECT_EQ(claims, c.claims);
    EXPECT_EQ(index.wins, c.wins);
    // Each layout here must be indexed without any problem being reported.
    EXPECT_TRUE(index.problems.empty());
}

// @Root and @rOOT meet in one claim spelled as a gave it; the same file under @Root and @Settings
// makes no claim and no wins.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FolderWinners,
    ::testing::Values(
        LayoutCase{"EachFolderApart", true, {"x.txt", "@Root/x.txt"}, {"x.txt", "@Root/x.txt"}, {},
                   {"x.txt: b > a", "@Root/x.txt: b > a"}, {0, 2, 0}},
        LayoutCase{"SpellingsOfTheNameMeet", true, {"@Root/x.dll"}, {"@rOOT/x.dll"}, {},
                   {"@Root/x.dll: b > a"}, {0, 1, 0}},
        LayoutCase{"AnotherAtFolderIsAnOrdinaryOne", true, {"@Other/x.txt"}, {"@Other/x.txt"}, {},
                   {"@Other/x.txt: b > a"}, {0, 1, 0}},
        LayoutCase{"TheOverwriteFoldersOwnWins", true, {"@Settings/game.ini"}, {}, {"@Settings/game.ini"},
                   {"@Settings/game.ini: overwrite > a"}, {0, 0, 1}},
        LayoutCase{"FoldersApartNeverMeet", true, {"@Root/x.txt"}, {"@Settings/x.txt"}, {}, {}, {0, 0, 0}},
        LayoutCase{"WithoutExtraFoldersAnAtFolderIsOrdinary", false, {"@Root/x.txt"}, {"@Root/x.txt"}, {},
                   {"@Root/x.txt: b > a"}, {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
