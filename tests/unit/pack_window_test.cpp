// Duplicate Pack and Rename Pack: every place named after the pack follows,
// and a refusal or a failure midway leaves the data directory as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "games/pack_window.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/current_pack.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// Each parameterised suite below runs its cases against both operations.
enum class Action { duplicate, rename };

// This gives the prefix of the generated test names; Combine then yields names such as
// "DuplicateEmpty" and "RenameEmpty".
const char* action_name(Action action)
{
    return action == Action::duplicate ? "Duplicate" : "Rename";
}

// Both operations always work on the game "Demo", starting from the pack "Night".
bool run(Action action, const std::string& name)
{
    return action == Action::duplicate ? duplicate_pack("Demo", "Night", name)
                                       : rename_pack("Demo", "Night", name);
}

// "Demo" is loaded with the pack "Night" chosen; the pack has a mod folder
// with a nested file and a mod file, an order file, installer choices, an
// overwrite folder with a save and the loader's work folder and lock.
class PackPlacesTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        // Both folders exist so that "_global" and "Other" are refused as names already taken.
        fs::create_directories(mod_set_folder_slashed("Demo", "_global"));
        fs::create_directories(mod_set_folder_slashed("Demo", "Other"));
        write_text_file(game_file_path("Demo"), "[game]\nPath = \"x\"\nCWD = \"y\"\n");
        // The file is nested two folders deep inside the mod, so a copy or a move that kept only
        // top-level entries would fail.
        put(mod_set_entry_path("Demo", "Night", "RedMenu-1.3/textures/sky.dds"), "sky");
        put(mod_set_entry_path("Demo", "Night", "Trees.esp"), "trees");
        put(order_file_path("Demo", "Night"), "-Trees.esp\n+RedMenu-1.3\n");
        put(data() + "choices/Demo/Night/RedMenu-1.3.ini", "[choices]\n");
        // The second argument may carry a subpath, here a save inside Night's overwrite folder.
        put(overwrite_path("Demo", "Night/save1.sav"), "save");
        // The work folder and the lock are hidden siblings named ".Night.work" and ".Night.lock".
        // Rename is expected to carry them along; Duplicate is expected to leave them out.
        put(overwrite_path("Demo", ".Night.work/work.tmp"), "w");
        put(overwrite_path("Demo", ".Night.lock"), "");
        // The order of the packs matters: Rename keeps Night's position in the list, while
        // Duplicate appends its copy at the end.
        selection = Selection{"Demo", "x", "y", "Night", {"_global", "Night", "Other"}, ""};
        // This is set so each test can see the operation turn it off.
        show_mod_windows = true;
    }

    static void put(const std::string& path, const std::string& text)
    {
        // The parents are made first, so put can write a file at any depth.
        fs::create_directories(fs::path(path).parent_path());
        write_text_file(path, text);
    }

    // Every file under the data directory (relative path, contents).
    std::map<std::string, std::string> tree() const
    {
        // The keys are generic relative paths, with "/" on every platform. A folder is stored as
        // "<folder>", so an empty folder that is left behind or removed still changes the map.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(data()))
            files[fs::relative(entry.path(), data()).generic_string()] =
                entry.is_regular_file() ? read_text_file(entry.path().string()) : "<folder>";
        return files;
    }
};

TEST_F(PackPlacesTest, DuplicateCopiesEveryPlaceAndChoosesTheCopy)
{
    const auto before = tree();
    ASSERT_TRUE(duplicate_pack("Demo", "Night", "Day"));

    auto after = tree();
    // after[path] inserts an empty text for a missing path, so an original file that is gone fails
    // this comparison.
    for (const auto& [path, text] : before)
        EXPECT_EQ(after[path], text) << "the original is untouched: " << path;
    EXPECT_EQ(read_text_file(mod_set_entry_path("Demo", "Day", "RedMenu-1.3/textures/sky.dds")), "sky");
    EXPECT_EQ(read_text_file(mod_set_entry_path("Demo", "Day", "Trees.esp")), "trees");
    EXPECT_EQ(read_text_file(order_file_path("Demo", "Day")), "-Trees.esp\n+RedMenu-1.3\n");
    EXPECT_EQ(read_text_file(data() + "choices/Demo/Day/RedMenu-1.3.ini"), "[choices]\n");
    EXPECT_EQ(read_text_file(overwrite_path("Demo", "Day/save1.sav")), "save");
    EXPECT_FALSE(fs::exists(overwrite_path("Demo", ".Day.work"))) << "the loader's run folders are not copied";
    EXPECT_FALSE(fs::exists(overwrite_path("Demo", ".Day.lock")));
    // Any path holding ".copy-" counts as a leftover temporary copy.
    size_t hidden = 0;
    for (const auto& [path, text] : after)
        hidden += path.find(".copy-") != std::string::npos;
    EXPECT_EQ(hidden, 0u) << "no temporary copy is left";

    EXPECT_EQ(selection.pack_name, "Day");
    // The original stays in its place and the copy is appended at the end.
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global", "Night", "Other", "Day"}));
    EXPECT_FALSE(show_mod_windows);
    ASSERT_EQ(console_lines.size(), 1u);
    // Only the start is fixed; the rest of the line is not checked.
    EXPECT_EQ(console_lines[0].rfind("[ INFO ] Pack Night duplicated as Day: ", 0), 0u) << console_lines[0];
}

TEST_F(PackPlacesTest, RenameMovesEveryPlaceAndFollowsTheSelection)
{
    auto before = tree();
    ASSERT_TRUE(rename_pack("Demo", "Night", "Day"));

    // The expected tree is the old one with the names changed. The first "/Night" becomes "/Day"
    // and the first "/.Night." becomes "/.Day.", so "overwrite/Demo/.Night.work/work.tmp" turns
    // into "overwrite/Demo/.Day.work/work.tmp" and "mods/Demo/Night/Trees.esp" into
    // "mods/Demo/Day/Trees.esp".
    std::map<std::string, std::string> expected;
    for (const auto& [old_path, text] : before) {
        std::string path = old_path;
        for (const std::string from : {"/Night", "/.Night."}) {
            const size_t at = path.find(from);
            if (at != std::string::npos)
                path.replace(at, from.size(), from == "/Night" ? "/Day" : "/.Day.");
        }
        // The order file's new name is also set outright to "order/Demo/Day.txt".
        const size_t txt = path.find("order/Demo/Night.txt");
        if (txt != std::string::npos)
            path = "order/Demo/Day.txt";
        expected[path] = text;
    }
    // Full equality means nothing under the old name is left and nothing extra appears.
    EXPECT_EQ(tree(), expected);
    EXPECT_EQ(selection.pack_name, "Day");
    // The renamed pack keeps Night's position in the list.
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global", "Day", "Other"}));
    EXPECT_FALSE(show_mod_windows);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Pack Night renamed to Day."}));
}

// A name refused before anything is touched, and the line that says why.
struct RefusedName {
    const char* fault;
    std::string name;
    std::string line;  // the whole line; "DATA" stands for the data directory
};

// Every refused name is tried with both Duplicate and Rename.
class RefusedNameTest : public PackPlacesTest,
                        public ::testing::WithParamInterface<std::tuple<Action, RefusedName>> {};

TEST_P(RefusedNameTest, LeavesEverythingAsItWas)
{
    const auto [action, refused] = GetParam();
    const auto before = tree();
    // A copy of the selection is kept, so the pack and the list can be compared after the refusal.
    const Selection chosen = selection;

    EXPECT_FALSE(run(action, refused.name));

    // An identical tree shows that the refusal came before anything was copied or moved.
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(selection.pack_name, chosen.pack_name);
    EXPECT_EQ(selection.packs, chosen.packs);
    // "DATA" is replaced with the game folder as the messages spell it, using the native
    // separator: "DATAOther" becomes data() + "mods/Demo/Other" on POSIX.
    std::string line = refused.line;
    const size_t at = line.find("DATA");
    if (at != std::string::npos)
        line.replace(at, 4, data() + "mods" + path_separator + "Demo" + path_separator);
    // The whole log must be exactly this one line.
    EXPECT_EQ(console_lines, (std::vector<std::string>{line}));
}

// "ItsOwnName" shows that using the pack's current name is refused as existing, and "_global" is
// refused in the same way as any other pack.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    ::testing::Combine(
        ::testing::Values(Action::duplicate, Action::rename),
        ::testing::Values(
            RefusedName{"Empty", "", "[ ERROR ] Pack Name invalid. Did you insert a pack name?"},
            RefusedName{"AnotherPack", "Other",
                        "[ ERROR ] Pack \"DATAOther\" alrady exists! Please change the name of your pack."},
            RefusedName{"TheGlobalMods", "_global",
                        "[ ERROR ] Pack \"DATA_global\" alrady exists! Please change the name of your pack."},
            RefusedName{"ItsOwnName", "Night",
                        "[ ERROR ] Pack \"DATANight\" alrady exists! Please change the name of your pack."},
            RefusedName{"ASlash", "a/b",
                        "[ ERROR ] Pack name \"a/b\" is not a valid folder name. Leave out / \\ < > : \" | ? *, "
                        "a trailing dot or space, and names such as . .. CON NUL."},
            RefusedName{"TwoHashes", "a##b",
                        "[ ERROR ] Pack name \"a##b\" is not a valid folder name. It cannot hold \"##\"."})),
    [](const auto& info) {
        return std::string(action_name(std::get<0>(info.param))) + std::get<1>(info.param).fault;
    });

// Something of the new name is in the way of a place after others were
// already copied or moved: what moved is put back, what was copied removed.
struct InTheWay {
    // path is where a blocker is put below the data directory; place is the wording the error line
    // must contain.
    const char* fault;
    std::string path;  // below the data directory
    std::string place; // the place named in the line
};

class InTheWayTest : public PackPlacesTest,
                     public ::testing::WithParamInterface<std::tuple<Action, InTheWay>> {};

TEST_P(InTheWayTest, PutsBackWhatMoved)
{
    const auto [action, in_the_way] = GetParam();
    // The blocker is put before the snapshot, so the comparison also proves it was left untouched.
    // For "Choices", "choices/Demo/Day" becomes a file, so no folder can be made there.
    put(data() + in_the_way.path, "left from before");
    const auto before = tree();

    EXPECT_FALSE(run(action, "Day"));

    // An identical tree means that any partial copies were removed and any moves were reversed.
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(selection.pack_name, "Night");
    ASSERT_EQ(console_lines.size(), 1u);
    const std::string& line = console_lines[0];
    // The prefix depends on the action: "duplicate ... as Day" or "rename ... to Day".
    EXPECT_EQ(line.rfind(action == Action::duplicate ? "[ ERROR ] Could not duplicate pack Night as Day: the "
                                                     : "[ ERROR ] Could not rename pack Night to Day: the ",
                         0),
              0u)
        << line;
    EXPECT_NE(line.find(in_the_way.place), std::string::npos) << line;
    EXPECT_NE(line.find("Nothing was changed."), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Places, InTheWayTest,
    ::testing::Combine(::testing::Values(Action::duplicate, Action::rename),
                       ::testing::Values(InTheWay{"OrderFile", "order/Demo/Day.txt", "order file"},
                                         InTheWay{"OverwriteFolder", "overwrite/Demo/Day/old.sav",
                                                  "overwrite folder"},
                                         InTheWay{"Choices", "choices/Demo/Day", "installer choices"})),
    [](const auto& info) {
        return std::string(action_name(std::get<0>(info.param))) + std::get<1>(info.param).fault;
    });

// The game's recorded current pack (what a launcher's Play takes) after a
// Rename or a Duplicate: a rename carries it along only when it names the
// renamed pack; a duplicate records the copy, which it chooses.
struct RecordedPack {
    const char* fault;
    Action action;
    std::string before;  // "" nothing recorded; "<folder>" a folder in its place
    std::string after;   // as before
};

class RecordedPackTest : public PackPlacesTest, public ::testing::WithParamInterface<RecordedPack> {
protected:
    // The folder check comes first, because a folder at the record's place cannot be read as a
    // pack name. Any result other than CurrentPackRead::read counts as nothing recorded.
    static std::string recorded()
    {
        if (fs::is_directory(current_pack_path("Demo")))
            return "<folder>";
        std::string pack, error;
        return read_current_pack("Demo", pack, error) == CurrentPackRead::read ? pack : "";
    }
};

TEST_P(RecordedPackTest, FollowsThePackChosen)
{
    const RecordedPack& step = GetParam();
    std::string error;
    // "<folder>" puts a directory where the record file would go, so the record cannot be read as
    // a pack.
    if (step.before == "<folder>") {
        fs::create_directories(current_pack_path("Demo"));
    } else if (!step.before.empty()) {
        ASSERT_TRUE(write_current_pack("Demo", step.before, error)) << error;
    }

    // The operation must succeed in every case, even with an unreadable record in the way.
    ASSERT_TRUE(run(step.action, "Day"));

    EXPECT_EQ(recorded(), step.after);
    EXPECT_EQ(selection.pack_name, "Day");
}

// A rename rewrites the record only when it names Night, and leaves a folder in its place alone. A
// duplicate always records its copy "Day", even when nothing was recorded before.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordedPackTest,
    ::testing::Values(RecordedPack{"RenameOfTheRecordedPack", Action::rename, "Night", "Day"},
                      RecordedPack{"RenameOfAnotherPack", Action::rename, "Other", "Other"},
                      RecordedPack{"RenameWithNothingRecorded", Action::rename, "", ""},
                      RecordedPack{"RenameBesideAnUnreadableRecord", Action::rename, "<folder>", "<folder>"},
                      RecordedPack{"DuplicateRecordsTheChosenCopy", Action::duplicate, "Night", "Day"},
                      RecordedPack{"DuplicateWithNothingRecorded", Action::duplicate, "", "Day"}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(PackPlacesTest, OpeningTheDuplicateWindowOffersAFreeName)
{
    // "Night copy" is already taken, so the suggestion offered must be "Night copy 2".
    fs::create_directories(mod_set_folder_slashed("Demo", "Night copy"));
    open_pack_window(PackWindowKind::duplicate);
    EXPECT_TRUE(pack_window.open);
    EXPECT_EQ(std::string(pack_window.name), "Night copy 2");
    // The rename window starts from the chosen pack's current name.
    open_pack_window(PackWindowKind::rename);
    EXPECT_EQ(std::string(pack_window.name), "Night");
}

TEST_F(PackPlacesTest, WithoutAChosenPackNothingOpens)
{
    // With no pack chosen, the window stays shut.
    selection.pack_name.clear();
    open_pack_window(PackWindowKind::rename);
    EXPECT_FALSE(pack_window.open);
}

}  // namespace
