// Building the mod lists from the two folders and deleting single rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "support/mod_rows.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// The game "G" with the pack "P" chosen; both mod folders exist and are empty.
class ModListTest : public TempDataDir {
protected:
    // Every test starts with game G and pack P chosen; shown_rows and delete_mod_entry go by this
    // selection, so clearing pack_name later switches them off.
    void SetUp() override
    {
        TempDataDir::SetUp();
        fs::create_directories(global_folder());
        fs::create_directories(pack_folder());
        selection.game_name = "G";
        selection.pack_name = "P";
        selection.packs = {"_global", "P"};
    }

    // The two folders as the program spells them, ending with a separator.
    static std::string folder_of(const std::string& name)
    {
        // The platform's separator keeps the expected spelling equal to mod_folder's on Windows
        // and elsewhere.
        const char sep = path_separator;
        // Joined as text rather than with fs::path, so the trailing separator stays as mod_folder
        // returns it.
        return data_directory() + "mods" + sep + "G" + sep + name + sep;
    }
    std::string global_folder() const { return folder_of("_global"); }
    std::string pack_folder() const { return folder_of("P"); }

    // Makes each folder name with create_directories, so nested names get their parents, then
    // writes each file name with the text "mod".
    static void fill(const std::string& folder, const std::vector<std::string>& folders,
                     const std::vector<std::string>& files)
    {
        for (const std::string& name : folders)
            fs::create_directories(folder + name);
        for (const std::string& name : files)
            write_text_file(folder + name, "mod");
    }
};

// Checks the order the windows rely on: folder entries, one separator only
// when a folder came first, then file entries; each part's names as given (the
// file system decides the order within a part).
void expect_list(const std::vector<ShownRow>& list, std::vector<std::string> folders,
                 std::vector<std::string> files)
{
    // A separator row exists only when at least one folder row does: three folders and two files
    // give 3 + 1 + 2 = 6 rows, while two files alone give 2.
    const size_t separators = folders.empty() ? 0 : 1;
    ASSERT_EQ(list.size(), folders.size() + separators + files.size());
    std::vector<std::string> got_folders, got_files;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < folders.size()) {
            EXPECT_EQ(list[i].kind, RowKind::folder) << "row " << i;
            got_folders.push_back(list[i].name);
        } else if (i < folders.size() + separators) {
            EXPECT_EQ(list[i].kind, RowKind::separator) << "row " << i;
            EXPECT_EQ(list[i].name, "");
        } else {
            EXPECT_EQ(list[i].kind, RowKind::file) << "row " << i;
            got_files.push_back(list[i].name);
        }
    }
    // Both sides are sorted before comparing, so only the names in each part count and not the
    // enumeration order.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    std::sort(got_folders.begin(), got_folders.end());
    std::sort(got_files.begin(), got_files.end());
    EXPECT_EQ(got_folders, folders);
    EXPECT_EQ(got_files, files);
}

struct FolderContents {
    const char* label;
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

class ModListForms : public ModListTest, public ::testing::WithParamInterface<FolderContents> {};

TEST_P(ModListForms, PackAndGlobalListsFollowTheirFolders)
{
    const FolderContents& contents = GetParam();
    // The same names go into both folders, so one expectation serves both scopes.
    fill(pack_folder(), contents.folders, contents.files);
    fill(global_folder(), contents.folders, contents.files);

    // Reads both folders of the selection and replaces pack_mods and global_mods.
    rebuild_mod_lists();

    expect_list(shown_rows(ModScope::pack), contents.folders, contents.files);
    expect_list(shown_rows(ModScope::global), contents.folders, contents.files);
    // No log line means both folders could be listed.
    EXPECT_TRUE(console_lines.empty());
}

// Labels become test names. The last case, made only outside Windows, uses names made of or
// holding "|"; they must come back as plain folders and files.
INSTANTIATE_TEST_SUITE_P(
    Forms, ModListForms,
    ::testing::Values(FolderContents{"Empty", {}, {}},
                      FolderContents{"FilesOnly", {}, {"a.txt", "b.ini", ".hidden"}},
                      FolderContents{"FoldersOnlySeparatorLast", {"A", "B"}, {}},
                      FolderContents{"OneFolderOneFile", {"textures"}, {"readme.txt"}}
#ifndef _WIN32
                      // Windows allows no "|" in a name.
                      , FolderContents{"NamesThatLookLikeMarkers", {"d|f", "e||"}, {"||", "x|f", "|f"}}
#endif
                      ),
    [](const ::testing::TestParamInfo<FolderContents>& info) { return info.param.label; });

TEST_F(ModListTest, OneFolderAndOneFileGiveExactlyThreeRows)
{
    fill(pack_folder(), {"textures"}, {"readme.txt"});
    rebuild_mod_lists();
    const std::vector<ShownRow> pack_mods = shown_rows(ModScope::pack);
    ASSERT_EQ(pack_mods.size(), 3u);
    EXPECT_EQ(pack_mods[0].kind, RowKind::folder);
    EXPECT_EQ(pack_mods[0].name, "textures");
    EXPECT_EQ(pack_mods[1].kind, RowKind::separator);
    EXPECT_EQ(pack_mods[2].kind, RowKind::file);
    EXPECT_EQ(pack_mods[2].name, "readme.txt");
    // Only the pack folder was filled, so the global list has no rows, not even a separator.
    EXPECT_TRUE(global_mods.empty());
}

TEST_F(ModListTest, RebuildReplacesTheWholeList)
{
    fill(pack_folder(), {"old"}, {"old.txt"});
    rebuild_mod_lists();
    // The old entries leave the disk between the two rebuilds, so any row they left behind would
    // show up beside new.txt.
    fs::remove_all(pack_folder() + "old");
    fs::remove(pack_folder() + "old.txt");
    fill(pack_folder(), {}, {"new.txt"});

    rebuild_mod_lists();

    expect_list(shown_rows(ModScope::pack), {}, {"new.txt"});
}

TEST_F(ModListTest, AFolderThatCannotBeListedEmptiesItsListAndIsLogged)
{
    fill(pack_folder(), {}, {"stale.txt"});
    fill(global_folder(), {}, {"shared.txt"});
    rebuild_mod_lists();
    // With the pack folder gone, the second listing fails while pack_mods still holds stale.txt
    // from the first.
    fs::remove_all(pack_folder());

    rebuild_mod_lists();

    // The failed listing empties the list rather than leaving it stale, and the global list is
    // still built on its own.
    EXPECT_TRUE(pack_mods.empty());
    expect_list(shown_rows(ModScope::global), {}, {"shared.txt"});
    ASSERT_EQ(console_lines.size(), 1u);
    // rfind with position 0 checks that the line begins with the error prefix.
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] ", 0), 0u);
    const std::string folder = pack_folder();
    // The folder is searched for without its trailing separator, so the message may spell it with
    // or without one.
    EXPECT_NE(console_lines[0].find(folder.substr(0, folder.size() - 1)), std::string::npos)
        << console_lines[0];
}

TEST_F(ModListTest, MissingGlobalFolderStillBuildsThePackList)
{
    // Only the global listing fails here; its one error line names _global and the pack list is
    // still filled.
    fs::remove_all(global_folder());
    fill(pack_folder(), {}, {"a.txt"});
    rebuild_mod_lists();
    expect_list(shown_rows(ModScope::pack), {}, {"a.txt"});
    EXPECT_TRUE(global_mods.empty());
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find("_global"), std::string::npos);
}

#ifndef _WIN32
// "Mods" tells folders from files by what the listing says, reading an
// entry's state only for links. A mistake there shows as a row of the wrong
// kind or out of the order the folder is enumerated in; a failure part-way
// as a partial list.
struct ListingMix {
    // Used as the test name by the instantiation.
    const char* label;
    int entries;           // "e000000", "e000001"...: every 7th a folder
    int links_every;       // then every Nth (from the 3rd) a link, by turns
                           // to a folder, to a file and to nothing
    bool looped_link_last;  // a link to itself, whose state cannot be read
};

class ModListKindsAndOrder : public ModListTest, public ::testing::WithParamInterface<ListingMix> {
protected:
    // The rows as a listing that reads every entry's state would give them.
    static std::vector<ShownRow> rows_reading_every_state(const std::string& folder)
    {
        std::vector<ShownRow> folders, files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::error_code ignored;
            // status follows links, so a link to a folder counts as a folder, and a broken link,
            // which has no type, counts as a file; the error code keeps this reference listing
            // from throwing.
            if (fs::is_directory(entry.status(ignored)))
                folders.push_back({RowKind::folder, entry.path().filename().string()});
            else
                files.push_back({RowKind::file, entry.path().filename().string()});
        }
        // Same rule as expect_list: a separator only after at least one folder, so the two lists
        // can be compared row by row.
        if (!folders.empty())
            folders.push_back({RowKind::separator, std::string()});
        folders.insert(folders.end(), files.begin(), files.end());
        return folders;
    }
};

TEST_P(ModListKindsAndOrder, RowsFollowTheListingWithLinksFollowed)
{
    const ListingMix& mix = GetParam();
    const std::string folder = pack_folder();
    // The link targets sit in the global folder, outside the folder being listed, so only the
    // links themselves are entries of the pack.
    fs::create_directory(global_folder() + "target folder");
    write_text_file(global_folder() + "target file", "x");
    int link_turn = 0;
    for (int i = 0; i < mix.entries; ++i) {
        char name[16];
        // %06d pads to six digits: index 5 gives "e000005".
        std::snprintf(name, sizeof name, "e%06d", i);
        const std::string path = folder + name;
        // Links take precedence over the every-7th folder rule. With 12 entries and links_every 3,
        // entries 2, 5, 8 and 11 become links and entries 0 and 7 become folders.
        if (i % mix.links_every == 2) {
            const char* targets[] = {"../_global/target folder", "../_global/target file", "missing"};
            // link_turn cycles through the three targets, so the links at 2, 5, 8 and 11 point to
            // the folder, the file, nothing, and the folder again; the targets are relative to the
            // link's folder.
            fs::create_symlink(targets[link_turn++ % 3], path);
        } else if (i % 7 == 0) {
            fs::create_directory(path);
        } else {
            // A one-byte file; the temporary stream closes at the end of the statement.
            std::ofstream(path).put('x');
        }
    }
    // A stale row set before the rebuild must not survive into the rebuilt list.
    show_rows(ModScope::pack, {{RowKind::file, "stale"}});
    if (mix.looped_link_last)
        fs::create_symlink("looped", folder + "looped");

    rebuild_mod_lists();

    if (mix.looped_link_last) {
        // A failure part-way leaves an empty list with one error, neither the rows read so far nor
        // the stale row.
        EXPECT_TRUE(pack_mods.empty());
        ASSERT_EQ(console_lines.size(), 1u);
        EXPECT_EQ(console_lines[0].rfind("[ ERROR ] ", 0), 0u);
        return;
    }
    EXPECT_TRUE(console_lines.empty());
    const std::vector<ShownRow> expected = rows_reading_every_state(folder);
    // A copy of the shown rows under the same name as the global list, used only for the
    // comparison below.
    const std::vector<ShownRow> pack_mods = shown_rows(ModScope::pack);
    // Compared row by row without sorting: the rebuilt list must keep the order the folder is
    // enumerated in, as the reference listing does.
    ASSERT_EQ(pack_mods.size(), expected.size());
    size_t folders = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(pack_mods[i].kind, expected[i].kind) << "row " << i;
        ASSERT_EQ(pack_mods[i].name, expected[i].name) << "row " << i;
        folders += expected[i].kind == RowKind::folder;
    }
    // Entry 0 is always a folder, since 0 is a multiple of 7 and never 2 modulo links_every, so
    // the separator rule is always exercised.
    EXPECT_GT(folders, 0u);
}

// The larger cases run the kind and link checks across many entries, and the looped case puts its
// failure among 20000 of them.
INSTANTIATE_TEST_SUITE_P(
    Listings, ModListKindsAndOrder,
    ::testing::Values(ListingMix{"FewEntriesEveryKindOfLink", 12, 3, false},
                      ListingMix{"HundredThousandEntriesWithLinks", 100000, 1000, false},
                      ListingMix{"LoopedLinkAfterManyEntries", 20000, 1000, true}),
    [](const ::testing::TestParamInfo<ListingMix>& info) { return info.param.label; });
#endif

TEST_F(ModListTest, WithoutAChosenPackNothingIsListedOrDeleted)
{
    // A file one level above the pack folder, which a row name with ".." would reach.
    write_text_file(data() + "mods/G/config.ini", "[game]");
    fill(pack_folder(), {}, {"a.txt"});
    // A stale row that the rebuild must clear even with no pack chosen.
    show_rows(ModScope::pack, {{RowKind::file, "stale"}});
    selection.pack_name.clear();

    rebuild_mod_lists();
    EXPECT_TRUE(pack_mods.empty());
    EXPECT_TRUE(global_mods.empty());

    // The row's name climbs out of the set, and with no pack chosen delete_mod_entry must refuse
    // it and leave the file in place.
    show_rows(ModScope::pack, {{RowKind::file, "../config.ini"}});
    EXPECT_FALSE(delete_mod_entry(ModScope::pack, 0));
    EXPECT_TRUE(fs::exists(data() + "mods/G/config.ini"));
}

TEST_F(ModListTest, PathsOfTheFoldersAndRows)
{
    // mod_folder keeps the trailing separator, and mod_entry_path appends the row name as it is,
    // with spaces and % left alone.
    EXPECT_EQ(mod_folder(ModScope::global), global_folder());
    EXPECT_EQ(mod_folder(ModScope::pack), pack_folder());
    EXPECT_EQ(mod_entry_path(ModScope::global, "a b.ini"), data() + "mods/G/_global/a b.ini");
    EXPECT_EQ(mod_entry_path(ModScope::pack, "%s"), data() + "mods/G/P/%s");
}

// One row deleted with "X"; what stays on disk, in the list and in the log.
// A folder goes with all it holds: every installed mod is a folder, and the
// delete that was not recursive refused each one ("Directory not empty").
struct RowDeletion {
    const char* label;
    void (*prepare)(const std::string& folder);  // makes the entry "m"
    RowKind kind;
    bool line_says_where;  // "Removed m from ...: it went to the trash."
};

class ModRowDeletion : public ModListTest, public ::testing::WithParamInterface<RowDeletion> {};

TEST_P(ModRowDeletion, RemovesTheWholeEntryToTheTrash)
{
    const RowDeletion& deletion = GetParam();
    // Both scopes run against the same case in turn, so prepare must work in either folder.
    for (ModScope scope : {ModScope::global, ModScope::pack}) {
        SCOPED_TRACE(scope == ModScope::global ? "global" : "pack");
        const std::string folder = scope == ModScope::global ? global_folder() : pack_folder();
        deletion.prepare(folder);
        show_rows(scope, {{RowKind::file, "before"}, {deletion.kind, "m"}, {RowKind::file, "after"}});
        // Clears the log before the delete, so only the delete's own line is counted.
        reset_log();

        // Index 1 is the middle row; "before" and "after" exist only as rows, not on disk.
        EXPECT_TRUE(delete_mod_entry(scope, 1));
        const std::vector<ShownRow> list = shown_rows(scope);

        // symlink_status does not follow a link, so a dangling link left behind would still count
        // as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "m")));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].name, "before");
        EXPECT_EQ(list[1].name, "after");
        if (deletion.line_says_where) {
            ASSERT_EQ(console_lines.size(), 1u);
            const std::string set = scope == ModScope::global ? "the global mods" : "pack P";
            EXPECT_EQ(console_lines[0], "[ INFO ] Removed m from " + set + ": it went to " +
                                            platform_trash_name + ".");
        } else {
            EXPECT_TRUE(console_lines.empty());
        }
    }
}

// In AlreadyGone, prepare makes nothing: the delete still succeeds and removes the row, but it
// logs no line.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModRowDeletion,
    ::testing::Values(
        RowDeletion{"File", [](const std::string& f) { write_text_file(f + "m", "x"); }, RowKind::file, true},
        RowDeletion{"EmptyFolder", [](const std::string& f) { fs::create_directory(f + "m"); },
                    RowKind::folder, true},
        RowDeletion{"FolderWithEntries",
                    [](const std::string& f) {
                        // A nested folder holding a file, which only a recursive removal can take.
                        fs::create_directories(f + "m/textures");
                        write_text_file(f + "m/textures/inner.dds", "x");
                    },
                    RowKind::folder, true},
        RowDeletion{"AlreadyGone", [](const std::string&) {}, RowKind::file, false}),
    [](const ::testing::TestParamInfo<RowDeletion>& info) { return info.param.label; });

#ifndef _WIN32
// A folder mod that is a link goes as the link: what it points to, outside
// the set, stays whole.
TEST_F(ModListTest, AFolderLinkIsRemovedAsALinkAndItsTargetStays)
{
    // Under the test root rather than the mods folder, so the link's target lies outside the set.
    const std::string elsewhere = root() + "/elsewhere";
    fs::create_directories(elsewhere + "/textures");
    write_text_file(elsewhere + "/textures/a.dds", "x");
    fs::create_directory_symlink(elsewhere, pack_folder() + "linked");
    rebuild_mod_lists();
    ASSERT_EQ(pack_mods.size(), 2u) << "the folder and the separator";

    // Row 0 is the link, listed as a folder because its target is one.
    EXPECT_TRUE(delete_mod_entry(ModScope::pack, 0));

    EXPECT_FALSE(fs::exists(fs::symlink_status(pack_folder() + "linked")));
    // The target's file still reads back whole, so the delete removed the link without following
    // it.
    EXPECT_EQ(read_text_file(elsewhere + "/textures/a.dds"), "x");
}
#endif

#ifndef _WIN32
// "X" moves the entry into the trash, from where it can be restored.
TEST_F(ModListTest, DeleteMovesTheEntryToTheTrash)
{
    write_text_file(pack_folder() + "mod.esp", "mod");
    show_rows(ModScope::pack, {{RowKind::file, "mod.esp"}});
    // The entry's installer choices file, which the delete has to remove along with the entry.
    const std::string choices = choices_file_path(selection.game_name, selection.pack_name, "mod.esp");
    fs::create_directories(fs::path(choices).parent_path());
    write_text_file(choices, "S\tG\tO\n");

    EXPECT_TRUE(delete_mod_entry(ModScope::pack, 0));

    EXPECT_FALSE(fs::exists(choices)) << "its installer choices go with it";
    EXPECT_FALSE(fs::exists(pack_folder() + "mod.esp"));
    // The content read back through trashed shows the file was moved, not just deleted.
    EXPECT_EQ(read_text_file(trashed("mod.esp")), "mod");
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Removed mod.esp from pack P: it went to the trash."}));
}

// Where the desktop's trash refuses (here its folder is a file), the mod goes
// to the data directory's own trash, and the one line names that place.
TEST_F(ModListTest, WhereTheTrashRefusesTheLineNamesTheDataDirectorysTrash)
{
    write_text_file(root() + "/Trash", "not a folder");
    fs::create_directories(pack_folder() + "Sky/textures");
    write_text_file(pack_folder() + "Sky/textures/sky.dds", "sky");
    rebuild_mod_lists();

    EXPECT_TRUE(delete_mod_entry(ModScope::pack, 0));

    // The whole folder tree arrives under trash_directory with its content.
    EXPECT_EQ(read_text_file(trash_directory() + "Sky/textures/sky.dds"), "sky");
    ASSERT_EQ(console_lines.size(), 1u);
    // Only the start of the line is fixed; the reason the trash gave follows it and is not
    // checked.
    EXPECT_EQ(console_lines[0].rfind("[ INFO ] Removed Sky from pack P: it went to \"" + trash_directory() +
                                         "Sky\" (the trash refused it: ",
                                     0),
              0u)
        << console_lines[0];
}

// A broken link hid its row but stayed on disk: the existence test followed
// the link. The link itself goes now.
TEST_F(ModListTest, ABrokenLinkIsDeletedAsALink)
{
    // The target path never exists, so the link is broken from the start.
    fs::create_symlink(pack_folder() + "gone", pack_folder() + "broken");
    rebuild_mod_lists();
    // The broken link still gets a row of its own.
    ASSERT_EQ(pack_mods.size(), 1u);

    EXPECT_TRUE(delete_mod_entry(ModScope::pack, 0));

    EXPECT_FALSE(fs::exists(fs::symlink_status(pack_folder() + "broken")));
    EXPECT_TRUE(pack_mods.empty());
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Removed broken from pack P: it went to the trash."}));
}

// Windows allows no "|" in a name.
TEST_F(ModListTest, AFileNamedLikeTheSeparatorIsDeletedAsAFile)
{
    // Names made of or holding "|" must be handled as ordinary files.
    write_text_file(pack_folder() + "||", "x");
    write_text_file(pack_folder() + "x|f", "x");
    fs::create_directory(pack_folder() + "x");
    rebuild_mod_lists();
    // Three entries plus one separator after the folder row.
    ASSERT_EQ(pack_mods.size(), 4u);

    // Delete every file row; the folder "x" must survive.
    for (size_t i = 0; i < pack_mods.size();) {
        // The index moves on only when nothing is deleted, because a delete shifts the later rows
        // down by one; separator rows are skipped before mod_row_entry is asked.
        if (!pack_mods[i].separator && mod_row_entry(ModScope::pack, pack_mods[i]).kind == SetEntryKind::file)
            ASSERT_TRUE(delete_mod_entry(ModScope::pack, i));
        else
            ++i;
    }
    EXPECT_FALSE(fs::exists(pack_folder() + "||"));
    EXPECT_FALSE(fs::exists(pack_folder() + "x|f"));
    EXPECT_TRUE(fs::is_directory(pack_folder() + "x"));
    EXPECT_EQ(console_lines.size(), 2u) << "one line for each file removed";
}
#endif

TEST_F(ModListTest, TheSeparatorAndRowsPastTheEndAreNotDeleted)
{
    // show_rows sets the list directly, with nothing on disk: row 1 is the separator and index 2
    // lies past the end.
    show_rows(ModScope::pack, {{RowKind::folder, "a"}, {RowKind::separator, ""}});
    EXPECT_FALSE(delete_mod_entry(ModScope::pack, 1));
    EXPECT_FALSE(delete_mod_entry(ModScope::pack, 2));
    EXPECT_EQ(pack_mods.size(), 2u);
}

struct EditableName {
    std::string name;
    bool editable;
};

class EditableModFile : public ::testing::TestWithParam<EditableName> {};

TEST_P(EditableModFile, OnlyLowerCaseIniAndCfgEndings)
{
    // Only the name is checked, and the ending's case matters: ".ini" alone counts, while "ini" or
    // "a.ini.bak" do not.
    EXPECT_EQ(is_editable_mod_file(GetParam().name), GetParam().editable) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, EditableModFile,
                         ::testing::Values(EditableName{"game.ini", true}, EditableName{"a.cfg", true},
                                           EditableName{".ini", true}, EditableName{".cfg", true},
                                           EditableName{"GAME.INI", false}, EditableName{"a.Cfg", false},
                                           EditableName{"ini", false}, EditableName{"a.ini.bak", false},
                                           EditableName{"a.cfgx", false}, EditableName{"", false}));

}  // namespace
