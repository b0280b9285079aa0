// "Make a mod of it" on the overwrite folder's row: the game's own writes
// become a new mod of the pack, or nothing moves and a line says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "games/selection.h"
#include "log/log.h"
#include "mods/chosen_sets.h"
#include "mods/overwrite_folder.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// What the overwrite folder holds before the click.
enum class Writes { files, empty_folder, no_folder, link_to_a_folder };

// One click of the button: made is the expected return value, and line is the prefix that the last
// console line must start with.
struct MakeModCase {
    const char* label;
    Writes writes;
    std::string name;
    bool made;
    std::string line;  // the start of the last console line
};

// Printing only the label keeps gtest's failure messages readable instead of dumping the struct's
// bytes.
std::ostream& operator<<(std::ostream& out, const MakeModCase& c)
{
    return out << c.label;
}

// Game "G", pack "P" holding the mod "x", chosen; what the game wrote is
// "saves/one.sav" and "settings.ini" in its overwrite folder.
class MakeModOfOverwrite : public TempDataDir, public ::testing::WithParamInterface<MakeModCase> {
protected:
    // The mod "x" exists so that a name can be refused as taken. Only overwrite/G is created: each
    // case decides whether G's folder for pack P exists, is empty or is a link.
    void SetUp() override
    {
        TempDataDir::SetUp();
        fs::create_directories(data() + "mods/G/_global");
        fs::create_directories(data() + "mods/G/P/x");
        write_text_file(data() + "mods/G/P/x/a.txt", "x");
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
        fs::create_directories(data() + "overwrite/G");
    }

    // overwrite_path("G", "P") is recomputed from the fixture's data directory on every call.
    static std::string overwrite() { return overwrite_path("G", "P"); }

    // The nested "saves" folder shows that a move keeps subfolders, not just the top-level files.
    void write_game_files(const std::string& folder) const
    {
        fs::create_directories(folder + "/saves");
        write_text_file(folder + "/saves/one.sav", "save");
        write_text_file(folder + "/settings.ini", "[a]");
    }

    // The names in `folder`, nothing when it is missing.
    static std::vector<std::string> names_in(const std::string& folder)
    {
        // The error_code overload turns a missing folder into an empty list instead of an
        // exception; the no_folder case relies on this.
        std::vector<std::string> names;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(MakeModOfOverwrite, MovesTheWholeFolderOrNothing)
{
    const MakeModCase& c = GetParam();
#ifdef _WIN32
    if (c.writes == Writes::link_to_a_folder)
        GTEST_SKIP() << "links need rights Windows rarely gives";
#endif
    // Four starting states are built here. In the no_folder case G's overwrite folder for pack P
    // is never created.
    switch (c.writes) {
    case Writes::files:
        write_game_files(overwrite());
        break;
    case Writes::empty_folder:
        fs::create_directories(overwrite());
        break;
    case Writes::no_folder:
        break;
    case Writes::link_to_a_folder:
        write_game_files(root() + "/elsewhere");
        // Through the link the folder looks full, since names_in follows it and lists "saves" and
        // "settings.ini", yet the case expects a refusal with nothing moved.
        fs::create_directory_symlink(root() + "/elsewhere", overwrite());
        break;
    }
    // The names are captured before the click, so a refusal can be checked against what was there.
    const std::vector<std::string> before = names_in(overwrite());
    // The chosen sets are read before the click. The later check that the new mod is listed can
    // then pass only if the click read them again.
    refresh_chosen_sets();
    // The log is emptied so that the last line comes from make_mod_of_overwrite.
    reset_log();

    EXPECT_EQ(make_mod_of_overwrite(c.name), c.made);

    ASSERT_FALSE(console_lines.empty());
    // rfind with position 0 succeeds only at the start of the string, so this is a starts-with
    // check on the expected prefix.
    EXPECT_EQ(console_lines.back().rfind(c.line, 0), 0u) << console_lines.back();
    if (c.made) {
        EXPECT_EQ(read_text_file(data() + "mods/G/P/" + c.name + "/saves/one.sav"), "save");
        EXPECT_EQ(read_text_file(data() + "mods/G/P/" + c.name + "/settings.ini"), "[a]");
        // The folder itself stays in place: only its contents become the mod.
        EXPECT_TRUE(fs::is_directory(overwrite()));
        EXPECT_TRUE(names_in(overwrite()).empty()) << "emptied";
        bool listed = false;
        // The entries are ORed, so any entry with the new name that is marked present satisfies
        // the check.
        for (const SetEntry& entry : chosen_set(ModScope::pack).entries)
            listed = listed || (entry.name == c.name && entry.present);
        EXPECT_TRUE(listed) << "the sets were read again";
    } else {
        EXPECT_EQ(names_in(overwrite()), before) << "nothing moved";
        EXPECT_EQ(names_in(data() + "mods/G/P"), (std::vector<std::string>{"x"})) << "no mod made";
        // The link must survive in the link case, and no other refusal may leave a link where the
        // folder was.
        EXPECT_EQ(fs::is_symlink(overwrite()), c.writes == Writes::link_to_a_folder);
    }
}

// These two are prefixes only, for messages whose tails vary from case to case.
const std::string bad_name = "[ ERROR ] Mod name \"";
const std::string nothing_written = "[ ERROR ] The overwrite folder ";

// Each case's label becomes its test name, so labels must stay letters and digits. "Saves 1.2"
// shows that spaces and dots inside a name are accepted, while "saves." with a trailing dot, the
// device name "CON", "..", a slash and "##" are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeModOfOverwrite,
    ::testing::Values(
        MakeModCase{"AGoodName", Writes::files, "Saves 1.2", true,
                    "[ INFO ] Made the mod Saves 1.2 of pack P from the overwrite folder; the overwrite folder is "
                    "empty."},
        MakeModCase{"ATakenName", Writes::files, "x", false,
                    "[ ERROR ] Pack P already holds a mod named x: choose another name."},
        MakeModCase{"NoName", Writes::files, "", false, "[ ERROR ] Mod name invalid. Did you insert a mod name?"},
        MakeModCase{"ASlash", Writes::files, "a/b", false, bad_name + "a/b\" is not a valid folder name."},
        MakeModCase{"DotDot", Writes::files, "..", false, bad_name + "..\" is not a valid folder name."},
        MakeModCase{"ADeviceName", Writes::files, "CON", false, bad_name + "CON\" is not a valid folder name."},
        MakeModCase{"ATrailingDot", Writes::files, "saves.", false, bad_name + "saves.\" is not a valid folder name."},
        MakeModCase{"TwoHashes", Writes::files, "a##b", false, bad_name + "a##b\" is not a valid folder name. It "
                                                                          "cannot hold \"##\"."},
        MakeModCase{"AnEmptyOverwriteFolder", Writes::empty_folder, "Saves", false, nothing_written},
        MakeModCase{"NoOverwriteFolder", Writes::no_folder, "Saves", false, nothing_written},
        MakeModCase{"AnOverwriteFolderThatIsALink", Writes::link_to_a_folder, "Saves", false, nothing_written}),
    [](const ::testing::TestParamInfo<MakeModCase>& info) { return info.param.label; });

// A Play running lays the folder into the game or writes into it: moving it
// then would take files from under the game.
TEST_F(MakeModOfOverwrite, WhileAPlayHoldsTheLockNothingMoves)
{
    // The files exist before the lock is taken, so the refusal cannot come from an empty folder.
    write_game_files(overwrite());
#ifdef _WIN32
    fs::create_directories(data() + "deploy/G");
    // On Windows the lock lives under deploy/G, whose folder must exist first. Elsewhere it is the
    // hidden ".P.lock" beside the pack's overwrite folder.
    const std::string lock_path = deploy_path("G", "lock");
#else
    const std::string lock_path = overwrite_path("G", ".P.lock");
#endif
    FileLock play;
    std::string error;
    // The test needs the value 1 from platform_try_lock_file; any other value stops it and prints
    // the reported error.
    ASSERT_EQ(platform_try_lock_file(lock_path, play, error), 1) << error;
    refresh_chosen_sets();
    reset_log();

    EXPECT_FALSE(make_mod_of_overwrite("Saves"));
    // Exactly one line is allowed: the refusal, with nothing logged before it.
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0], "[ ERROR ] Game G is running with pack P: make the mod once it has ended.");
    EXPECT_EQ(names_in(overwrite()), (std::vector<std::string>{"saves", "settings.ini"}));

    platform_unlock_file(play);
    // The same name succeeds once the lock is released, showing that the refusal came from the
    // lock alone.
    EXPECT_TRUE(make_mod_of_overwrite("Saves")) << "once the game has ended";
}

TEST_F(MakeModOfOverwrite, WithoutAPackNothingIsMade)
{
    write_game_files(overwrite());
    // The pack name is cleared after the files are written, so the refusal is about the missing
    // pack and not about an empty folder.
    selection.pack_name.clear();
    refresh_chosen_sets();
    reset_log();
    EXPECT_FALSE(make_mod_of_overwrite("Saves"));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] Choose a pack first", 0), 0u) << console_lines[0];
    EXPECT_EQ(names_in(overwrite()), (std::vector<std::string>{"saves", "settings.ini"}));
}

}  // namespace
