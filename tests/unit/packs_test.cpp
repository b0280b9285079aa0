// Creating, picking and deleting packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/game_actions.h"
#include "games/packs.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// A data directory with the game "Demo" (its _global folder and the pack
// "Extra") loaded, no pack chosen, the New Pack window open.
class PackTest : public TempDataDir {
protected:
    // The fixture starts with no pack chosen. show_new_pack is set, so each test can see whether
    // Finish closed the window or kept it open.
    void SetUp() override
    {
        TempDataDir::SetUp();
        fs::create_directories(game_folder() + "_global");
        fs::create_directories(game_folder() + "Extra");
        selection.game_name = "Demo";
        selection.packs = {"_global", "Extra"};
        show_new_pack = true;
    }

    // The game's folder as the program spells it, ending with a separator.
    std::string game_folder() const
    {
        // The separator is the native one, so expected lines built from this match the paths the
        // program logs.
        return data() + "mods" + path_separator + "Demo" + path_separator;
    }

    void type_name(const std::string& name)
    {
        // The buffer is zeroed first because memcpy writes no terminator; the zeroed tail ends the
        // string. Names must therefore be shorter than the buffer.
        std::memset(new_pack_name, 0, sizeof new_pack_name);
        std::memcpy(new_pack_name, name.data(), name.size());
    }

    // The names in the game's folder, sorted.
    std::vector<std::string> game_folder_entries() const
    {
        // The names are sorted, so two listings of the same folder compare equal.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(game_folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PackTest, FinishCreatesAndChoosesThePack)
{
    type_name("Night");
    // This is set only to see Finish turn it off.
    show_mod_windows = true;

    EXPECT_TRUE(finish_new_pack());

    EXPECT_TRUE(fs::is_directory(game_folder() + "Night"));
    EXPECT_EQ(selection.pack_name, "Night");
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global", "Extra", "Night"}));
    // Even a successful Finish logs the folder as a WARNING line first, then the INFO line.
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ WARNING ] " + game_folder() + "Night",
                                                       "[ INFO ] Finished setup for pack Night!"}));
    EXPECT_FALSE(show_new_pack);
    EXPECT_FALSE(show_mod_windows) << "rows built for the previous pack must not stay shown";
    // After success the typed name is cleared.
    EXPECT_EQ(std::string(new_pack_name), "");
}

TEST_F(PackTest, CloseHidesTheWindowAndEmptiesTheName)
{
    type_name("Night");
    close_new_pack_window();
    EXPECT_FALSE(show_new_pack);
    // Every byte must be zero, not just the first.
    for (char c : new_pack_name)
        EXPECT_EQ(c, '\0');
    EXPECT_TRUE(console_lines.empty());
}

// A refused Finish: the WARNING line first, then one error line; nothing is
// created, chosen or closed.
struct RefusedPack {
    const char* label;
    std::string typed;
    // Only the first "$" is replaced, and only for lines that contain one.
    std::string error;  // the expected error line; "$" stands for the pack folder
};

class RefusedPackName : public PackTest, public ::testing::WithParamInterface<RefusedPack> {};

TEST_P(RefusedPackName, LogsWarningThenErrorAndChangesNothing)
{
    const RefusedPack& refused = GetParam();
    type_name(refused.typed);
    const std::vector<std::string> before = game_folder_entries();
    // The folder is built from whatever was typed, so it may contain "..", "/" or "\\".
    const std::string folder = game_folder() + refused.typed;
    std::string error = refused.error;
    if (error.find('$') != std::string::npos)
        error.replace(error.find('$'), 1, folder);

    EXPECT_FALSE(finish_new_pack());

    ASSERT_EQ(console_lines.size(), 2u);
    // The WARNING line spells the folder as path_for_line gives it.
    EXPECT_EQ(console_lines[0], "[ WARNING ] " + path_for_line(folder));
    EXPECT_EQ(console_lines[1].rfind(error, 0), 0u) << console_lines[1];
    EXPECT_EQ(game_folder_entries(), before);
    // A refused "a/b" or ".." must not have made anything directly under mods either.
    EXPECT_FALSE(fs::exists(data() + "mods/a")) << "nothing made outside the game's folder";
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global", "Extra"}));
    EXPECT_TRUE(show_new_pack);
    // The typed text stays in the buffer, so it can be corrected in place.
    EXPECT_EQ(std::string(new_pack_name), refused.typed);
}

const std::string exists_error =
    "[ ERROR ] Pack \"$\" alrady exists! Please change the name of your pack.";
const std::string invalid_error = "[ ERROR ] Pack name \"";

// "TripleHash" contains "##" as well, so it is refused the same way as "DoubleHash". "Backslash"
// and "a:b" are refused on every platform, not only where the file system would reject them.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedPackName,
    ::testing::Values(
        RefusedPack{"Empty", "", "[ ERROR ] Pack Name invalid. Did you insert a pack name?"},
        RefusedPack{"ExistingPack", "Extra", exists_error},
        RefusedPack{"GlobalFolder", "_global", exists_error},
        RefusedPack{"Slash", "a/b", invalid_error},
        RefusedPack{"Backslash", "a\\b", invalid_error},
        RefusedPack{"Parent", "..", invalid_error},
        RefusedPack{"Dot", ".", invalid_error},
        RefusedPack{"DeviceName", "NUL", invalid_error},
        RefusedPack{"ForbiddenCharacter", "a:b", invalid_error},
        // The interface would show the name cut short at the "##".
        RefusedPack{"DoubleHash", "Night##old", invalid_error},
        RefusedPack{"TripleHash", "A###z", invalid_error}),
    [](const ::testing::TestParamInfo<RefusedPack>& info) { return info.param.label; });

TEST_F(PackTest, AFileOfThatNameCountsAsExisting)
{
    // A plain file named "notes" takes the name as surely as a folder would.
    write_text_file(game_folder() + "notes", "x");
    type_name("notes");
    EXPECT_FALSE(finish_new_pack());
    ASSERT_EQ(console_lines.size(), 2u);
    // The error line uses the raw game folder path, not path_for_line.
    EXPECT_EQ(console_lines[1], "[ ERROR ] Pack \"" + game_folder() +
                                    "notes\" alrady exists! Please change the name of your pack.");
    EXPECT_EQ(selection.pack_name, "");
}

TEST_F(PackTest, FinishWithoutALoadedGameIsRefused)
{
    // With a default Selection no game is loaded; the check below makes sure "mods/Night" was not
    // made instead.
    selection = Selection();
    type_name("Night");
    EXPECT_FALSE(finish_new_pack());
    ASSERT_EQ(console_lines.size(), 2u);
    EXPECT_EQ(console_lines[0].rfind("[ WARNING ] ", 0), 0u);
    EXPECT_EQ(console_lines[1].rfind("[ ERROR ] ", 0), 0u);
    EXPECT_FALSE(fs::exists(data() + "mods/Night"));
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_TRUE(selection.packs.empty());
    EXPECT_TRUE(show_new_pack);
}

TEST_F(PackTest, AFolderThatCannotBeMadeIsLoggedAndNothingChosen)
{
    // The game's folder replaced by a file: the pack folder cannot be created.
    fs::remove_all(game_folder());
    // With mods/Demo turned into a file, no folder can be made below it.
    write_text_file(data() + "mods/Demo", "not a folder");
    type_name("Night");

    EXPECT_FALSE(finish_new_pack());

    ASSERT_EQ(console_lines.size(), 2u);
    EXPECT_EQ(console_lines[1].rfind("[ ERROR ] ", 0), 0u);
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_TRUE(show_new_pack);
}

// New Pack used to make the whole path, so a game folder deleted meanwhile
// came back without its game file: a game that could not be loaded.
TEST_F(PackTest, AGameFolderThatIsGoneIsNotMadeAgain)
{
    // The game's folder is gone, and Finish must not make mods/Demo again.
    fs::remove_all(game_folder());
    type_name("Night");

    EXPECT_FALSE(finish_new_pack());

    EXPECT_FALSE(fs::exists(data() + "mods/Demo"));
    ASSERT_EQ(console_lines.size(), 2u);
    EXPECT_EQ(console_lines[1].rfind("[ ERROR ] Could not create the pack folder", 0), 0u) << console_lines[1];
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_TRUE(show_new_pack);
}

TEST_F(PackTest, PickChoosesHidesTheModWindowsAndLogsEachTime)
{
    show_mod_windows = true;
    // Picking the pack that is already chosen still hides the mod windows and logs again.
    pick_pack("Extra");
    EXPECT_EQ(selection.pack_name, "Extra");
    EXPECT_FALSE(show_mod_windows);

    show_mod_windows = true;
    pick_pack("Extra");
    EXPECT_FALSE(show_mod_windows);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Pack Extra loaded!",
                                                       "[ INFO ] Pack Extra loaded!"}));
}

TEST_F(PackTest, DeleteRemovesTheFolderWithItsModsAndForgetsThePack)
{
    // Extra gets a place of each kind: mods, order, choices and per-pack copies. Other gets the
    // same, so the test can show that only Extra's go.
    fs::create_directories(game_folder() + "Extra/textures");
    write_text_file(game_folder() + "Extra/textures/a.dds", "a");
    write_text_file(game_folder() + "Extra/mod.ini", "b");
    fs::create_directories(order_folder(selection.game_name));
    write_text_file(order_file_path(selection.game_name, "Extra"), "-mod.ini\n");
    write_text_file(order_file_path(selection.game_name, "Other"), "+x\n");
    fs::create_directories(choices_folder(selection.game_name, "Extra"));
    fs::create_directories(choices_folder(selection.game_name, "Other"));
    write_text_file(choices_file_path(selection.game_name, "Extra", "textures"), "S\tG\tO\n");
    write_text_file(choices_file_path(selection.game_name, "Other", "x"), "S\tG\tO\n");
    fs::create_directories(per_pack_copy_path(selection.game_name, "Extra", "Settings"));
    fs::create_directories(per_pack_copy_path(selection.game_name, "Other", "Settings"));
    write_text_file(per_pack_copy_path(selection.game_name, "Extra", "Settings") + "/save.ess", "saved");
    write_text_file(per_pack_copy_path(selection.game_name, "Other", "Settings") + "/save.ess", "other");
    // "Extra" appears twice in the list, to show which copy is removed.
    selection.packs = {"_global", "Extra", "Other", "Extra"};
    selection.pack_name = "Extra";
    show_mod_windows = true;

    delete_chosen_pack();

    EXPECT_FALSE(fs::exists(choices_folder(selection.game_name, "Extra"))) << "its installer choices go with it";
    EXPECT_FALSE(fs::exists(per_pack_folder(selection.game_name, "Extra"))) << "its saves and settings go with it";
    EXPECT_EQ(read_text_file(per_pack_copy_path(selection.game_name, "Other", "Settings") + "/save.ess"), "other");
    EXPECT_TRUE(fs::exists(choices_file_path(selection.game_name, "Other", "x")));
    EXPECT_FALSE(fs::exists(game_folder() + "Extra"));
    EXPECT_FALSE(fs::exists(order_file_path(selection.game_name, "Extra"))) << "its order goes with it";
    EXPECT_TRUE(fs::exists(order_file_path(selection.game_name, "Other")));
#ifndef _WIN32
    // In the trash, whole, where a slip of the mouse can be undone.
    EXPECT_EQ(read_text_file(trashed("Extra/textures/a.dds")), "a");
    EXPECT_EQ(read_text_file(trashed("Extra/mod.ini")), "b");
    EXPECT_EQ(read_text_file(trashed("Extra.txt")), "-mod.ini\n");
#endif
    EXPECT_TRUE(fs::exists(game_folder() + "_global"));
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global", "Other", "Extra"}))
        << "only the first equal name goes";
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_FALSE(show_mod_windows);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ INFO ] Deleted the pack Extra: it went to " +
                                                       std::string(platform_trash_name) + "."}))
        << "one line saying where it went";
}

TEST_F(PackTest, DeleteOfAFolderAlreadyGoneStillForgetsThePack)
{
    // With the folder already gone, the pack is still removed from the list and no line at all is
    // logged.
    fs::remove_all(game_folder() + "Extra");
    selection.pack_name = "Extra";
    delete_chosen_pack();
    EXPECT_EQ(selection.packs, (std::vector<std::string>{"_global"}));
    EXPECT_EQ(selection.pack_name, "");
    EXPECT_TRUE(console_lines.empty());
}

#ifdef _WIN32
extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char*);
__declspec(dllimport) void* __stdcall GetProcAddress(void*, const char*);
}

// Wine names its own version in ntdll.
bool running_under_wine()
{
    // Only the compatibility layer's ntdll exports wine_get_version; the real Windows one does
    // not, so the lookup tells the two apart.
    void* ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

TEST_F(PackTest, DeleteThatFailsKeepsThePack)
{
#ifdef _WIN32
    // Wine's recycle bin is a Unix folder: it moves folders whose files are
    // held open, which Windows refuses.
    if (running_under_wine())
        GTEST_SKIP() << "Wine moves folders with open files into its trash";
    // Windows deletes no file that another handle holds open.
    const std::string name = "Busy";
    fs::create_directories(game_folder() + name);
    // The stream stays open until the test ends, so the file is held open across
    // delete_chosen_pack.
    std::ofstream held(game_folder() + name + path_separator + "mod.ini");
    ASSERT_TRUE(held.is_open());
#else
    // A name too long for the file system: its state cannot even be read.
    const std::string name(300, 'x');
#endif
    // The name is appended, so back() is where the test expects to find it again after the failed
    // delete.
    selection.packs.push_back(name);
    selection.pack_name = name;

    delete_chosen_pack();

    // A failed delete leaves the pack chosen and in the list, logs a single ERROR line and leaves
    // other packs alone.
    EXPECT_EQ(selection.pack_name, name);
    EXPECT_EQ(selection.packs.back(), name);
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_EQ(console_lines[0].rfind("[ ERROR ] ", 0), 0u);
    EXPECT_TRUE(fs::exists(game_folder() + "Extra"));
}

TEST_F(PackTest, DeleteWithoutAChosenPackLeavesTheGameAlone)
{
    // With no pack chosen, nothing is removed and both packs stay listed.
    delete_chosen_pack();
    EXPECT_TRUE(fs::exists(game_folder() + "Extra"));
    EXPECT_TRUE(fs::exists(game_folder() + "_global"));
    EXPECT_EQ(selection.packs.size(), 2u);
}

#ifndef _WIN32
// Packs ▸ Delete through a game folder that is a link once moved the real
// pack outside the data directory to the trash, without a line. A folder
// that is itself a link loses the link only; a link above it refuses.
struct LinkedDeleteCase {
    // label names the test; linked is the entry replaced by a link; game picks File ▸ Delete over
    // Packs ▸ Delete of Extra; link_removed says whether the link is expected to go; line is a
    // part of the single message.
    const char* label;
    const char* linked;  // below DATA/mods: the entry made a link to elsewhere/<same>
    bool game;           // File ▸ Delete (else Packs ▸ Delete of Extra)
    bool link_removed;   // the link went (else nothing did)
    const char* line;    // a part of the one line
};

class DeleteThroughALink : public PackTest, public ::testing::WithParamInterface<LinkedDeleteCase> {};

TEST_P(DeleteThroughALink, RemovesTheLinkNeverWhatItPointsTo)
{
    // The target mirrors the linked relative path: for "Demo" the kept file is
    // elsewhere/Demo/Extra/mod.ini.
    const std::string elsewhere = root() + "/elsewhere/" + GetParam().linked;
    const std::string linked = data() + "mods/" + GetParam().linked;
    fs::create_directories(elsewhere + "/Extra");
    write_text_file(elsewhere + "/Extra/mod.ini", "keep");
    // The real entry is removed first so that a directory link can take its place.
    fs::remove_all(linked);
    fs::create_directory_symlink(elsewhere, linked);
    selection.pack_name = "Extra";

    if (GetParam().game)
        delete_loaded_game();
    else
        delete_chosen_pack();

    // The file behind the link must keep its contents whatever the action does.
    EXPECT_EQ(read_text_file(elsewhere + "/Extra/mod.ini"), "keep");
    // The link is still there exactly when the case expects nothing to be removed.
    EXPECT_EQ(fs::is_symlink(linked), !GetParam().link_removed);
    EXPECT_FALSE(fs::exists(trashed("Extra/mod.ini"))) << "what the link points to went to the trash";
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find(GetParam().line), std::string::npos) << console_lines[0];
    // The line must quote both the link and its target.
    EXPECT_NE(console_lines[0].find("\"" + linked + "\": it is a link to \"" + elsewhere + "\""),
              std::string::npos)
        << console_lines[0];
}

// A pack folder that is a link loses only the link. A pack inside a game folder that is a link is
// refused with the link kept. A game folder that is a link is removed as a link by File ▸ Delete.
INSTANTIATE_TEST_SUITE_P(
    Links, DeleteThroughALink,
    ::testing::Values(LinkedDeleteCase{"PackFolderIsALink", "Demo/Extra", false, true, "[ INFO ] Deleted the pack Extra"},
                      LinkedDeleteCase{"PackInAGameFolderThatIsALink", "Demo", false, false,
                                       "[ ERROR ] Could not delete the pack folder"},
                      LinkedDeleteCase{"GameFolderIsALink", "Demo", true, true, "[ INFO ] Deleted game Demo"}),
    [](const auto& info) { return std::string(info.param.label); });
#endif

}  // namespace

