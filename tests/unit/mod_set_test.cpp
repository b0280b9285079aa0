// The mod-set model: the order file against what is on disk, the plan for
// Play and its layers, moving entries, and the "matches nothing" check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "modset/mod_set.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// A set as one line: "+name" on, "-name" off, "~" before a line that names
// nothing on disk, "/" after a folder's name.
std::string shown(const std::vector<SetEntry>& entries)
{
    std::string text;
    for (const SetEntry& entry : entries) {
        // Entries are separated by single spaces.
        if (!text.empty())
            text += ' ';
        // An entry not on disk never gets "/", because the code checks present before kind.
        if (!entry.present)
            text += '~';
        text += entry.enabled ? '+' : '-';
        text += entry.name;
        if (entry.present && entry.kind == SetEntryKind::folder)
            text += '/';
    }
    return text;
}

struct OrderCase {
    const char* label;
    std::vector<std::string> folders;   // on disk
    std::vector<std::string> files;     // on disk
    bool has_file;                       // an order file at all
    std::string order;                   // its text
    std::string expected;                // shown(entries)
    std::vector<std::string> problems;   // a phrase of each problem line, in order
};

// Lets gtest print a case by its label in failure messages.
std::ostream& operator<<(std::ostream& out, const OrderCase& c)
{
    return out << c.label;
}

// A data directory of its own for the tests that read and write sets.
class ModSetFiles : public TempDataDir {};

// The game "G" with an empty global set; each case fills it and its order file.
class OrderFileForms : public TempDataDir, public ::testing::WithParamInterface<OrderCase> {
protected:
    // Has no trailing separator, so the code below adds "/" before each name.
    std::string folder() const { return mod_set_folder_slashed("G", "_global"); }
};

TEST_P(OrderFileForms, GiveTheOrderTheFileSaysWithASoundDefaultForAnythingElse)
{
    const OrderCase& c = GetParam();
#ifdef _WIN32
    // Windows holds neither a name with a line break nor two names that
    // differ only in letter case.
    if (std::string(c.label).find("LineBreak") != std::string::npos || std::string(c.label) == "LetterCaseCounts")
        GTEST_SKIP() << "no such names on Windows";
#endif
    fs::create_directories(folder());
    for (const std::string& name : c.folders)
        fs::create_directories(folder() + "/" + name);
    for (const std::string& name : c.files)
        write_text_file(folder() + "/" + name, "mod");
    if (c.has_file) {
        // The order folder is made only for cases that write a file.
        fs::create_directories(order_folder("G"));
        write_text_file(order_file_path("G", "_global"), c.order);
    }

    const ModSet set = read_mod_set("G", "_global");

    // Whatever the order file says, `listed` keeps the listing's order, which
    // the mod windows show: each entry on disk once.
    std::vector<std::string> listing, listed;
    // The directory listing is the reference for set.listed, in its own enumeration order.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
        listing.push_back(entry.path().filename().string());
    // listed holds indices into entries; each must point to a present entry, and their names in
    // turn must equal the listing.
    for (const size_t index : set.listed) {
        ASSERT_LT(index, set.entries.size());
        EXPECT_TRUE(set.entries[index].present);
        listed.push_back(set.entries[index].name);
    }
    EXPECT_EQ(listed, listing);

    EXPECT_EQ(set.folder, folder());
    // For G and _global the order file is order/G/_global.txt under the data directory.
    EXPECT_EQ(set.order_file, data_directory() + "order/G/_global.txt");
    EXPECT_EQ(shown(set.entries), c.expected);
    ASSERT_EQ(set.problems.size(), c.problems.size()) << ::testing::PrintToString(set.problems);
    for (size_t i = 0; i < c.problems.size(); ++i) {
        // Each problem must hold its phrase and the order file's path as path_for_line writes it.
        EXPECT_NE(set.problems[i].find(c.problems[i]), std::string::npos) << set.problems[i];
        EXPECT_NE(set.problems[i].find(path_for_line(set.order_file)), std::string::npos) << set.problems[i];
    }
}

// Byte order puts .git before C.ini before a.esp before b, since '.' < 'C' < 'a'. In the last-line
// case, c and a lead in the file's order, then b and d follow in byte order: "+c/ -a +b/ +d". When
// a name appears twice, only its first line counts and the second is reported as "twice". Lines
// with a path, ".", ".." or an empty name are dropped with a single problem. A name with a line
// break cannot appear in the file, so with one present it follows the others, still on.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderFileForms,
    ::testing::Values(
        OrderCase{"NoFileIsByteOrderAllOn", {"b", ".git"}, {"a.esp", "C.ini"}, false, "",
                  "+.git/ +C.ini +a.esp +b/", {}},
        OrderCase{"AnEmptyFileIsTheSame", {"b"}, {"a"}, true, "", "+a +b/", {}},
        OrderCase{"LastLineWinsNamedFirstTheRestAfterInByteOrder", {"b", "c"}, {"a", "d"}, true, "+c\n-a\n",
                  "+c/ -a +b/ +d", {}},
        OrderCase{"LinesNamingNothingKeepTheirPlace", {"a", "b"}, {}, true, "+b\n-gone\n+a\n",
                  "+b/ ~-gone +a/", {}},
        OrderCase{"TheFirstOfTwoLinesCounts", {"a", "b"}, {}, true, "-a\n+b\n+a\n", "-a/ +b/", {"twice"}},
        OrderCase{"DotNamesAreEntriesLikeAnyOther", {".git"}, {"a"}, true, "-.git\n+a\n", "-.git/ +a", {}},
        OrderCase{"AByteOrderMarkAndCrLfAreRead", {"a", "b"}, {}, true, "\xEF\xBB\xBF-b\r\n+a\r\n", "-b/ +a/",
                  {"byte-order mark", "CR LF"}},
        OrderCase{"ALastLineWithoutLineEndCounts", {"a", "b"}, {}, true, "+b\n-a", "+b/ -a/", {}},
        OrderCase{"BlankLinesAreSkippedSilently", {"a", "b"}, {}, true, "\n\n-b\n\n", "-b/ +a/", {}},
        OrderCase{"NulBytesDropTheirLine", {"a", "b"}, {}, true, std::string("-a\0x\n-b\n", 8), "-b/ +a/",
                  {"NUL"}},
        OrderCase{"GarbageLinesAreDropped", {"a", "b"}, {}, true, "hello\n*a\n \n-b\n\x01\xff\n", "-b/ +a/",
                  {"neither"}},
        OrderCase{"NamesReachingOutsideTheSetAreDropped",
                  {"a"},
                  {},
                  true,
                  "-../a\n-a/b\n-.\n-..\n-\n-\\a\n-/\n+a\n",
                  "+a/",
                  {"no plain entry"}},
        OrderCase{"ANameWithALineBreakStaysOnAfterTheOthers", {"a", "b"}, {"0\nline"}, true, "-b\n",
                  "-b/ +a/ +0\nline", {}},
        OrderCase{"WithoutAFileANameWithALineBreakKeepsItsByteOrderPlace", {"a"}, {"0\nline"}, false, "",
                  "+0\nline +a/", {}},
        OrderCase{"LetterCaseCounts", {"a", "A"}, {}, true, "-a\n", "-a/ +A/", {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.label); });

TEST_F(ModSetFiles, AnOrderFileOfFiftyMegabytesIsIgnoredWithALine)
{
    fs::create_directories(mod_set_folder_slashed("G", "P") + "/b");
    fs::create_directories(mod_set_folder_slashed("G", "P") + "/a");
    fs::create_directories(order_folder("G"));
    std::string huge = "-b\n";
    // resize pads the first line with '+' to exactly 52,428,800 bytes, 50 MiB.
    huge.resize(50u * 1024 * 1024, '+');
    write_text_file(order_file_path("G", "P"), huge);

    const ModSet set = read_mod_set("G", "P");

    // The whole file is ignored, even its valid first line "-b", so both entries are on and in
    // byte order.
    EXPECT_EQ(shown(set.entries), "+a/ +b/");
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_NE(set.problems[0].find("larger than"), std::string::npos) << set.problems[0];
}

TEST_F(ModSetFiles, AnOrderFileThatIsNoFileIsIgnoredWithALine)
{
    fs::create_directories(mod_set_folder_slashed("G", "P") + "/a");
    // A folder at the order file's path, which reading must report while falling back to the
    // default order.
    fs::create_directories(order_file_path("G", "P"));

    const ModSet set = read_mod_set("G", "P");

    EXPECT_EQ(shown(set.entries), "+a/");
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_NE(set.problems[0].find("not a regular file"), std::string::npos) << set.problems[0];
}

namespace {

// One name beside the mod "a" in a set's folder.
struct PassingNameCase {
    const char* label;
    const char* name;
    bool folder;
    const char* expected;  // shown(entries)
};

// Lets gtest print a case by its label in failure messages.
std::ostream& operator<<(std::ostream& out, const PassingNameCase& c)
{
    return out << c.label;
}

class InstallsPassingNames : public TempDataDir, public ::testing::WithParamInterface<PassingNameCase> {};

}  // namespace

// What an install leaves in a set's folder while it runs (and a kill may
// leave for the next start) is no mod: not listed, never played; names that
// only look alike are entries as any other.
TEST_P(InstallsPassingNames, AreNoEntriesOfTheSet)
{
    const PassingNameCase& c = GetParam();
    const std::string folder = mod_set_folder_slashed("G", "P");
    fs::create_directories(folder + "/a");
    // The marker case writes two lines of text, so its content is present while only its name is
    // under test.
    if (c.folder)
        fs::create_directories(folder + "/" + c.name);
    else
        write_text_file(folder + "/" + c.name, "Mod-1\nMod-2\n");

    const ModSet set = read_mod_set("G", "P");

    EXPECT_EQ(shown(set.entries), c.expected);
    // With no order file every entry comes from the listing, so listed and entries have the same
    // size.
    EXPECT_EQ(set.listed.size(), set.entries.size());
    EXPECT_TRUE(set.problems.empty()) << ::testing::PrintToString(set.problems);
}

// A dot, then installing, replaced or update, a hyphen and sixteen characters from 0-9 and a-f is
// passed over. A shorter id, capital letters, a missing dot or any other dot name each make an
// ordinary entry, in byte order with "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallsPassingNames,
    ::testing::Values(
        PassingNameCase{"TheNewModBeingPlaced", ".installing-0123456789abcdef", true, "+a/"},
        PassingNameCase{"TheOldModRenamedAside", ".replaced-0123456789abcdef", true, "+a/"},
        PassingNameCase{"TheMarkerOfAnUpdate", ".update-0123456789abcdef", false, "+a/"},
        PassingNameCase{"AMarkerWithoutAnInstallsId", ".update-0123", false, "+.update-0123 +a/"},
        PassingNameCase{"AnIdInCapitals", ".update-0123456789ABCDEF", false, "+.update-0123456789ABCDEF +a/"},
        PassingNameCase{"ANameWithoutTheDot", "update-0123456789abcdef", false, "+a/ +update-0123456789abcdef"},
        PassingNameCase{"AnyOtherDotName", ".git", true, "+.git/ +a/"}),
    [](const ::testing::TestParamInfo<PassingNameCase>& info) { return std::string(info.param.label); });

// Without an order file a set is in byte order of its names, whatever
// prefix they share and however long: the names one byte apart at the eighth
// byte after the shared prefix, shorter and longer, and beyond ASCII.
TEST_F(ModSetFiles, WithoutAnOrderFileTheSetIsInByteOrder)
{
    const std::string folder = mod_set_folder_slashed("G", "_global");
    std::vector<std::string> names = {"mod abcdefgh", "mod abcdefghi", "mod abcdefg", "mod abcdefgi",
                                      "mod abcdefgh\xc3\xa9", "mod abcdefgg", "mod b", "mod a", "mod C",
                                      "mod abcdefghij", "mod \xc3\xa9t\xc3\xa9"};
    for (const std::string& name : names)
        fs::create_directories(fs::u8path(folder + "/" + name));  // UTF-8 on Windows too
    // std::string comparison works on unsigned bytes, so sorting gives the byte order expected:
    // "mod C" before "mod a", and "mod abcdefg" before "mod abcdefgg".
    std::sort(names.begin(), names.end());

    const ModSet set = read_mod_set("G", "_global");

    std::vector<std::string> read;
    for (const SetEntry& entry : set.entries)
        read.push_back(entry.name);
    EXPECT_EQ(read, names);
}

TEST_F(ModSetFiles, AMissingSetFolderGivesNoEntriesAndALine)
{
    // The fixture makes no folder for G and P, so the listing fails.
    const ModSet set = read_mod_set("G", "P");

    EXPECT_TRUE(set.entries.empty());
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_NE(set.problems[0].find("could not be listed"), std::string::npos) << set.problems[0];
}

TEST_F(ModSetFiles, WritingAndReadingASetBackKeepsOrderSwitchesAndAbsentLines)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows holds no name with a line break";
#endif
    for (const char* name : {"a", "b", "c"})
        fs::create_directories(mod_set_folder_slashed("G", "P") + "/" + name);
    write_text_file(mod_set_folder_slashed("G", "P") + "/0\nline", "mod");
    fs::create_directories(order_folder("G"));
    write_text_file(order_file_path("G", "P"), "+c\n-gone\n");
    ModSet set = read_mod_set("G", "P");
    ASSERT_EQ(shown(set.entries), "+c/ ~-gone +a/ +b/ +0\nline");
    // Entry 2 is a and entry 3 is b: a is switched off, then b moves to the front, giving b, c,
    // gone, a and the line-break name.
    set.entries[2].enabled = false;
    ASSERT_TRUE(move_set_entry(set, 3, 0));

    std::string error;
    ASSERT_TRUE(write_order_file(set, error)) << error;

    // The name with a line break is left out of the file, which is whole.
    EXPECT_EQ(read_text_file(order_file_path("G", "P")), "+b\n+c\n-gone\n-a\n");
    // Read back, the line-break name, absent from the file, comes after all named lines and stays
    // on.
    EXPECT_EQ(shown(read_mod_set("G", "P").entries), "+b/ +c/ ~-gone -a/ +0\nline");
}

TEST_F(ModSetFiles, WritingCreatesTheOrderFolderAndReplacesTheWholeFile)
{
    fs::create_directories(mod_set_folder_slashed("G", "P") + "/a");
    ModSet set = read_mod_set("G", "P");
    std::string error;
    ASSERT_TRUE(write_order_file(set, error)) << error;
    // Without an order file the set was all on, so the first write gives "+a".
    EXPECT_EQ(read_text_file(order_file_path("G", "P")), "+a\n");

    set.entries[0].enabled = false;
    ASSERT_TRUE(write_order_file(set, error)) << error;
    EXPECT_EQ(read_text_file(order_file_path("G", "P")), "-a\n");
    // Nothing else is left beside it (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(order_folder("G")), fs::directory_iterator()), 1);
}

TEST(OrderText, EveryWritableNameParsesBackToItself)
{
    // Names starting with + or -, names padded with spaces, UTF-8 names and dot names all survive
    // order_text and then parse_order_text. Only the name and the enabled switch are compared
    // afterwards, not the kind or presence.
    const std::vector<SetEntry> entries = {{"+-x", SetEntryKind::folder, true, true},
                                           {" spaced ", SetEntryKind::file, false, true},
                                           {"\xC3\xA9t\xC3\xA9", SetEntryKind::folder, true, false},
                                           {".hidden", SetEntryKind::file, false, true}};
    std::vector<std::string> problems;
    const std::vector<SetEntry> lines = parse_order_text(order_text(entries), problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(lines.size(), entries.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].name, entries[i].name);
        EXPECT_EQ(lines[i].enabled, entries[i].enabled);
    }
}

struct MoveCase {
    size_t from;
    size_t to;
    bool moved;
    std::string expected;
};

class MoveSetEntry : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveSetEntry, PutsTheEntryJustBeforeTheTarget)
{
    ModSet set;
    for (const char* name : {"a", "b", "c", "d"})
        set.entries.push_back({name, SetEntryKind::folder, true, true});
    set.entries[2].present = false;
    EXPECT_EQ(move_set_entry(set, GetParam().from, GetParam().to), GetParam().moved);
    EXPECT_EQ(shown(set.entries), GetParam().expected);
}

// The entry lands before the target as indexed before the move. From 0 to 4 (one past the end)
// puts a last, and from 0 to 2 puts a just before c. From 1 to 1 or 1 to 2 changes nothing yet
// still returns true. A from of 4 or a to of 5 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, MoveSetEntry,
                         ::testing::Values(MoveCase{3, 0, true, "+d/ +a/ +b/ ~+c"},
                                           MoveCase{0, 4, true, "+b/ ~+c +d/ +a/"},
                                           MoveCase{0, 2, true, "+b/ +a/ ~+c +d/"},
                                           MoveCase{1, 1, true, "+a/ +b/ ~+c +d/"},
                                           MoveCase{1, 2, true, "+a/ +b/ ~+c +d/"},
                                           MoveCase{4, 0, false, "+a/ +b/ ~+c +d/"},
                                           MoveCase{0, 5, false, "+a/ +b/ ~+c +d/"}));

ModSet set_of(const std::string& folder, std::vector<SetEntry> entries)
{
    ModSet set;
    // Only the folder and entries are set; listed and problems stay empty.
    set.folder = folder;
    set.entries = std::move(entries);
    return set;
}

TEST(PlayPlan, GlobalBelowPackEachInItsOrderOffAbsentAndDotNamesLeftOut)
{
    const ModSet global = set_of("/g", {{"z", SetEntryKind::folder, true, true},
                                        {"a", SetEntryKind::file, false, true},
                                        {".git", SetEntryKind::folder, true, true},
                                        {"m", SetEntryKind::file, true, true}});
    const ModSet pack = set_of("/p", {{"gone", SetEntryKind::folder, true, false},
                                      {"b", SetEntryKind::folder, true, true},
                                      {".hidden.ini", SetEntryKind::file, true, true},
                                      {"a", SetEntryKind::file, true, true}});

    // Each plan path joins the set's folder and the entry's name: "/g" and "z" give "/g/z".
    const std::vector<PlanEntry> plan = play_plan(global, pack);

    std::vector<std::string> paths;
    for (const PlanEntry& entry : plan)
        paths.push_back(entry.path + (entry.global ? " global" : " pack") +
                        (entry.kind == SetEntryKind::folder ? " folder" : " file"));
    // Global entries come first, then the pack's, each in set order. "a" appears once, from the
    // pack, because the global "a" is off.
    EXPECT_EQ(paths, (std::vector<std::string>{"/g/z global folder", "/g/m global file", "/p/b pack folder",
                                               "/p/a pack file"}));
}

// The game's writes lie above every mod, whatever the sets hold; a missing
// overwrite folder adds nothing.
TEST_F(ModSetFiles, PlayPlanPutsTheOverwriteFolderAboveEveryModWhenItExists)
{
    const std::string overwrite = overwrite_path("G", "P");
    const ModSet pack = set_of("/p", {{"b", SetEntryKind::folder, true, true}, {"a", SetEntryKind::file, true, true}});

    // Before the overwrite folder exists, the plan holds just the pack's two entries.
    EXPECT_EQ(play_plan(ModSet(), pack, overwrite).size(), 2u);

    fs::create_directories(overwrite);
    std::vector<PlanEntry> plan = play_plan(ModSet(), pack, overwrite);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_TRUE(plan.back().overwrite);
    EXPECT_FALSE(plan[0].overwrite || plan[1].overwrite);
    EXPECT_EQ(plan.back().path, overwrite);
    // The overwrite entry carries the pack's name.
    EXPECT_EQ(plan.back().name, "P");
    EXPECT_EQ(plan.back().kind, SetEntryKind::folder);
    // Added once, and the overlay's upper folder is no lower layer.
    add_overwrite_entry(plan, overwrite);
    EXPECT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan_layer_count(plan), plan_layer_count(play_plan(ModSet(), pack)));
}

struct LayerCase {
    const char* kinds;  // global entries, "|", pack entries: d a folder, f a file
    size_t layers;
};

class PlanLayerCount : public ::testing::TestWithParam<LayerCase> {};

TEST_P(PlanLayerCount, CountsFoldersRunsOfFilesPerSetAndTheGame)
{
    ModSet sets[2];
    int set = 0;
    // Characters before "|" fill the global set and the rest the pack set; the names m0, m1 and so
    // on are unique within each set.
    for (const char* kind = GetParam().kinds; *kind != '\0'; ++kind) {
        if (*kind == '|') {
            set = 1;
            continue;
        }
        sets[set].entries.push_back({"m" + std::to_string(sets[set].entries.size()),
                                     *kind == 'd' ? SetEntryKind::folder : SetEntryKind::file, true, true});
    }
    EXPECT_EQ(plan_layer_count(play_plan(sets[0], sets[1])), GetParam().layers);
}

// Each folder is one layer, each run of adjacent files within one set is one layer, and the game
// adds one more. "fdf|ff" gives f, d, f and then ff, which is 4 + 1 = 5. "ff|ff" gives 2 + 1 = 3,
// because runs do not join across sets.
INSTANTIATE_TEST_SUITE_P(Cases, PlanLayerCount,
                         ::testing::Values(LayerCase{"|", 1}, LayerCase{"ddd|", 4}, LayerCase{"fff|", 2},
                                           LayerCase{"fdf|ff", 5}, LayerCase{"ff|ff", 3},
                                           LayerCase{"dfd|fdf", 7}));

struct MatchCase {
    std::vector<std::string> mod;
    std::vector<std::string> game;
    bool matches_nothing;
};

class ModMatchesNothing : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ModMatchesNothing, WhenNoTopLevelFolderIsInTheGameIgnoringCase)
{
    // The last argument true asks for letter case to be ignored.
    EXPECT_EQ(mod_matches_nothing(GetParam().mod, GetParam().game, true), GetParam().matches_nothing);
}

// A mod matches when any of its top-level folders is in the game. An empty mod counts as matching,
// while any folder against an empty game matches nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ModMatchesNothing,
                         ::testing::Values(MatchCase{{"Data"}, {"Data", "bin"}, false},
                                           MatchCase{{"data"}, {"DATA"}, false},
                                           MatchCase{{"Textures", "Data"}, {"Data"}, false},
                                           MatchCase{{"Textures"}, {"Data"}, true},
                                           MatchCase{{"Data"}, {}, true},
                                           MatchCase{{}, {"Data"}, false},
                                           MatchCase{{}, {}, false}));

// A native Linux game keeps exact names; letter case ignored, the path key
// folds beyond ASCII.
TEST(ModMatchesNothingByTheDecision, ExactNamesForANativeGameTheKeyForAWindowsOne)
{
    EXPECT_TRUE(mod_matches_nothing({"data"}, {"DATA"}, false));
    EXPECT_FALSE(mod_matches_nothing({"Data"}, {"Data"}, false));
    EXPECT_FALSE(mod_matches_nothing({"\xc3\x84rger"}, {"\xc3\xa4RGER"}, true));
}

TEST_F(ModSetFiles, TopLevelFoldersAreTheFoldersOnly)
{
    const std::string folder = root() + "/mod";
    fs::create_directories(folder + "/Data/x");
    // A top-level file like new.dll is left out, as is the nested x: only "Data" comes back.
    write_text_file(folder + "/new.dll", "x");
    std::string problem;
    EXPECT_EQ(top_level_folders(folder, problem), std::vector<std::string>{"Data"});
    EXPECT_TRUE(problem.empty());
    // A folder that cannot be listed gives an empty result and fills problem.
    EXPECT_TRUE(top_level_folders(root() + "/missing", problem).empty());
    EXPECT_NE(problem.find("could not be listed"), std::string::npos);
}

}  // namespace
