// The loader's decisions without a mount: its command line, the refused
// names and targets, the order of the layers, the staging of file entries,
// the older mount call's option text and the mount-point check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/one_line.h"
#include "loader/loader_plan.h"
#include "loader/loader_request.h"
#include "loader/linux/loader_run.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ the wrapper form on Windows

// The Windows loader passes the launcher's command on as the text of its own
// command line after "--", never split and joined again: the text after the
// options, byte for byte, whatever quotes and backslashes it holds.
struct CommandLineTailCase {
    const char* name;
    std::string line;
    size_t items;
    std::string tail;
};

class WindowsCommandLineTail : public ::testing::TestWithParam<CommandLineTailCase> {};

TEST_P(WindowsCommandLineTail, IsTheTextAfterTheOptions)
{
    EXPECT_EQ(command_line_tail(GetParam().line, GetParam().items), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLineTail,
    ::testing::Values(
        CommandLineTailCase{"SteamsCommand",
                            "\"C:\\Program Files\\Tallowick\\loader.exe\" --game \"Skyrim SE\" -- "
                            "\"D:\\Steam\\steamapps\\common\\Skyrim\\SkyrimSE.exe\" -windowed  \"a  b\"",
                            4,
                            "\"D:\\Steam\\steamapps\\common\\Skyrim\\SkyrimSE.exe\" -windowed  \"a  b\""},
        CommandLineTailCase{"ProgramNameWithoutQuotes", "loader.exe --game G --modpack P --\tgame.exe x", 6,
                            "game.exe x"},
        // The program's name takes no escapes: its backslash before the quote is a character.
        CommandLineTailCase{"BackslashInTheProgramName", "\"C:\\x\\\" --game G -- run", 4, "run"},
        CommandLineTailCase{"EscapedQuotesInAnOption", "l --game \"a\\\"b c\" -- run", 4, "run"},
        CommandLineTailCase{"DoubledQuoteInsideQuotes", "l --game \"a\"\"b c\" -- run", 4, "run"},
        CommandLineTailCase{"EvenBackslashesCloseTheQuote", "l --game \"a\\\\\" -- run", 4, "run"},
        CommandLineTailCase{"NothingAfter", "l --game G --", 4, ""},
        CommandLineTailCase{"TrailingBlanksKept", "l --game G -- run  ", 4, "run  "}),
    [](const ::testing::TestParamInfo<CommandLineTailCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ command line

struct ArgvCase {
    const char* name;
    std::vector<std::string> argv;
    bool accepted;
    const char* error_part;  // part of the error line when refused
};

class LoaderCommandLine : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(LoaderCommandLine, TakesTheFourValuesAndRefusesAnythingElse)
{
    const ArgvCase& c = GetParam();
    LoaderArguments arguments;
    std::string error;
    ASSERT_EQ(parse_loader_arguments(c.argv, arguments, error), c.accepted) << error;
    if (c.accepted) {
        EXPECT_EQ(arguments.exe, "/g/game exe");
        EXPECT_EQ(arguments.cwd, "/g");
        EXPECT_EQ(arguments.game, "Demo");
        EXPECT_EQ(arguments.pack, "Night");
    } else {
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderCommandLine,
    ::testing::Values(
        // The program starts the loader with "--exe" as argv[0].
        ArgvCase{"FromTheProgram",
                 {"--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--modpack", "Night"}, true, ""},
        ArgvCase{"FromAShell",
                 {"/usr/bin/loader.exe", "--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--modpack",
                  "Night"},
                 true, ""},
        ArgvCase{"InAnotherOrder",
                 {"loader.exe", "--modpack", "Night", "--game", "Demo", "--cwd", "/g", "--exe", "/g/game exe"},
                 true, ""},
        ArgvCase{"UnknownOption",
                 {"--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--pack", "Night"}, false, "--pack"},
        ArgvCase{"MissingOption", {"--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo"}, false, "--modpack"},
        ArgvCase{"MissingValue", {"--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--modpack"}, false,
                 "no value"},
        ArgvCase{"RepeatedOption",
                 {"--exe", "/a", "--exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--modpack", "Night"},
                 false, "twice"},
        ArgvCase{"NothingAtAll", {"loader.exe"}, false, "--exe"},
        // From a shell the first item is the program's name, never an option.
        ArgvCase{"ShellNameThenNoExe",
                 {"loader.exe", "/g/game exe", "--cwd", "/g", "--game", "Demo", "--modpack", "Night"}, false,
                 "unknown option"}),
    [](const ::testing::TestParamInfo<ArgvCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ refused names and targets

struct NamesCase {
    const char* name;
    const char* game;
    const char* pack;
    const char* error_part;  // "" when accepted
};

class LoaderNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(LoaderNames, AcceptOnlyPlainFolderNames)
{
    const NamesCase& c = GetParam();
    const std::string problem = check_names(c.game, c.pack);
    if (*c.error_part == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(c.error_part), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderNames,
    ::testing::Values(NamesCase{"Plain", "Demo", "Night", ""}, NamesCase{"Spaces", "My Game", "Pack 2", ""},
                      NamesCase{"GameGoesUp", "..", "Night", "game name"},
                      NamesCase{"GameWithSlash", "a/b", "Night", "game name"},
                      NamesCase{"EmptyGame", "", "Night", "game name"},
                      NamesCase{"PackGoesUp", "Demo", "../../etc", "pack name"},
                      NamesCase{"EmptyPack", "Demo", "", "pack name"},
                      NamesCase{"PackIsTheGlobalSet", "Demo", "_global", "global set"}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

struct TargetCase {
    const char* name;
    const char* target;
    const char* error_part;  // "" when accepted
};

class LoaderTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(LoaderTarget, RefusesFoldersThatMustNotBeLaidOver)
{
    const TargetCase& c = GetParam();
    KeptFolders kept;
    kept.home = "/home/ann";
    kept.data = "/home/ann/.local/share/Quornhal/tallowick/";
    const std::string problem = refused_game_folder(c.target, kept, false);
    if (*c.error_part == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(c.error_part), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderTarget,
    ::testing::Values(TargetCase{"GameFolder", "/home/ann/Games/Demo", ""},
                      TargetCase{"SiblingWithTheSamePrefix", "/home/ann/.local/share/Quornhal/tallowick2", ""},
                      TargetCase{"Root", "/", "root folder"},
                      TargetCase{"Home", "/home/ann", "home folder"},
                      TargetCase{"HomeWithSlash", "/home/ann/", "home folder"},
                      TargetCase{"DataDirectory", "/home/ann/.local/share/Quornhal/tallowick", "lies inside"},
                      TargetCase{"InsideTheData", "/home/ann/.local/share/Quornhal/tallowick/mods/Demo",
                                 "lies inside"},
                      TargetCase{"HoldsTheData", "/home/ann/.local", "holds the data"},
                      TargetCase{"AllHomes", "/home", "holds the data"},
                      TargetCase{"Relative", "Games/Demo", "absolute"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(LoaderPaths, WithinComparesWholeFolderNames)
{
    EXPECT_TRUE(path_is_within("/a/b", "/a"));
    EXPECT_TRUE(path_is_within("/a/b/", "/a/b"));
    EXPECT_TRUE(path_is_within("/a", "/"));
    EXPECT_FALSE(path_is_within("/ab", "/a"));
    EXPECT_FALSE(path_is_within("/a", "/a/b"));
}

// ------------------------------------------------------------ layer order

// One entry of a set folder as a test names it: its name and whether it is
// a folder.
struct DiskEntry {
    std::string name;
    bool folder = false;
};

// The layers of two sets read without an order file: each set's entries as
// on disk, merged in the default order, planned for Play.
LayerPlan plan_layers(const std::string& pack_folder, const std::vector<DiskEntry>& pack_entries,
                      const std::string& global_folder, const std::vector<DiskEntry>& global_entries,
                      const std::string& stage_root, const std::string& game_folder)
{
    auto set_of = [](const std::string& folder, const std::vector<DiskEntry>& entries) {
        std::vector<SetEntry> on_disk;
        for (const DiskEntry& entry : entries)
            on_disk.push_back({entry.name, entry.folder ? SetEntryKind::folder : SetEntryKind::file, true, true});
        ModSet set;
        set.folder = folder;
        set.entries = merge_order({}, on_disk);
        return set;
    };
    return plan_layers(play_plan(set_of(global_folder, global_entries), set_of(pack_folder, pack_entries)),
                       stage_root, game_folder);
}

TEST(LoaderLayers, PackOverGlobalOverGameLaterNamesHigherDotNamesSkipped)
{
    const LayerPlan plan =
        plan_layers("/d/mods/G/P", {{"b-mod", true}, {"a-mod", true}, {".git", true}, {".hidden.ini", false}},
                    "/d/mods/G/_global", {{"z", true}, {"m", true}}, "/d/stage", "/games/g");
    const std::vector<std::string> expected = {"/d/mods/G/P/b-mod", "/d/mods/G/P/a-mod", "/d/mods/G/_global/z",
                                               "/d/mods/G/_global/m", "/games/g"};
    EXPECT_EQ(plan.layers, expected);
    EXPECT_TRUE(plan.staged_files.empty());
    EXPECT_TRUE(plan.staging_folders.empty());
}

TEST(LoaderLayers, OrderIsByBytesNotByLocale)
{
    // 'B' (0x42) < 'a' (0x61) < 0xC3 (first byte of "é").
    const LayerPlan plan = plan_layers("/p", {{"a", true}, {"\xC3\xA9", true}, {"B", true}}, "/g", {}, "/s", "/game");
    const std::vector<std::string> expected = {"/p/\xC3\xA9", "/p/a", "/p/B", "/game"};
    EXPECT_EQ(plan.layers, expected);
}

TEST(LoaderLayers, EachRunOfFileEntriesIsStagedInItsPlaceInTheOrder)
{
    // In byte order: a.ini (file), b (folder), c.cfg, d.dll (files), e (folder).
    const LayerPlan plan = plan_layers(
        "/p", {{"e", true}, {"d.dll", false}, {"b", true}, {"c.cfg", false}, {"a.ini", false}}, "/g",
        {{"x.ini", false}}, "/s", "/game");
    const std::vector<std::string> layers = {"/p/e", "/s/pack-2", "/p/b", "/s/pack-1", "/s/global-1", "/game"};
    EXPECT_EQ(plan.layers, layers);
    const std::vector<std::string> folders = {"/s/pack-1", "/s/pack-2", "/s/global-1"};
    EXPECT_EQ(plan.staging_folders, folders);
    ASSERT_EQ(plan.staged_files.size(), 4u);
    EXPECT_EQ(plan.staged_files[0].source, "/p/a.ini");
    EXPECT_EQ(plan.staged_files[0].destination, "/s/pack-1/a.ini");
    EXPECT_EQ(plan.staged_files[1].destination, "/s/pack-2/c.cfg");
    EXPECT_EQ(plan.staged_files[2].destination, "/s/pack-2/d.dll");
    EXPECT_EQ(plan.staged_files[3].source, "/g/x.ini");
    EXPECT_EQ(plan.staged_files[3].destination, "/s/global-1/x.ini");
}

// The count the load-order window shows is the count the loader mounts.
TEST(LoaderLayers, TheirCountIsThePlansLayerCount)
{
    // Global entries, "|", pack entries: d a folder, f a file.
    for (const std::string kinds : {"|", "d|", "f|f", "ff|ff", "fdf|dff", "ddfffd|ffdfd", "|fdfdf"}) {
        std::vector<PlanEntry> plan;
        bool global = true;
        for (char kind : kinds) {
            if (kind == '|') {
                global = false;
                continue;
            }
            const std::string name = "m" + std::to_string(plan.size());
            plan.push_back({global, name, kind == 'd' ? SetEntryKind::folder : SetEntryKind::file, "/x/" + name});
        }
        EXPECT_EQ(plan_layers(plan, "/s", "/game").layers.size(), plan_layer_count(plan)) << kinds;
    }
}

TEST(LoaderLayers, WithoutModsOnlyTheGameFolder)
{
    const LayerPlan plan = plan_layers("/p", {}, "/g", {}, "/s", "/game");
    EXPECT_EQ(plan.layers, std::vector<std::string>{"/game"});
}

// ------------------------------------------------------------ staging on disk

using LoaderStaging = TempDataDir;

TEST_F(LoaderStaging, LinksFileEntriesAndEmptiesTheOldStage)
{
    const std::string pack = root() + "/pack";
    const std::string stage = root() + "/stage";
    fs::create_directories(pack + "/folder-mod");
    write_text_file(pack + "/a.ini", "a");
    write_text_file(pack + "/b.cfg", "b");
    fs::create_symlink(pack + "/b.cfg", pack + "/link.cfg");
    fs::create_symlink(pack + "/missing", pack + "/dangling.ini");
    fs::create_directories(stage + "/pack-9");
    write_text_file(stage + "/pack-9/old.ini", "old");

    const LayerPlan plan = plan_layers(play_plan(ModSet(), read_mod_set_at(pack, std::string())), stage, "/game");
    std::vector<std::string> lines;
    ASSERT_TRUE(stage_file_entries(plan, stage, [&](const std::string& line) { lines.push_back(line); }));

    EXPECT_FALSE(fs::exists(stage + "/pack-9")) << "an old stage is emptied first";
    EXPECT_EQ(read_text_file(stage + "/pack-1/a.ini"), "a");
    EXPECT_TRUE(fs::equivalent(stage + "/pack-1/a.ini", pack + "/a.ini")) << "a hard link, not a copy";
    // A link entry stands for its file; the staged entry is that file, not a
    // link. It comes after "folder-mod", so in the second run of files.
    EXPECT_FALSE(fs::is_symlink(stage + "/pack-2/link.cfg"));
    EXPECT_EQ(read_text_file(stage + "/pack-2/link.cfg"), "b");
    // A dangling link is skipped with a line; the rest is staged.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stage + "/pack-1/dangling.ini")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("dangling.ini"), std::string::npos) << lines[0];
}

TEST_F(LoaderStaging, AWorkFolderLeftWithModeZeroIsMadeUsable)
{
    const std::string work = root() + "/work";
    fs::create_directories(work + "/work/inner");
    fs::permissions(work + "/work/inner", fs::perms::none);
    fs::permissions(work + "/work", fs::perms::none);

    make_work_folder_usable(work);

    EXPECT_EQ(fs::status(work + "/work").permissions() & fs::perms::owner_all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(work + "/work/inner").permissions() & fs::perms::owner_all, fs::perms::owner_all);
}

// ------------------------------------------------------------ log lines, mount points

// A line break in a value (a game name from the command line) once forged a
// log line of its own.
TEST(LoaderLogLines, ControlCharactersInValuesStayOnOneLine)
{
    EXPECT_EQ(escape_control_characters("game \"Demo\n[2026-01-01 00:00:00] result: exit status 0\""),
              "game \"Demo\\n[2026-01-01 00:00:00] result: exit status 0\"");
    EXPECT_EQ(escape_control_characters(std::string("a\tb\rc\x1b[31md\x7f\0e", 14)),
              "a\\tb\\rc\\x1b[31md\\x7f\\x00e");
    EXPECT_EQ(escape_control_characters("Spiel \xc3\xa4 \\ ok"), "Spiel \xc3\xa4 \\ ok") << "UTF-8 and backslashes stay";
}

TEST(LoaderMountPoints, ReadsTheFifthFieldAndDecodesEscapes)
{
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:35 / /home/ann/My\\040Games/Demo/Data rw - tmpfs tmpfs rw\n"
        "41 22 0:36 / /proc rw - proc proc rw\n";
    const std::vector<std::string> points = mount_points_of(mountinfo);
    const std::vector<std::string> expected = {"/", "/home/ann/My Games/Demo/Data", "/proc"};
    EXPECT_EQ(points, expected);

    EXPECT_EQ(mount_point_below(points, {"/mods/a", "/home/ann/My Games/Demo"}), "/home/ann/My Games/Demo/Data");
    // A layer that is itself a mount point is fine; only mounts below it fail.
    EXPECT_EQ(mount_point_below(points, {"/proc", "/home/ann/My Games/Demo/Data"}), "");
}

TEST(LoaderWindowsPrograms, AreTheFilesStartingWithMZ)
{
    EXPECT_TRUE(is_windows_program("MZ"));
    EXPECT_TRUE(is_windows_program(std::string("MZ\x90\0", 4)));
    EXPECT_FALSE(is_windows_program("#!/bin/sh"));
    EXPECT_FALSE(is_windows_program("M"));
    EXPECT_FALSE(is_windows_program(""));
}

}  // namespace
