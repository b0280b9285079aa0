// The Windows loader's engine: a pack laid into the game folder and the
// folder put back exactly, whatever the game did in between and wherever a
// kill cut the run short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "loader/windows/deploy.h"
#include "loader/windows/deploy_journal.h"
#include "loader/windows/deploy_names.h"
#include "loader/unfinished_plays.h"
#include "log/log.h"
#include "loader/windows/deploy_files.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The steps of a Play of the game with its folders, and one past them: the
// settings' swap (2), the lay-in of the root, the mods folder and the
// settings (7 with links, 10 with copies, each copy's rename one), then
// their put-back (8) and the swap back (2).
constexpr int folders_kill_steps = 24;

// The name the real folder has while a pack's copy is in its place.
std::string swapped_aside(const std::string& folder)
{
    return folder + ".tallowick-real";
}

// A mod file's name in UTF-8 beyond ASCII ("Data/Ünïcode ✓.esp").
const char* const beyond_ascii = "Data/\xc3\x9c" "n\xc3\xaf" "code \xe2\x9c\x93.esp";

// UTF-8 paths on both systems, as the engine takes them.
void write_file(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::u8path(path).parent_path());
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A time long before the test, so that a file written during it shows.
void make_old(const std::string& path, int hours)
{
    fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() - std::chrono::hours(hours));
}

DeployFileState state_of(const std::string& path)
{
    DeployFileState state;
    std::string error;
    deploy_file_state(path, true, state, error);
    return state;
}

// Everything below `folder` that the put-back must keep: names, kinds,
// sizes, times (the folders' and the folder's own too) and contents, one
// line each in name order.
std::string snapshot(const std::string& folder)
{
    std::map<std::string, std::string> lines;
    lines[""] = "./ time " + std::to_string(state_of(folder).time);
    std::error_code code;
    for (fs::recursive_directory_iterator it(fs::u8path(folder), code), end; !code && it != end;
         it.increment(code)) {
        const std::string relative = it->path().lexically_relative(fs::u8path(folder)).generic_u8string();
        if (it->is_directory()) {
            lines[relative] = relative + "/ time " + std::to_string(state_of(it->path().u8string()).time);
            continue;
        }
        const DeployFileState state = state_of(it->path().u8string());
        lines[relative] = relative + " " + std::to_string(state.size) + " bytes, time " +
                          std::to_string(state.time) + ": " + read_file(it->path().u8string());
    }
    std::string text;
    for (const auto& [name, line] : lines)
        text += line + "\n";
    return text;
}

// A game "G" with its folder outside the data directory, a global set and a
// pack "P", and the engine's lines collected.
class DeployGame : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        make_game(root() + "/games");
    }

    void TearDown() override
    {
        std::error_code ignored;
        if (!other_volume_root.empty())
            fs::remove_all(fs::u8path(other_volume_root), ignored);
        TempDataDir::TearDown();
    }

    // The game "G" in `parent`, its own files written long ago.
    void make_game(const std::string& parent)
    {
        game_folder = parent + "/G";
        target = DeployTarget{"G", "P", game_folder};
        // The game file names the folder: the only one the engine acts on.
        write_file(game_file_path("G"), game_file_text(game_folder + "/Game.exe", game_folder));
        add_game_file("Game.exe", "the game");
        add_game_file("Data/a.esp", "the game's a.esp");
        add_game_file("Data/Textures/sky.dds", "the game's sky");
        add_game_file("settings.ini", "volume=3");
        fs::create_directories(fs::u8path(game_folder + "/Saves"));
    }

    // Moves the game to a volume other than the data directory's (a memory
    // file system), where nothing can be linked or renamed across: false
    // when there is none.
    bool move_game_to_another_volume()
    {
#ifdef _WIN32
        const std::string memory = "Z:/dev/shm";
#else
        const std::string memory = "/dev/shm";
#endif
        std::error_code code;
        if (!fs::is_directory(fs::u8path(memory), code) || deploy_same_volume(memory, data()))
            return false;
        other_volume_root = memory + "/tallowick-deploy-test-" + fs::path(root()).filename().u8string();
        fs::remove_all(fs::u8path(game_folder));
        make_game(other_volume_root);
        return true;
    }

    void add_game_file(const std::string& relative, const std::string& text)
    {
        write_file(game(relative), text);
        make_old(game(relative), 1000);
    }

    std::string game(const std::string& relative) const { return game_folder + "/" + relative; }

    // A file of a mod: SET is "_global" or "P", the path starts with the mod's name.
    std::string add_mod_file(const std::string& set, const std::string& path, const std::string& text)
    {
        const std::string file = mod_set_folder_slashed("G", set) + "/" + path;
        write_file(file, text);
        make_old(file, 500);
        return file;
    }

    // Two mods below a pack: the later ("top") wins, spelled in other cases.
    void add_usual_mods()
    {
        add_mod_file("_global", "base/Data/a.esp", "base's a.esp");
        add_mod_file("_global", "base/Data/Textures/grass.dds", "base's grass");
        add_mod_file("_global", "base/Data/Meshes/tree.nif", "base's tree");
        add_mod_file("P", "top/data/A.esp", "top's a.esp");
        add_mod_file("P", "top/data/textures/SKY.dds", "top's sky");
        add_mod_file("P", "top/Settings.INI", "volume=11");
        add_mod_file("P", "top/Data/top.cfg", "top=1");
        add_mod_file("P", "loose.dll", "a loose file");
        add_mod_file("P", std::string("top/") + beyond_ascii, "a name beyond ASCII");
    }

    std::vector<PlanEntry> plan() { return read_deploy_plan("G", "P", say); }

    int lay_in(const DeployOptions& options = DeployOptions())
    {
        return deploy_lay_in(target, plan(), options, say);
    }

    int put_back(const DeployOptions& options = DeployOptions()) { return deploy_put_back(target, options, say); }

    bool said(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string all_lines() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    std::string journal() const { return deploy_path("G", "journal"); }
    std::string kept(const std::string& relative) const { return overwrite_path("G", "P") + "/" + relative; }

    std::string game_folder;
    std::string other_volume_root;
    DeployTarget target;
    std::vector<std::string> lines;
    DeploySay say = [this](const std::string& line) { lines.push_back(line); };
};

// Hard links, or copies everywhere.
class PackLaidInAndPutBack : public DeployGame, public ::testing::WithParamInterface<bool> {};

TEST_P(PackLaidInAndPutBack, ShowsTheWinnersThenLeavesTheFolderIdentical)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.force_copy = GetParam();

    ASSERT_EQ(lay_in(options), 0) << all_lines();
    // The later entry wins each path, whatever its letter case, spelled as
    // the game spells it; no second "data" folder appears.
    EXPECT_EQ(read_file(game("Data/a.esp")), "top's a.esp");
    EXPECT_EQ(read_file(game("Data/Textures/sky.dds")), "top's sky");
    EXPECT_EQ(read_file(game("Data/Textures/grass.dds")), "base's grass");
    EXPECT_EQ(read_file(game("Data/Meshes/tree.nif")), "base's tree");
    EXPECT_EQ(read_file(game("settings.ini")), "volume=11");
    EXPECT_EQ(read_file(game("loose.dll")), "a loose file");
    EXPECT_EQ(read_file(game(beyond_ascii)), "a name beyond ASCII");
    EXPECT_FALSE(fs::exists(game("data")) && !fs::equivalent(game("data"), game("Data")));
    // A link shares the mod's file; a rewritten kind is always a copy.
    const std::string esp = mod_set_folder_slashed("G", "P") + "/top/data/A.esp";
    const std::string ini = mod_set_folder_slashed("G", "P") + "/top/Settings.INI";
    EXPECT_EQ(state_of(game("Data/a.esp")).file == state_of(esp).file, !GetParam());
    EXPECT_NE(state_of(game("settings.ini")).file, state_of(ini).file);
    EXPECT_TRUE(fs::exists(journal()));

    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(deploy_path("G", "listing")));
    EXPECT_FALSE(fs::exists(deploy_path("G", "backup")));
    EXPECT_FALSE(fs::exists(overwrite_path("G", "P")) && !fs::is_empty(overwrite_path("G", "P")));
}

// The common case on Windows: the game on another drive than the data
// directory. Everything is copied, moved aside by copying, and back.
class GameOnAnotherVolume : public DeployGame {};

TEST_F(GameOnAnotherVolume, IsLaidInByCopiesAndPutBackIdentical)
{
    if (!move_game_to_another_volume())
        GTEST_SKIP() << "no second volume";
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    ASSERT_EQ(lay_in(), 0) << all_lines();
    EXPECT_TRUE(said("(0 linked, 8 copied)")) << all_lines();
    EXPECT_EQ(read_file(game("Data/a.esp")), "top's a.esp");
    EXPECT_EQ(read_file(deploy_path("G", "backup") + "/Data/a.esp"), "the game's a.esp");
    write_file(game("Saves/one.sav"), "saved");
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_EQ(read_file(kept("Saves/one.sav")), "saved");
}

INSTANTIATE_TEST_SUITE_P(LinkOrCopy, PackLaidInAndPutBack, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Copied" : "Linked";
                         });

// A read-only mod file: Windows removes neither its link nor its copy
// without help.
class ReadOnlyModFile : public DeployGame, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyModFile, IsRemovedFromTheGameFolderAndStaysReadOnly)
{
    add_usual_mods();
    const std::string file = add_mod_file("P", "top/Data/locked.bsa", "read-only");
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(fs::u8path(file), write, fs::perm_options::remove);
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.force_copy = GetParam();
    ASSERT_EQ(lay_in(options), 0) << all_lines();
    EXPECT_EQ(read_file(game("Data/locked.bsa")), "read-only");
    EXPECT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_EQ(fs::status(fs::u8path(file)).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions(fs::u8path(file), fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(LinkOrCopy, ReadOnlyModFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Copied" : "Linked";
                         });

// Which file each path ends up with, for mods that differ in letter case and
// in what is a file and what a folder: the later entry's, spelled as the game
// spells it, else as the lowest entry does.
struct WinnerCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> mod_files;  // SET/path, contents; lowest first
    std::string path;      // in the game folder
    std::string expected;  // its contents; "" when nothing may be there
};

std::ostream& operator<<(std::ostream& out, const WinnerCase& c)
{
    return out << c.label;
}

class WinnersByCase : public DeployGame, public ::testing::WithParamInterface<WinnerCase> {};

TEST_P(WinnersByCase, LayTheLaterEntryOfOnePathWhateverItsCase)
{
    const std::string before = snapshot(game_folder);
    for (const auto& [path, text] : GetParam().mod_files) {
        const size_t slash = path.find('/');
        add_mod_file(path.substr(0, slash), path.substr(slash + 1), text);
    }
    ASSERT_EQ(lay_in(), 0) << all_lines();
    if (GetParam().expected.empty())
        EXPECT_FALSE(fs::exists(game(GetParam().path)));
    else
        EXPECT_EQ(read_file(game(GetParam().path)), GetParam().expected);
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Collisions, WinnersByCase,
    ::testing::Values(
        WinnerCase{"case_only_between_two_mods_of_the_pack",
                   {{"P/a/Data/New/x.txt", "a"}, {"P/b/data/NEW/X.TXT", "b"}},
                   "Data/New/x.txt",
                   "b"},
        WinnerCase{"the_pack_above_the_global_set", {{"P/a/z.bin", "pack"}, {"_global/b/Z.BIN", "global"}},
                   "Z.BIN", "pack"},
        WinnerCase{"a_file_hides_a_lower_folder", {{"P/a/x/inner.txt", "inner"}, {"P/b/X", "file"}}, "x/inner.txt",
                   ""},
        WinnerCase{"a_folder_hides_a_lower_file", {{"P/a/y", "file"}, {"P/b/Y/inner.txt", "inner"}}, "y/inner.txt",
                   "inner"},
        WinnerCase{"the_games_spelling_of_a_folder", {{"P/a/DATA/TEXTURES/moon.dds", "moon"}},
                   "Data/Textures/moon.dds", "moon"}),
    [](const ::testing::TestParamInfo<WinnerCase>& info) { return info.param.label; });

// What the game does while the pack is laid in.
class GameWritesDuringTheRun : public DeployGame {};

TEST_F(GameWritesDuringTheRun, ASaveEndsInTheOverwriteFolderAndIsLaidInNextTime)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    ASSERT_EQ(lay_in(), 0) << all_lines();
    write_file(game("Saves/one.sav"), "saved");
    write_file(game("NewFolder/log.txt"), "a log");
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_EQ(read_file(kept("Saves/one.sav")), "saved");
    EXPECT_EQ(read_file(kept("NewFolder/log.txt")), "a log");

    // The next Play lays the save above the pack.
    ASSERT_EQ(lay_in(), 0) << all_lines();
    EXPECT_EQ(read_file(game("Saves/one.sav")), "saved");
    write_file(game("Saves/one.sav"), "saved again");
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_EQ(read_file(kept("Saves/one.sav")), "saved again");
    // Its own earlier write, changed: no mod of the user's was touched.
    EXPECT_FALSE(said("changed the mod's own file")) << all_lines();
}

TEST_F(GameWritesDuringTheRun, AnEditedCopiedIniGoesToOverwriteAndTheModsFileIsUnchanged)
{
    add_usual_mods();
    const std::string mod_ini = mod_set_folder_slashed("G", "P") + "/top/Settings.INI";
    const std::string mod_ini_before = snapshot(fs::path(mod_ini).parent_path().string());
    const std::string before = snapshot(game_folder);
    ASSERT_EQ(lay_in(), 0) << all_lines();
    write_file(game("settings.ini"), "volume=11\nfov=90");
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_EQ(read_file(kept("settings.ini")), "volume=11\nfov=90");
    EXPECT_EQ(snapshot(fs::path(mod_ini).parent_path().string()), mod_ini_before);
}

TEST_F(GameWritesDuringTheRun, TheGamesOwnFilesChangedOrRemovedStaySoWithALine)
{
    add_usual_mods();
    add_game_file("notes.txt", "the game's notes");
    ASSERT_EQ(lay_in(), 0) << all_lines();
    write_file(game("Game.exe"), "the game, patched");
    fs::remove(game("notes.txt"));
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(read_file(game("Game.exe")), "the game, patched");
    EXPECT_FALSE(fs::exists(kept("Game.exe")));
    EXPECT_TRUE(said("changed its own file \"" + game("Game.exe"))) << all_lines();
    EXPECT_TRUE(said("removed its own file \"" + game("notes.txt"))) << all_lines();
}

TEST_F(GameWritesDuringTheRun, ALinkedModFileTheGameChangedIsNamed)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    ASSERT_EQ(lay_in(), 0) << all_lines();
    // Written through the link: the mod's own file changes.
    {
        std::ofstream out(game("Data/Meshes/tree.nif"), std::ios::binary | std::ios::app);
        out << " and more";
    }
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before);
    EXPECT_TRUE(said("changed the mod's own file \"" + mod_set_folder_slashed("G", "_global") +
                     "/base/Data/Meshes/tree.nif\""))
        << all_lines();
}

// A step of the lay-in that fails (here a moved-aside file's place in the
// backup folder is taken) puts back every step taken before it.
// (Invariant 3 of loader/windows/deploy.h.)
class StepFailingWhileLayingIn : public DeployGame {};

TEST_F(StepFailingWhileLayingIn, PutsBackWhatWasLaidSoFar)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    fs::create_directories(fs::u8path(deploy_path("G", "backup") + "/settings.ini/taken"));
    EXPECT_EQ(lay_in(), 71) << all_lines();
    EXPECT_TRUE(said("cannot lay in the mods")) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    EXPECT_FALSE(fs::exists(journal())) << all_lines();
}

// A link (or a pipe, a device) inside a mod is no file to lay in: copying
// a pipe would never end.
class NoPlainFileInAMod : public DeployGame {};

TEST_F(NoPlainFileInAMod, IsSkippedWithALine)
{
    add_usual_mods();
    const std::string link = mod_set_folder_slashed("G", "P") + "/top/Data/link.esp";
    std::error_code code;
    fs::create_symlink(fs::u8path(mod_set_folder_slashed("G", "P") + "/top/data/A.esp"), fs::u8path(link), code);
    if (code)
        GTEST_SKIP() << "no links here: " << code.message();
    // A link over a lower mod's file leaves that file showing.
    const std::string over = mod_set_folder_slashed("G", "P") + "/top/Data/Meshes/tree.nif";
    fs::create_directories(fs::u8path(over).parent_path());
    fs::create_symlink(fs::u8path(link), fs::u8path(over), code);
    DeployOptions options;
    options.force_copy = true;
    ASSERT_EQ(lay_in(options), 0) << all_lines();
    EXPECT_TRUE(said("\"" + link + "\" is not a plain file")) << all_lines();
    EXPECT_FALSE(fs::exists(game("Data/link.esp")));
    EXPECT_EQ(read_file(game("Data/Meshes/tree.nif")), "base's tree");
    EXPECT_EQ(put_back(), 0) << all_lines();
}

// The usual safe save: the game writes a new file and renames it over one
// laid in. The file at that path is then another one, the game's write: it
// goes to the overwrite folder (never removed), the mod's file stays as it
// was, and the game's own original returns. (Invariants 5 and 6 of
// loader/windows/deploy.h.)
struct SaveRenamedOverCase {
    const char* label;
    std::string path;        // laid in, in the game folder
    bool force_copy;         // else linked, unless copied for its kind
    bool killed_before_put_back;
};

std::ostream& operator<<(std::ostream& out, const SaveRenamedOverCase& c)
{
    return out << c.label;
}

class SaveRenamedOverALaidInFile : public DeployGame, public ::testing::WithParamInterface<SaveRenamedOverCase> {};

TEST_P(SaveRenamedOverALaidInFile, GoesToOverwriteAndTheFolderEndsAsItWas)
{
    add_usual_mods();
    const std::string mods = fs::path(fs::u8path(mod_set_folder_slashed("G", "P"))).parent_path().u8string();
    const std::string mods_before = snapshot(mods);
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.force_copy = GetParam().force_copy;
    ASSERT_EQ(lay_in(options), 0) << all_lines();
    const std::string path = game(GetParam().path);
    write_file(path + ".new", "the game's save");
    fs::rename(fs::u8path(path + ".new"), fs::u8path(path));
    if (GetParam().killed_before_put_back) {
        std::string pack;
        ASSERT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
    } else {
        ASSERT_EQ(put_back(), 0) << all_lines();
    }
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    EXPECT_EQ(read_file(kept(GetParam().path)), "the game's save");
    EXPECT_EQ(snapshot(mods), mods_before);
    EXPECT_TRUE(said("the game replaced \"" + path + "\"")) << all_lines();
    EXPECT_FALSE(said("left in place")) << all_lines();
    EXPECT_FALSE(fs::exists(deploy_path("G", "backup-1")));
    EXPECT_FALSE(fs::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(
    WriteAndRename, SaveRenamedOverALaidInFile,
    ::testing::Values(SaveRenamedOverCase{"over_a_linked_file", "Data/a.esp", false, false},
                      SaveRenamedOverCase{"over_a_copy", "Data/a.esp", true, false},
                      SaveRenamedOverCase{"over_a_copied_ini", "settings.ini", false, false},
                      SaveRenamedOverCase{"over_a_file_with_no_original", "loose.dll", false, false},
                      SaveRenamedOverCase{"over_a_linked_file_then_killed", "Data/a.esp", false, true},
                      SaveRenamedOverCase{"over_a_copy_then_killed", "Data/a.esp", true, true},
                      SaveRenamedOverCase{"over_a_copied_ini_then_killed", "settings.ini", false, true}),
    [](const ::testing::TestParamInfo<SaveRenamedOverCase>& info) { return info.param.label; });

// A lay-in cut short: the game never ran, so a file other than the one laid
// in (a copy cut short, say) is no write of the game's. It stays, and is
// never laid in again from the overwrite folder. (Invariants 5 and 7 of
// loader/windows/deploy.h.)
class OtherFileAfterALayInCutShort : public DeployGame {};

TEST_F(OtherFileAfterALayInCutShort, IsLeftInPlaceWithALineAndTheOriginalIsKept)
{
    add_usual_mods();
    DeployOptions options;
    options.stop_after_step = 12;
    ASSERT_EQ(lay_in(options), deploy_stopped) << all_lines();
    ASSERT_EQ(read_file(game("Data/a.esp")), "top's a.esp");
    // Moved away rather than removed, so that the new file cannot reuse its
    // number on the volume.
    fs::rename(game("Data/a.esp"), root() + "/moved-away.esp");
    write_file(game("Data/a.esp"), "top's a.e");
    std::string pack;
    ASSERT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
    EXPECT_EQ(read_file(game("Data/a.esp")), "top's a.e");
    EXPECT_TRUE(said("left in place: \"" + game("Data/a.esp") + "\"")) << all_lines();
    EXPECT_EQ(read_file(deploy_path("G", "backup-1") + "/Data/a.esp"), "the game's a.esp");
    EXPECT_FALSE(fs::exists(kept("Data/a.esp")));
    EXPECT_FALSE(fs::exists(journal()));
    // Everything else is back.
    EXPECT_EQ(read_file(game("Data/Textures/sky.dds")), "the game's sky");
    EXPECT_FALSE(fs::exists(game("loose.dll")));
}

// A Play killed after each journal step N (as the loader's test switch
// stops it, one N for the lay-in and the put-back), with copies or links,
// the game beside the data directory or on another volume (copies, moves
// aside and back by copying), the game having written a save, changed a
// copied file and saved over a laid-in one by writing a new file and
// renaming it; then the next start's recovery. (Invariants 1, 3, 4 and 9
// of loader/windows/deploy.h.)
class KilledAfterEachStep : public DeployGame,
                            public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {};

TEST_P(KilledAfterEachStep, IsUndoneByTheNextStartToAnIdenticalFolder)
{
    if (std::get<2>(GetParam()) && !move_game_to_another_volume())
        GTEST_SKIP() << "no second volume";
    add_usual_mods();
    const std::string mods = fs::path(fs::u8path(mod_set_folder_slashed("G", "P"))).parent_path().u8string();
    const std::string mods_before = snapshot(mods);
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.stop_after_step = std::get<0>(GetParam());
    options.force_copy = std::get<1>(GetParam());
    const int laid = lay_in(options);
    ASSERT_TRUE(laid == deploy_stopped || laid == 0) << all_lines();
    int put = deploy_stopped;
    if (laid == 0) {
        write_file(game("Saves/one.sav"), "saved");
        write_file(game("settings.ini"), "volume=0");
        write_file(game("Data/a.esp.new"), "saved over a.esp");
        fs::rename(fs::u8path(game("Data/a.esp.new")), fs::u8path(game("Data/a.esp")));
        put = put_back(options);
        ASSERT_TRUE(put == deploy_stopped || put == 0) << all_lines();
    }
    // The table reaches past the last step (with copies 20 of the lay-in,
    // each copy's rename one, and 13 of the put-back).
    if (std::get<0>(GetParam()) == 34) {
        EXPECT_EQ(put, 0);
    }
    std::string pack;
    EXPECT_EQ(recover_unfinished_deploy("G", pack, say), put != 0) << all_lines();
    if (put != 0) {
        EXPECT_EQ(pack, "P");
    }
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    if (laid == 0) {
        EXPECT_EQ(read_file(kept("Saves/one.sav")), "saved");
        EXPECT_EQ(read_file(kept("settings.ini")), "volume=0");
        EXPECT_EQ(read_file(kept("Data/a.esp")), "saved over a.esp");
    }
    EXPECT_EQ(snapshot(mods), mods_before);
    EXPECT_FALSE(fs::exists(deploy_path("G", "backup-1")));
    EXPECT_FALSE(fs::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledAfterEachStep,
                         ::testing::Combine(::testing::Range(0, 35), ::testing::Bool(), ::testing::Bool()));

// The next start that finds a journal: the loader's (before its own lay-in)
// or the program's.
enum class NextStart { loader, program };

std::string start_name(NextStart start)
{
    return start == NextStart::loader ? "by_the_loader" : "by_the_program";
}

// A journal that lies, or whose listing cannot be trusted, is not acted on:
// nothing outside the game's own folder is touched, nothing inside it
// changes, one line says why and what to do, and the journal stays.
// (Invariant 2 of loader/windows/deploy.h; 5 for the claims of the game's own
// files, 8 for the FIFO and the link.)
struct UntrustedJournalCase {
    const char* label;
    const char* because;      // in the line ("": no line needed)
    bool journal_stays;       // false: the journal's claims are refused path by path
};

std::ostream& operator<<(std::ostream& out, const UntrustedJournalCase& c)
{
    return out << c.label;
}

class UntrustedJournal : public DeployGame,
                         public ::testing::WithParamInterface<std::tuple<UntrustedJournalCase, NextStart>> {
protected:
    void SetUp() override
    {
        DeployGame::SetUp();
        add_usual_mods();
        // A folder of the user's, as Wine's Documents link leads to the home.
        documents = root() + "/Documents";
        write_file(documents + "/letter.txt", "dear");
        write_file(documents + "/Photos/one.jpg", "a photo");
        make_old(documents + "/letter.txt", 100);
        fs::create_directories(fs::u8path(deploy_path("G", "")));
    }

    // The journal of a finished lay-in into `folder` that laid every file
    // of `files` there, each with the identity the disk gives it now.
    std::string journal_claiming(const std::string& folder, const std::vector<std::string>& files,
                                 bool with_asides = false)
    {
        JournalStep begin;
        begin.kind = StepKind::begin;
        begin.source = "P";
        begin.game_folder = folder;
        std::string text = journal_record(begin);
        for (const std::string& file : files) {
            if (with_asides) {
                JournalStep aside;
                aside.kind = StepKind::aside;
                aside.path = file;
                text += journal_record(aside);
            }
            const DeployFileState state = state_of(folder + "/" + file);
            JournalStep copy;
            copy.kind = StepKind::copy;
            copy.path = file;
            copy.source = root() + "/nowhere/" + file;
            copy.size = state.size;
            copy.time = state.time;
            text += journal_record(copy);
            JournalStep laid = copy;
            laid.kind = StepKind::laid;
            laid.volume = state.volume;
            laid.file = state.file;
            text += journal_record(laid);
        }
        JournalStep done;
        done.kind = StepKind::laid_in;
        return text + journal_record(done);
    }

    std::string listing_of(const std::string& folder)
    {
        std::vector<ListedEntry> entries(1);  // the folder itself first
        entries[0].folder = true;
        entries[0].time = state_of(folder).time;
        for (fs::recursive_directory_iterator it(fs::u8path(folder)), end; it != end; ++it) {
            ListedEntry entry;
            entry.path = it->path().lexically_relative(fs::u8path(folder)).generic_u8string();
            entry.folder = it->is_directory();
            const DeployFileState state = state_of(it->path().u8string());
            entry.size = entry.folder ? 0 : state.size;
            entry.time = state.time;
            entries.push_back(entry);
        }
        return listing_text(entries);
    }

    // The journal's case, written into DATA/deploy/G/.
    void write_case(const std::string& label)
    {
        const std::string listing = deploy_path("G", "listing");
        const std::string own = journal_claiming(game_folder, {"Game.exe", "Data/a.esp"});
        if (label == "names_a_folder_outside_the_game") {
            write_text_file(journal(), journal_claiming(documents, {"letter.txt", "Photos/one.jpg"}));
            write_text_file(listing, "");  // every file there would pass for a new one
        } else if (label == "leads_out_of_the_game_folder") {
            write_text_file(journal(), journal_claiming(game_folder, {"../Documents/letter.txt"}));
            write_text_file(listing, listing_of(game_folder));
        } else if (label == "an_empty_listing") {
            write_text_file(journal(), own);
            write_text_file(listing, "");
        } else if (label == "a_damaged_listing") {
            write_text_file(journal(), own);
            std::string text = listing_of(game_folder);
            text[3] ^= 1;
            write_text_file(listing, text);
        } else if (label == "a_missing_listing") {
            write_text_file(journal(), own);
        } else if (label == "a_listing_that_is_a_folder") {
            write_text_file(journal(), own);
            fs::create_directories(fs::u8path(listing));
        } else if (label == "a_listing_that_is_a_link") {
            write_text_file(root() + "/elsewhere", listing_of(game_folder));
            write_text_file(journal(), own);
            std::error_code code;
            fs::create_symlink(fs::u8path(root() + "/elsewhere"), fs::u8path(listing), code);
            if (code)
                GTEST_SKIP() << "no links here: " << code.message();
        } else if (label == "a_journal_that_is_a_fifo") {
#ifdef _WIN32
            GTEST_SKIP() << "no FIFOs on Windows";
#else
            write_text_file(listing, listing_of(game_folder));
            ASSERT_EQ(::mkfifo(journal().c_str(), 0600), 0);
#endif
        } else if (label == "a_game_that_is_gone") {
            write_text_file(journal(), own);
            write_text_file(listing, listing_of(game_folder));
            fs::remove(fs::u8path(game_file_path("G")));
        } else if (label == "a_game_moved_to_another_folder") {
            write_text_file(journal(), own);
            write_text_file(listing, listing_of(game_folder));
            fs::create_directories(fs::u8path(documents + "/Game"));
            write_file(game_file_path("G"), game_file_text(documents + "/Game/Game.exe", documents + "/Game"));
        } else if (label == "a_pack_that_is_no_name") {
            JournalStep begin;
            begin.kind = StepKind::begin;
            begin.source = "../../../Documents";  // the overwrite folder would be there
            begin.game_folder = game_folder;
            write_text_file(journal(), journal_record(begin) + own.substr(own.find('\n') + 1));
            write_text_file(listing, listing_of(game_folder));
        } else if (label == "claims_the_games_own_files") {
            write_text_file(journal(), own);
            write_text_file(listing, listing_of(game_folder));
        } else if (label == "claims_the_games_own_files_as_moved_aside") {
            write_text_file(journal(), journal_claiming(game_folder, {"Game.exe", "Data/a.esp"}, true));
            write_text_file(listing, listing_of(game_folder));
        }
    }

    std::string documents;
};

TEST_P(UntrustedJournal, ChangesNothingAndSaysWhy)
{
    const UntrustedJournalCase& the_case = std::get<0>(GetParam());
    write_case(the_case.label);
    if (IsSkipped())
        return;
    const std::string documents_before = snapshot(documents);
    const std::string before = snapshot(game_folder);
    console_lines.clear();
    if (std::get<1>(GetParam()) == NextStart::loader) {
        // As the loader starts: the undo, then its own lay-in, refused while
        // the journal stays.
        std::string pack;
        EXPECT_EQ(recover_unfinished_deploy("G", pack, say), !the_case.journal_stays) << all_lines();
        const int status = lay_in();
        if (the_case.journal_stays) {
            EXPECT_EQ(status, 65) << all_lines();
        }
    } else {
        undo_unfinished_laid_in_plays();
        for (const std::string& line : console_lines)
            lines.push_back(line);
    }
    EXPECT_EQ(snapshot(documents), documents_before) << all_lines();
    if (*the_case.because != '\0') {
        EXPECT_TRUE(said(the_case.because)) << all_lines();
    }
    if (the_case.journal_stays) {
        EXPECT_EQ(snapshot(game_folder), before) << all_lines();
        EXPECT_TRUE(said("nothing was changed and the journal stays")) << all_lines();
        EXPECT_TRUE(fs::exists(fs::u8path(journal())) || fs::is_symlink(fs::u8path(journal())));
    } else {
        // Each claim refused; what the loader's own Play then lays in it
        // puts back.
        EXPECT_EQ(read_file(game("Game.exe")), "the game");
        EXPECT_EQ(read_file(game("Data/a.esp")).empty(), false);
        if (std::get<1>(GetParam()) == NextStart::program) {
            EXPECT_EQ(snapshot(game_folder), before) << all_lines();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lies, UntrustedJournal,
    ::testing::Combine(
        ::testing::Values(
            UntrustedJournalCase{"names_a_folder_outside_the_game", "which is not the game's folder", true},
            UntrustedJournalCase{"leads_out_of_the_game_folder", "leads out of the game folder", true},
            UntrustedJournalCase{"an_empty_listing", "is empty", true},
            UntrustedJournalCase{"a_damaged_listing", "is damaged", true},
            UntrustedJournalCase{"a_missing_listing", "is missing", true},
            UntrustedJournalCase{"a_listing_that_is_a_folder", "not a plain file", true},
            UntrustedJournalCase{"a_listing_that_is_a_link", "link", true},
            UntrustedJournalCase{"a_journal_that_is_a_fifo", "not a plain file", true},
            UntrustedJournalCase{"a_game_that_is_gone", "is gone", true},
            UntrustedJournalCase{"a_game_moved_to_another_folder", "which is not the game's folder", true},
            UntrustedJournalCase{"a_pack_that_is_no_name", "no plain folder name", true},
            UntrustedJournalCase{"claims_the_games_own_files", "is the game's own file", false},
            UntrustedJournalCase{"claims_the_games_own_files_as_moved_aside", "", false}),
        ::testing::Values(NextStart::loader, NextStart::program)),
    [](const ::testing::TestParamInfo<std::tuple<UntrustedJournalCase, NextStart>>& info) {
        return std::string(std::get<0>(info.param).label) + "_" + start_name(std::get<1>(info.param));
    });

// A kill in the middle of copying a large file: of a mod's file into the
// game folder (beside the data directory, or on another volume), or of the
// game's own file into the backup folder across volumes. Copies are made
// under a temporary name and placed only once whole, flushed and recorded:
// the next start finds the game's file where it was, removes the piece, and
// leaves the folder as it was. (Invariant 4 of loader/windows/deploy.h, with 3
// and 7.)
enum class CutCopy { mod_file, mod_file_on_another_volume, backup_across_volumes };

std::string cut_copy_name(CutCopy cut)
{
    switch (cut) {
    case CutCopy::mod_file: return "a_mod_file";
    case CutCopy::mod_file_on_another_volume: return "a_mod_file_on_another_volume";
    default: return "the_games_file_into_the_backup_across_volumes";
    }
}

class KilledDuringACopy : public DeployGame,
                          public ::testing::WithParamInterface<std::tuple<CutCopy, NextStart>> {
protected:
    // The number of the step whose record starts with `record` (the steps
    // are counted from 1, after the journal's first record).
    long step_of(const std::string& record)
    {
        DeployOptions options;
        options.force_copy = true;
        options.stop_after_step = 0;
        EXPECT_EQ(lay_in(options), deploy_stopped) << all_lines();
        options.stop_after_step = 1;  // the records of the first batch are written ahead of it
        lines.clear();
        std::string pack;
        EXPECT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
        EXPECT_EQ(lay_in(options), deploy_stopped) << all_lines();
        const std::string text = read_file(journal());
        EXPECT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
        long step = 0;
        for (size_t start = text.find('\n') + 1; start < text.size(); start = text.find('\n', start) + 1) {
            ++step;
            if (text.compare(start, record.size(), record) == 0)
                return step;
        }
        ADD_FAILURE() << "no record " << record << " in " << text;
        return 0;
    }

    // True when a temporary copy is left below `folder`.
    static bool holds_parts(const std::string& folder)
    {
        std::error_code code;
        for (fs::recursive_directory_iterator it(fs::u8path(folder), code), end; !code && it != end;
             it.increment(code))
            if (it->path().u8string().find(".tallowick-part") != std::string::npos)
                return true;
        return false;
    }
};

TEST_P(KilledDuringACopy, LeavesTheGamesFileAndNoPieceAfterTheNextStart)
{
    const CutCopy cut = std::get<0>(GetParam());
    if (cut != CutCopy::mod_file && !move_game_to_another_volume())
        GTEST_SKIP() << "no second volume";
    add_usual_mods();
    add_game_file("Data/big.bsa", std::string(1 << 20, 'g'));
    add_mod_file("P", "top/Data/big.bsa", std::string(4 << 20, 'm'));
    const std::string before = snapshot(game_folder);
    const std::string mods = fs::path(fs::u8path(mod_set_folder_slashed("G", "P"))).parent_path().u8string();
    const std::string mods_before = snapshot(mods);

    DeployOptions options;
    options.force_copy = true;
    if (cut == CutCopy::backup_across_volumes) {
        // Stopped before the move aside, then the piece a kill during its
        // copy leaves in the backup folder.
        options.stop_after_step = step_of("aside\tData/big.bsa") - 1;
        ASSERT_EQ(lay_in(options), deploy_stopped) << all_lines();
        write_file(deploy_path("G", "backup") + "/Data/big.bsa.tallowick-part", std::string(300 << 10, 'g'));
    } else {
        // Stopped once the copy is written, then cut to the piece a kill
        // during it leaves.
        options.stop_after_step = step_of("copy\tData/big.bsa");
        ASSERT_EQ(lay_in(options), deploy_stopped) << all_lines();
        const std::string part = game("Data/big.bsa.tallowick-part");
        ASSERT_TRUE(fs::exists(fs::u8path(part))) << all_lines();
        fs::resize_file(fs::u8path(part), 68 << 10);
        EXPECT_FALSE(fs::exists(fs::u8path(game("Data/big.bsa"))));
    }

    lines.clear();
    console_lines.clear();
    if (std::get<1>(GetParam()) == NextStart::loader) {
        std::string pack;
        EXPECT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
    } else {
        undo_unfinished_laid_in_plays();
        EXPECT_TRUE(std::find(console_lines.begin(), console_lines.end(),
                              "[ INFO ] An unfinished Play of G with P was undone.") != console_lines.end());
    }
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    EXPECT_EQ(snapshot(mods), mods_before);
    EXPECT_FALSE(holds_parts(game_folder));
    EXPECT_FALSE(holds_parts(deploy_path("G", "")));
    EXPECT_FALSE(fs::exists(fs::u8path(deploy_path("G", "backup-1"))));
    EXPECT_FALSE(fs::exists(fs::u8path(journal())));
    EXPECT_FALSE(said("left in place")) << all_lines();

    // And the next Play lays the whole file in.
    ASSERT_EQ(lay_in(), 0) << all_lines();
    EXPECT_EQ(state_of(game("Data/big.bsa")).size, 4u << 20);
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
}

INSTANTIATE_TEST_SUITE_P(
    CutShort, KilledDuringACopy,
    ::testing::Combine(::testing::Values(CutCopy::mod_file, CutCopy::mod_file_on_another_volume,
                                         CutCopy::backup_across_volumes),
                       ::testing::Values(NextStart::loader, NextStart::program)),
    [](const ::testing::TestParamInfo<std::tuple<CutCopy, NextStart>>& info) {
        return cut_copy_name(std::get<0>(info.param)) + "_" + start_name(std::get<1>(info.param));
    });

// A journal whose last record a kill or a power cut cut short. (Invariants
// 1 and 3 of loader/windows/deploy.h.)
class TornJournal : public DeployGame, public ::testing::WithParamInterface<int> {};

TEST_P(TornJournal, IsReadUpToItsLastWholeStepAndTheRestCheckedOnTheDisk)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.stop_after_step = 6;
    ASSERT_EQ(lay_in(options), deploy_stopped) << all_lines();
    // The records of steps not yet taken (a batch is written ahead), then the
    // next record cut after `GetParam()` bytes.
    const std::string text = read_file(journal());
    const size_t last_line = text.rfind('\n', text.size() - 2) + 1;
    const std::string torn_record = text.substr(last_line, static_cast<size_t>(GetParam()));
    write_text_file(journal(), text.substr(0, last_line) + torn_record);
    std::string pack;
    ASSERT_TRUE(recover_unfinished_deploy("G", pack, say));
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    EXPECT_EQ(said("holds a damaged or unfinished record"), GetParam() > 0) << all_lines();
}

TEST_F(TornJournal, WithADamagedRecordInTheMiddleStillEndsWithTheFolderAsItWas)
{
    add_usual_mods();
    const std::string before = snapshot(game_folder);
    DeployOptions options;
    options.force_copy = true;
    ASSERT_EQ(lay_in(options), 0) << all_lines();
    // The record of the copy of a new file: that file then passes for one
    // the game made, and is kept rather than removed.
    std::string text = read_file(journal());
    const size_t record = text.find("copy\tData/Textures/grass.dds");
    ASSERT_NE(record, std::string::npos) << text;
    text[record + 8] ^= 1;
    write_text_file(journal(), text);
    std::string pack;
    ASSERT_TRUE(recover_unfinished_deploy("G", pack, say)) << all_lines();
    EXPECT_EQ(snapshot(game_folder), before) << all_lines();
    EXPECT_TRUE(said("holds a damaged or unfinished record")) << all_lines();
    EXPECT_EQ(read_file(kept("Data/Textures/grass.dds")), "base's grass");
}

INSTANTIATE_TEST_SUITE_P(CutAfter, TornJournal, ::testing::Values(0, 1, 5, 20, 60));

TEST(JournalText, ReadsEveryWholeRecordOfEachCutAndNothingAfterIt)
{
    std::vector<JournalStep> steps(3);
    steps[0].kind = StepKind::begin;
    steps[0].source = "P\twith a tab";
    steps[0].game_folder = "C:\\Games\\G";
    steps[1].kind = StepKind::link;
    steps[1].path = "Data/a.esp";
    steps[1].size = 12;
    steps[1].time = -5;
    steps[1].file = 77;
    steps[2].kind = StepKind::aside;
    steps[2].path = "line\nbreak";
    std::string text;
    std::vector<size_t> ends;
    for (const JournalStep& step : steps) {
        text += journal_record(step);
        ends.push_back(text.size());
    }
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        bool torn = false;
        const std::vector<JournalStep> read = read_journal_text(text.substr(0, cut), torn);
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut)
            ++whole;
        ASSERT_EQ(read.size(), whole) << "cut at " << cut;
        EXPECT_EQ(torn, cut != 0 && (whole == 0 || ends[whole - 1] != cut)) << "cut at " << cut;
    }
    bool torn = false;
    const std::vector<JournalStep> read = read_journal_text(text, torn);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].source, "P\twith a tab");
    EXPECT_EQ(read[0].game_folder, "C:\\Games\\G");
    EXPECT_EQ(read[1].time, -5);
    EXPECT_EQ(read[1].file, 77u);
    EXPECT_EQ(read[2].path, "line\nbreak");
    // One changed byte in the middle: that record is left out, the whole
    // ones around it are read.
    std::string damaged = text;
    damaged[ends[0] + 3] ^= 1;
    const std::vector<JournalStep> around = read_journal_text(damaged, torn);
    ASSERT_EQ(around.size(), 2u);
    EXPECT_EQ(around[1].path, "line\nbreak");
    EXPECT_TRUE(torn);
    // A listing is never read around a damaged line.
    std::vector<ListedEntry> listed(2);
    listed[0].path = "a";
    listed[1].path = "b";
    std::string listing = listing_text(listed);
    listing[2] ^= 1;
    std::vector<ListedEntry> read_back;
    EXPECT_FALSE(read_listing_text(listing, read_back));
}

// The folders a pack may never be laid into.
class RefusedTarget : public DeployGame {
protected:
    void expect_refused(const std::string& folder, const std::string& because)
    {
        const std::string before = snapshot(game_folder);
        target.game_folder = folder;
        const std::string problem = check_deploy_target(target, plan());
        EXPECT_NE(problem.find(because), std::string::npos) << folder << ": " << problem;
        lines.clear();
        EXPECT_EQ(deploy_lay_in(target, plan(), DeployOptions(), say), 65) << folder;
        EXPECT_TRUE(said("refused: ")) << all_lines();
        EXPECT_FALSE(fs::exists(journal()));
        EXPECT_EQ(snapshot(game_folder), before);
    }
};

TEST_F(RefusedTarget, TheRootTheHomeAndTheDataDirectoryEitherWay)
{
#ifdef _WIN32
    const char* const home = "USERPROFILE";
#else
    const char* const home = "HOME";
#endif
    const char* const saved_home = std::getenv(home);
    const std::string saved = saved_home ? saved_home : "";
    add_usual_mods();
    expect_refused(fs::path(game_folder).root_path().string(), "root");
    set_environment(home, game_folder);
    expect_refused(game_folder, "profile folder");
    set_environment(home, saved);
    expect_refused(data() + "mods", "inside the data directory");
    expect_refused(root(), "holds the data directory");
    expect_refused("games/G", "absolute");
#ifdef _WIN32
    expect_refused(deploy_windows_folder(), "Windows folder");
#endif
    expect_refused(root() + "/nowhere", "does not exist");
}

TEST_F(RefusedTarget, AFolderTheUserCannotWrite)
{
    add_usual_mods();
    fs::permissions(game_folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (deploy_folder_writable(game_folder)) {
        fs::permissions(game_folder, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "the test runs with rights to write anywhere";
    }
    expect_refused(game_folder, "move the game");
    fs::permissions(game_folder, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(RefusedTarget, AJournalThatCannotBeWritten)
{
    add_usual_mods();
    fs::create_directories(data() + "deploy");
    write_text_file(deploy_path("G", ""), "a file where the game's folder of journals goes");
    expect_refused(game_folder, "");
    EXPECT_TRUE(said("the journal cannot be written")) << all_lines();
}

// A link planted below the data directory, on the way to a folder the Play
// writes into: the lay-in refuses before anything changes, and a link
// planted while the game runs takes none of its writes; the folder it leads
// to (with a file of its own) stays as it was.
struct PlantedLinkCase {
    const char* label;
    const char* link;  // below the data directory
    bool while_running;
};

class PlantedLinkBelowTheData : public DeployGame, public ::testing::WithParamInterface<PlantedLinkCase> {
protected:
    // `link` below the data directory now leads to a folder outside it that
    // holds a file; false when this system makes no links.
    bool plant(const std::string& link)
    {
        outside = root() + "/outside";
        write_file(outside + "/letter.txt", "a file of the user's");
        fs::create_directories(fs::u8path(data() + link).parent_path());
        std::error_code code;
        fs::remove_all(fs::u8path(data() + link), code);
        fs::create_directory_symlink(fs::u8path(outside), fs::u8path(data() + link), code);
        return !code;
    }
    std::string outside;
};

TEST_P(PlantedLinkBelowTheData, TakesNoWriteAndLeavesItsTargetAlone)
{
    const PlantedLinkCase& c = GetParam();
    add_usual_mods();
    if (!c.while_running) {
        if (!plant(c.link))
            GTEST_SKIP() << "no links here";
        const std::string before = snapshot(game_folder);
        const std::string outside_before = snapshot(outside);
        EXPECT_EQ(lay_in(), 65) << c.label << "\n" << all_lines();
        EXPECT_TRUE(said("it is a link")) << c.label << "\n" << all_lines();
        EXPECT_EQ(snapshot(game_folder), before) << c.label;
        EXPECT_EQ(snapshot(outside), outside_before) << c.label;
        return;
    }
    ASSERT_EQ(lay_in(), 0) << all_lines();
    write_file(game("Saves/slot1.sav"), "saved by the game");
    if (!plant(c.link))
        GTEST_SKIP() << "no links here";
    const std::string outside_before = snapshot(outside);
    put_back();
    EXPECT_EQ(snapshot(outside), outside_before) << c.label << "\n" << all_lines();
    EXPECT_TRUE(said("it is a link")) << c.label << "\n" << all_lines();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLinkBelowTheData,
    ::testing::Values(PlantedLinkCase{"the game's overwrite folder", "overwrite/G", false},
                      PlantedLinkCase{"the pack's overwrite folder", "overwrite/G/P", false},
                      PlantedLinkCase{"the game's overwrite folder, while the game runs", "overwrite/G", true},
                      PlantedLinkCase{"the pack's overwrite folder, while the game runs", "overwrite/G/P", true}),
    [](const ::testing::TestParamInfo<PlantedLinkCase>& info) {
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(RefusedTarget, ANameWindowsCannotHoldAnywhereInAMod)
{
#ifdef _WIN32
    GTEST_SKIP() << "such a name cannot be made on Windows in the first place";
#endif
    add_usual_mods();
    add_mod_file("P", "top/Data/aux.txt", "a device");
    expect_refused(game_folder, "");
    EXPECT_TRUE(said("Windows cannot hold")) << all_lines();
    lines.clear();
    add_mod_file("P", "nul", "a device");
    EXPECT_NE(check_deploy_target(target, plan()).find("Windows cannot hold"), std::string::npos);
}

// A game shaped like the most modded ones: the executable in its root, the
// mods in Data/, its settings and saves in a Documents-like folder kept per
// pack. Mods reach the root through "@Root" and the settings through
// "@Settings"; the real settings folder is never changed by a Play.
std::string ini_quoted(const std::string& value)
{
    std::string text = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

class DeployFoldersGame : public DeployGame {
protected:
    void SetUp() override
    {
        DeployGame::SetUp();
        documents = root() + "/Documents/My Games/G";
        add_settings();
    }

    void add_settings()
    {
        write_file(documents + "/Prefs.ini", "fov=70");
        write_file(documents + "/Saves/old.sav", "an old save");
        make_old(documents + "/Prefs.ini", 900);
        make_old(documents + "/Saves/old.sav", 900);
        write_layout(true);
    }

    // The settings folder on a volume other than the data directory's:
    // false when there is none.
    bool move_settings_to_another_volume()
    {
#ifdef _WIN32
        const std::string memory = "Z:/dev/shm";
#else
        const std::string memory = "/dev/shm";
#endif
        std::error_code code;
        if (!fs::is_directory(fs::u8path(memory), code) || deploy_same_volume(memory, data()))
            return false;
        other_volume_root = memory + "/tallowick-deploy-test-" + fs::path(root()).filename().u8string();
        fs::remove_all(fs::u8path(root() + "/Documents"));
        documents = other_volume_root + "/Documents/My Games/G";
        add_settings();
        return true;
    }

    void write_layout(bool settings_per_pack, const std::string& extra = "")
    {
        write_file(game_file_path("G"), game_file_text(game_folder + "/Game.exe", game_folder) +
                                            "\n[folders]\nMods = " + ini_quoted(game_folder + "/Data") +
                                            "\nRoot = " + ini_quoted(game_folder) +
                                            "\nSettings = " + ini_quoted(documents) + "\n" + extra +
                                            (settings_per_pack ? "\n[per_pack]\nSettings = \"yes\"\n" : ""));
    }

    void add_folder_mods(const std::string& pack = "P")
    {
        add_mod_file(pack, "skse/@Root/skse_loader.exe", "the script extender");
        add_mod_file(pack, "skse/Scripts/skse.pex", "its scripts");
        add_mod_file(pack, "hd/Textures/SKY.dds", "a sharper sky");
        add_mod_file(pack, "tweaks/@settings/Tweaks.ini", "shadows=high");
    }

    std::string copy(const std::string& pack = "P") const { return per_pack_copy_path("G", pack, "Settings"); }
    std::string in_documents(const std::string& relative) const { return documents + "/" + relative; }

    int lay_in_pack(const std::string& pack, const DeployOptions& options = DeployOptions())
    {
        target.pack = pack;
        return deploy_lay_in(target, read_deploy_plan("G", pack, say), options, say);
    }

    std::string documents;
};

// The settings folder beside the data directory (the pack's copy renamed in
// and out) or on another volume (copied in and back, checked, with a line).
class EveryFolderOfTheGame : public DeployFoldersGame, public ::testing::WithParamInterface<bool> {};

TEST_P(EveryFolderOfTheGame, IsLaidInAndPutBackWithTheGamesWritesWhereTheyBelong)
{
    if (GetParam() && !move_settings_to_another_volume())
        GTEST_SKIP() << "no second volume";
    add_folder_mods();
    const std::string game_before = snapshot(game_folder);
    const std::string documents_before = snapshot(documents);

    ASSERT_EQ(lay_in(), 0) << all_lines();
    EXPECT_EQ(read_file(game("skse_loader.exe")), "the script extender");
    EXPECT_EQ(read_file(game("Data/Scripts/skse.pex")), "its scripts");
    EXPECT_EQ(read_file(game("Data/Textures/sky.dds")), "a sharper sky");
    EXPECT_EQ(read_file(in_documents("Tweaks.ini")), "shadows=high");
    EXPECT_EQ(read_file(in_documents("Saves/old.sav")), "an old save");
    EXPECT_FALSE(fs::exists(fs::u8path(game("Data/@Root"))));
    EXPECT_FALSE(fs::exists(fs::u8path(game("Data/@settings"))));
    EXPECT_FALSE(fs::exists(fs::u8path(game("@Root"))));
    EXPECT_EQ(said("copied in ("), GetParam()) << all_lines();

    write_file(in_documents("Saves/new.sav"), "a new save");
    write_file(in_documents("Prefs.ini"), "fov=90");
    write_file(game("Data/new.esp"), "written in Data");
    write_file(game("root.log"), "written in the root");
    ASSERT_EQ(put_back(), 0) << all_lines();

    EXPECT_EQ(snapshot(game_folder), game_before) << all_lines();
    EXPECT_EQ(snapshot(documents), documents_before) << all_lines();
    EXPECT_EQ(read_file(kept("new.esp")), "written in Data");
    EXPECT_EQ(read_file(kept("@Root/root.log")), "written in the root");
    // What the game wrote in the settings stays in the pack's copy, without the mod's file.
    EXPECT_EQ(read_file(copy() + "/Saves/new.sav"), "a new save");
    EXPECT_EQ(read_file(copy() + "/Prefs.ini"), "fov=90");
    EXPECT_EQ(read_file(copy() + "/Saves/old.sav"), "an old save");
    EXPECT_FALSE(fs::exists(fs::u8path(copy() + "/Tweaks.ini")));
    EXPECT_FALSE(fs::exists(fs::u8path(journal())));
    EXPECT_FALSE(fs::exists(fs::u8path(swapped_aside(documents))));

    // The next Play lays the root's write back in the root, the settings from the copy.
    ASSERT_EQ(lay_in(), 0) << all_lines();
    EXPECT_EQ(read_file(game("root.log")), "written in the root");
    EXPECT_EQ(read_file(game("Data/new.esp")), "written in Data");
    EXPECT_EQ(read_file(in_documents("Saves/new.sav")), "a new save");
    ASSERT_EQ(put_back(), 0) << all_lines();
    EXPECT_EQ(snapshot(game_folder), game_before) << all_lines();
    EXPECT_EQ(snapshot(documents), documents_before) << all_lines();
}

INSTANTIATE_TEST_SUITE_P(SettingsVolume, EveryFolderOfTheGame, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnAnotherVolume" : "BesideTheData";
                         });

class TwoPacks : public DeployFoldersGame {};

TEST_F(TwoPacks, EachKeepsItsOwnSavesAndSettingsAndTheRealFolderStaysAsItWas)
{
    add_folder_mods("P");
    fs::create_directories(fs::u8path(mod_set_folder_slashed("G", "Q")));
    const std::string documents_before = snapshot(documents);
    ASSERT_EQ(lay_in_pack("P"), 0) << all_lines();
    write_file(in_documents("Saves/p.sav"), "P's save");
    ASSERT_EQ(put_back(), 0) << all_lines();

    ASSERT_EQ(lay_in_pack("Q"), 0) << all_lines();
    EXPECT_FALSE(fs::exists(fs::u8path(in_documents("Saves/p.sav"))));
    EXPECT_FALSE(fs::exists(fs::u8path(in_documents("Tweaks.ini"))));
    EXPECT_EQ(read_file(in_documents("Prefs.ini")), "fov=70");
    write_file(in_documents("Saves/q.sav"), "Q's save");
    write_file(in_documents("Prefs.ini"), "fov=100");
    ASSERT_EQ(put_back(), 0) << all_lines();

    ASSERT_EQ(lay_in_pack("P"), 0) << all_lines();
    EXPECT_EQ(read_file(in_documents("Saves/p.sav")), "P's save");
    EXPECT_FALSE(fs::exists(fs::u8path(in_documents("Saves/q.sav"))));
    EXPECT_EQ(read_file(in_documents("Prefs.ini")), "fov=70");
    ASSERT_EQ(put_back(), 0) << all_lines();

    EXPECT_EQ(snapshot(documents), documents_before);
    EXPECT_EQ(read_file(copy("Q") + "/Saves/q.sav"), "Q's save");
    EXPECT_EQ(read_file(copy("Q") + "/Prefs.ini"), "fov=100");
}

// A Play of the game with its folders killed after each journal step N
// (the swap's too), with links or copies, the settings beside the data
// directory or on another volume; then the next start's recovery, the
// loader's or the program's:
// every folder as it was, what the game wrote in the pack's copy or the
// overwrite folders. (Invariants 1, 3, 4, 9 and 11 of loader/windows/deploy.h.)
class FoldersKilledAfterEachStep : public DeployFoldersGame,
                                   public ::testing::WithParamInterface<std::tuple<int, bool, bool, NextStart>> {};

TEST_P(FoldersKilledAfterEachStep, IsUndoneByTheNextStartToIdenticalFolders)
{
    if (std::get<2>(GetParam()) && !move_settings_to_another_volume())
        GTEST_SKIP() << "no second volume";
    add_folder_mods();
    const std::string mods = fs::path(fs::u8path(mod_set_folder_slashed("G", "P"))).parent_path().u8string();
    const std::string mods_before = snapshot(mods);
    const std::string game_before = snapshot(game_folder);
    const std::string documents_before = snapshot(documents);
    DeployOptions options;
    options.stop_after_step = std::get<0>(GetParam());
    options.force_copy = std::get<1>(GetParam());
    const int laid = lay_in(options);
    ASSERT_TRUE(laid == deploy_stopped || laid == 0) << all_lines();
    int put = deploy_stopped;
    if (laid == 0) {
        write_file(in_documents("Saves/new.sav"), "a new save");
        write_file(game("Data/new.esp"), "written in Data");
        write_file(game("root.log"), "written in the root");
        put = put_back(options);
        ASSERT_TRUE(put == deploy_stopped || put == 0) << all_lines();
    }
    // The table reaches past the last step.
    if (std::get<0>(GetParam()) == folders_kill_steps - 1) {
        EXPECT_EQ(put, 0) << all_lines();
    }
    if (std::get<3>(GetParam()) == NextStart::loader) {
        std::string pack;
        EXPECT_EQ(recover_unfinished_deploy("G", pack, say), put != 0) << all_lines();
    } else {
        console_lines.clear();
        undo_unfinished_laid_in_plays();
        EXPECT_EQ(std::find(console_lines.begin(), console_lines.end(),
                            "[ INFO ] An unfinished Play of G with P was undone.") != console_lines.end(),
                  put != 0)
            << all_lines();
        for (const std::string& line : console_lines)
            lines.push_back(line);
    }
    EXPECT_EQ(snapshot(game_folder), game_before) << all_lines();
    EXPECT_EQ(snapshot(documents), documents_before) << all_lines();
    EXPECT_EQ(snapshot(mods), mods_before);
    if (laid == 0) {
        EXPECT_EQ(read_file(copy() + "/Saves/new.sav"), "a new save");
        EXPECT_EQ(read_file(kept("new.esp")), "written in Data");
        EXPECT_EQ(read_file(kept("@Root/root.log")), "written in the root");
    }
    EXPECT_EQ(read_file(copy() + "/Saves/old.sav"), "an old save");
    EXPECT_FALSE(fs::exists(fs::u8path(copy() + "/Tweaks.ini")));
    EXPECT_FALSE(fs::exists(fs::u8path(swapped_aside(documents))));
    EXPECT_FALSE(fs::exists(fs::u8path(journal())));
    EXPECT_FALSE(said("left in place")) << all_lines();
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FoldersKilledAfterEachStep,
                         ::testing::Combine(::testing::Range(0, folders_kill_steps), ::testing::Bool(),
                                            ::testing::Bool(),
                                            ::testing::Values(NextStart::loader, NextStart::program)));

// Game files whose folders cannot be laid into: refused before anything
// changes, with the line that says why.
struct RefusedLayoutCase {
    const char* label;
    const char* because;
};

std::ostream& operator<<(std::ostream& out, const RefusedLayoutCase& c)
{
    return out << c.label;
}

class RefusedLayout : public DeployFoldersGame, public ::testing::WithParamInterface<RefusedLayoutCase> {};

TEST_P(RefusedLayout, ChangesNothing)
{
    add_folder_mods();
    const std::string label = GetParam().label;
    if (label == "a_folder_kept_per_pack_inside_another") {
        write_file(game_file_path("G"), game_file_text(game_folder + "/Game.exe", game_folder) +
                                            "\n[folders]\nMods = " + ini_quoted(game_folder + "/Data") +
                                            "\nRoot = " + ini_quoted(game_folder) + "\n[per_pack]\nMods = \"yes\"\n");
    } else if (label == "two_names_for_one_folder") {
        write_layout(true, "Again = " + ini_quoted(documents + "/") + "\n");
    } else if (label == "a_folder_that_does_not_exist") {
        write_layout(true, "Gone = " + ini_quoted(root() + "/nowhere/G") + "\n");
    } else if (label == "the_data_directory") {
        write_layout(true, "Data = " + ini_quoted(data() + "mods") + "\n");
    } else if (label == "a_journal_for_a_folder_the_game_file_does_not_name") {
        fs::create_directories(fs::u8path(deploy_path("G", "@Elsewhere")));
        write_file(deploy_path("G", "@Elsewhere") + "/journal", "begin\n");
    }
    const std::string game_before = snapshot(game_folder);
    const std::string documents_before = snapshot(documents);
    EXPECT_EQ(lay_in(), 65) << all_lines();
    EXPECT_TRUE(said(GetParam().because)) << all_lines();
    EXPECT_EQ(snapshot(game_folder), game_before);
    EXPECT_EQ(snapshot(documents), documents_before);
    EXPECT_FALSE(fs::exists(fs::u8path(journal())));
    EXPECT_FALSE(fs::exists(fs::u8path(copy())));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedLayout,
    ::testing::Values(
        RefusedLayoutCase{"a_folder_kept_per_pack_inside_another", "lie one inside the other"},
        RefusedLayoutCase{"two_names_for_one_folder", "are one folder"},
        RefusedLayoutCase{"a_folder_that_does_not_exist", "does not exist"},
        RefusedLayoutCase{"the_data_directory", "inside the data directory"},
        RefusedLayoutCase{"a_journal_for_a_folder_the_game_file_does_not_name", "which the game file does not name"}),
    [](const ::testing::TestParamInfo<RefusedLayoutCase>& info) { return info.param.label; });

}  // namespace
