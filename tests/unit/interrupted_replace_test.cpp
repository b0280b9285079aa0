// Replace places before it removes: a kill at each point between its steps
// leaves the set with the old mod or the new one whole, and the next start
// finishes or undoes what is left, with a line naming the mod.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "storage/install_folders.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// What the set folder holds when the install was killed.
struct KilledReplaceCase {
    const char* label;
    bool old_in_place;     // Mod/ holds the old mod
    bool new_in_place;     // Mod/ holds the new mod
    bool new_placing;      // .installing-ID/Mod holds the new mod
    bool old_aside;        // .replaced-ID/Mod holds the old mod
    const char* after;     // what Mod holds afterwards: "old", "new" or "" (nothing)
    bool old_trashed;      // the old mod went to the trash
    const char* line;      // the start of the line
};

// The set "Main" of "Game" and the names of one install's hidden folders.
class InstallLeftovers : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        set = mod_set_folder("Game", "Main");
        fs::create_directories(set);
        install.path = installs_directory() + "0123456789abcdef";
        placing = set + placing_folder(install);
        replaced = set + replaced_folder(install);
    }

    void make_mod(const std::string& folder, const std::string& which)
    {
        fs::create_directories(folder + "/Data");
        write_text_file(folder + "/Data/" + which + ".txt", which);
    }

    std::string set, placing, replaced;
    InstallFolder install;
};

class KilledReplace : public InstallLeftovers, public ::testing::WithParamInterface<KilledReplaceCase> {};

TEST_P(KilledReplace, IsFinishedOrUndoneAtTheNextStart)
{
    const KilledReplaceCase& state = GetParam();
    if (state.old_in_place)
        make_mod(set + "Mod", "old");
    if (state.new_in_place)
        make_mod(set + "Mod", "new");
    if (state.new_placing)
        make_mod(placing + "/Mod", "new");
    if (state.old_aside)
        make_mod(replaced + "/Mod", "old");

    prepare_data_directory(false);

    const std::string after = state.after;
    if (after.empty())
        EXPECT_FALSE(fs::exists(set + "Mod"));
    else
        EXPECT_EQ(read_text_file(set + "Mod/Data/" + after + ".txt"), after);
    EXPECT_FALSE(fs::exists(set + "Mod/Data/" + std::string(after == "old" ? "new" : "old") + ".txt"));
    // Nothing hidden stays in the set, nor a lock in the installs folder.
    for (const auto& entry : fs::directory_iterator(set))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    EXPECT_FALSE(fs::exists(install.path + ".lock"));
#ifndef _WIN32
    EXPECT_EQ(fs::exists(trashed("Mod/Data/old.txt")), state.old_trashed);
#endif
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind(std::string("[ INFO ] ") + state.line, 0), 0u) << console_lines[0];
    EXPECT_NE(console_lines[0].find("Mod in Main of Game"), std::string::npos) << console_lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledReplace,
    ::testing::Values(
        // The new mod half placed (a copy across file systems cut short); the
        // old one still in place.
        KilledReplaceCase{"WhilePlacingTheNewMod", true, false, true, false, "old", false,
                          "Removed the unfinished install of Mod"},
        // The old one renamed aside, the new one whole beside it.
        KilledReplaceCase{"BetweenTheRenames", false, false, true, true, "new", true, "Finished replacing Mod"},
        // The new one in place, the old one not yet in the trash.
        KilledReplaceCase{"BeforeTheOldWentToTheTrash", false, true, false, true, "new", true,
                          "Finished replacing Mod"},
        // The old one aside alone (its rename back failed).
        KilledReplaceCase{"WithTheOldAsideAlone", false, false, false, true, "old", false,
                          "Undid the unfinished replace of Mod"},
        // A plain install, its mod not yet renamed into place.
        KilledReplaceCase{"PlainInstallWhilePlacing", false, false, true, false, "", false,
                          "Removed the unfinished install of Mod"}),
    [](const auto& info) { return std::string(info.param.label); });

// An install still running (its lock held) is left alone.
TEST_F(KilledReplace, AnInstallStillRunningIsLeftAlone)
{
    make_mod(replaced + "/Mod", "old");
    make_mod(placing + "/Mod", "new");
    fs::create_directories(installs_directory());
    std::string error;
    ASSERT_EQ(platform_try_lock_file(install.path + ".lock", install.lock, error), 1) << error;

    finish_interrupted_replaces();

    platform_unlock_file(install.lock);
    EXPECT_TRUE(fs::exists(replaced + "/Mod/Data/old.txt"));
    EXPECT_TRUE(fs::exists(placing + "/Mod/Data/new.txt"));
    EXPECT_FALSE(fs::exists(set + "Mod"));
    EXPECT_TRUE(console_lines.empty());
}

// An update places a mod of another name (Mod-2 for Mod-1): its marker pairs
// the old one renamed aside with the new one, so that a kill after the new
// one came in finishes the update instead of giving the old one back beside it.
struct KilledUpdateCase {
    const char* label;
    bool old_in_place;  // Mod-1/
    bool new_placing;   // .installing-ID/Mod-2
    bool old_aside;     // .replaced-ID/Mod-1
    bool new_in_place;  // Mod-2/
    bool marker;        // .update-ID
    bool new_after;     // Mod-2 in place afterwards, else Mod-1
    const char* line;
};

class KilledUpdate : public InstallLeftovers, public ::testing::WithParamInterface<KilledUpdateCase> {};

TEST_P(KilledUpdate, EndsWithOneVersionAtTheNextStart)
{
    const KilledUpdateCase& state = GetParam();
    if (state.old_in_place)
        make_mod(set + "Mod-1", "old");
    if (state.new_placing)
        make_mod(placing + "/Mod-2", "new");
    if (state.old_aside)
        make_mod(replaced + "/Mod-1", "old");
    if (state.new_in_place)
        make_mod(set + "Mod-2", "new");
    if (state.marker)
        write_text_file(set + update_marker(install), update_marker_text("Mod-1", "Mod-2"));
    fs::create_directories(choices_folder("Game", "Main"));
    write_text_file(choices_file_path("Game", "Main", "Mod-1"), "S\tG\tO\n");

    prepare_data_directory(false);

    EXPECT_EQ(fs::exists(set + "Mod-2/Data/new.txt"), state.new_after);
    EXPECT_EQ(fs::exists(set + "Mod-1/Data/old.txt"), !state.new_after);
    EXPECT_EQ(fs::exists(choices_file_path("Game", "Main", "Mod-2")), state.new_after && state.old_aside)
        << "the choices follow a finished update";
    for (const auto& entry : fs::directory_iterator(set))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind(std::string("[ INFO ] ") + state.line, 0), 0u) << console_lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledUpdate,
    ::testing::Values(
        KilledUpdateCase{"WhilePlacingTheNewVersion", true, true, false, false, false, false,
                         "Removed the unfinished install of Mod-2"},
        KilledUpdateCase{"AfterTheMarkerWasWritten", true, true, false, false, true, false,
                         "Removed the unfinished install of Mod-2"},
        KilledUpdateCase{"WithTheOldVersionAside", false, true, true, false, true, true,
                         "Finished updating Mod-1 to Mod-2 in Main of Game"},
        KilledUpdateCase{"BeforeTheOldVersionWentToTheTrash", false, false, true, true, true, true,
                         "Finished updating Mod-1 to Mod-2 in Main of Game"},
        KilledUpdateCase{"WithTheOldVersionAsideAlone", false, false, true, false, true, false,
                         "Undid the unfinished update of Mod-1 to Mod-2 in Main of Game"}),
    [](const auto& info) { return std::string(info.param.label); });

// A marker beside no folder of its install: the update finished but for
// the marker (a kill just before it went). It goes at the next start without
// a line, unless that install still runs.
struct LoneMarkerCase {
    const char* label;
    bool install_runs;  // its lock held
    bool marker_after;
};

std::ostream& operator<<(std::ostream& out, const LoneMarkerCase& c)
{
    return out << c.label;
}

class LoneUpdateMarker : public InstallLeftovers, public ::testing::WithParamInterface<LoneMarkerCase> {};

TEST_P(LoneUpdateMarker, GoesOnceItsInstallEnded)
{
    const LoneMarkerCase& state = GetParam();
    make_mod(set + "Mod-2", "new");
    const std::string marker = set + update_marker(install);
    write_text_file(marker, update_marker_text("Mod-1", "Mod-2"));
    std::string error;
    if (state.install_runs) {
        fs::create_directories(installs_directory());
        ASSERT_EQ(platform_try_lock_file(install.path + ".lock", install.lock, error), 1) << error;
    }

    finish_interrupted_replaces();

    if (state.install_runs)
        platform_unlock_file(install.lock);
    EXPECT_EQ(fs::exists(marker), state.marker_after);
    EXPECT_TRUE(fs::exists(set + "Mod-2/Data/new.txt"));
    if (!state.install_runs) {
        EXPECT_FALSE(fs::exists(install.path + ".lock")) << "no lock file of an ended install is left";
    }
    EXPECT_TRUE(console_lines.empty()) << ::testing::PrintToString(console_lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoneUpdateMarker,
                         ::testing::Values(LoneMarkerCase{"OfAnEndedInstall", false, false},
                                           LoneMarkerCase{"OfAnInstallStillRunning", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
