// Where an installed mod lands in its set's load order: last, on, written to
// the order file at once; a mod that replaced one of its name keeps that
// one's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

struct OrderCase {
    const char* label;
    std::vector<std::string> installed;  // mod folders already in the set
    const char* order_before;            // the order file's text; null: no file
    bool replace;
    bool global;
    const char* expected;                // the order file's text afterwards
};

// A game "Game" with a pack "Main", and a folder in/B holding one file: the
// mod "B" to install.
class InstalledModOrder : public TempDataDir, public ::testing::WithParamInterface<OrderCase> {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        const std::string game_folder = root() + "/game";
        fs::create_directories(game_folder);
        fs::create_directories(mod_set_folder("Game", "Main"));
        fs::create_directories(mod_set_folder("Game", "_global"));
        write_text_file(game_file_path("Game"), game_file_text(game_folder + "/game.exe", game_folder));
        fs::create_directories(root() + "/in/B");
        write_text_file(root() + "/in/B/readme.txt", "new");
    }

    // Installs in/B into the pack (or the global set); the status and lines.
    InstallStatus install_b(bool replace, bool global)
    {
        InstallTarget target;
        lines.clear();
        const InstallStatus resolved = resolve_install_target("Game", global ? "" : "Main", replace, target, lines);
        if (resolved != InstallStatus::installed)
            return resolved;
        InstallLimits limits;
        limits.free_space = 1ll << 40;
        return install_mod(root() + "/in/B", target, limits, lines);
    }

    std::string all_lines() const
    {
        std::string text;
        for (const InstallLine& line : lines)
            text += "[" + line.level + "] " + line.text + "\n";
        return text;
    }

    std::vector<InstallLine> lines;
};

TEST_P(InstalledModOrder, GoesLastUnlessItReplacedOne)
{
    const OrderCase& c = GetParam();
    const std::string set = c.global ? "_global" : "Main";
    for (const std::string& name : c.installed) {
        fs::create_directories(mod_set_folder("Game", set) + name);
        write_text_file(mod_set_folder("Game", set) + name + "/readme.txt", "old");
    }
    const std::string order_file = order_file_path("Game", set);
    if (c.order_before != nullptr) {
        fs::create_directories(fs::path(order_file).parent_path());
        write_text_file(order_file, c.order_before);
    }

    ASSERT_EQ(install_b(c.replace, c.global), InstallStatus::installed) << all_lines();

    EXPECT_EQ(read_text_file(mod_set_folder("Game", set) + "B/readme.txt"), "new");
    EXPECT_EQ(read_text_file(order_file), c.expected);
    for (const InstallLine& line : lines)
        EXPECT_EQ(line.level, "INFO") << all_lines();
}

INSTANTIATE_TEST_SUITE_P(
    Install, InstalledModOrder,
    ::testing::Values(
        // The file is made, the set as it was ordered (byte order), B last.
        OrderCase{"NoOrderFile", {"C", "A"}, nullptr, false, false, "+A\n+C\n+B\n"},
        OrderCase{"AfterTheNamedOnes", {"A", "C"}, "-C\n+A\n", false, false, "-C\n+A\n+B\n"},
        OrderCase{"AfterUnnamedOnesToo", {"A", "C", "D"}, "+D\n", false, false, "+D\n+A\n+C\n+B\n"},
        OrderCase{"AnEmptySet", {}, nullptr, false, false, "+B\n"},
        // A line left from a B removed behind the program's back: the new B
        // is on, and last.
        OrderCase{"AStaleLineOfItsName", {"A"}, "-B\n+A\n", false, false, "+A\n+B\n"},
        OrderCase{"LinesNamingNothingElseStay", {"A"}, "+Gone\n+A\n", false, false, "+Gone\n+A\n+B\n"},
        // Replace keeps the replaced mod's place and state.
        OrderCase{"ReplaceKeepsItsLine", {"A", "B"}, "-B\n+A\n", true, false, "-B\n+A\n"},
        OrderCase{"ReplaceOfAFreeNameGoesLast", {"A"}, "+A\n", true, false, "+A\n+B\n"},
        OrderCase{"TheGlobalSet", {"A"}, "+A\n", false, true, "+A\n+B\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(InstalledModOrder, AnOrderFileThatCannotBeReadIsLeftAsItIsWithAWarning)
{
    // A folder where the order file belongs cannot be read as one.
    const std::string order_file = order_file_path("Game", "Main");
    fs::create_directories(order_file);

    ASSERT_EQ(install_b(false, false), InstallStatus::installed) << all_lines();

    EXPECT_TRUE(fs::is_directory(order_file));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, "WARNING") << all_lines();
    EXPECT_NE(lines.back().text.find("B was not put last in the load order"), std::string::npos) << all_lines();
}

}  // namespace
