// Files that must never be lost or half-written, and entries the program must
// not be fooled by: whole-file replacement, reads of regular files only,
// deletes into the trash, links that are never followed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/game_actions.h"
#include "games/game_loading.h"
#include "games/new_game.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "storage/ini_file.h"
#include "storage/ini_files.h"
#include "games/registered_games.h"
#include "storage/paths.h"
#include "storage/settings.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string sep(1, path_separator);

// Names in `folder` that look like a temporary file of an atomic write.
std::vector<std::string> temporary_files_in(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

[[maybe_unused]] bool has_line_starting(const std::string& start)
{
    for (const std::string& line : console_lines) {
        if (line.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

using AtomicWrite = TempDataDir;

TEST_F(AtomicWrite, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    const std::string file = root() + sep + "target.ini";
    write_text_file(file, "old and longer than the new text");
    std::string error;

    ASSERT_TRUE(write_file_atomically(file, "new", error)) << error;

    EXPECT_EQ(read_text_file(file), "new");
    EXPECT_TRUE(temporary_files_in(root()).empty());
}

TEST_F(AtomicWrite, AFolderThatCannotHoldTheFileReportsItAndCreatesNothing)
{
    const std::string file = root() + sep + "missing" + sep + "target.ini";
    std::string error;

    EXPECT_FALSE(write_file_atomically(file, "new", error));

    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(root() + sep + "missing"));
}

// Without a data directory the settings path is empty: nothing may land in
// the working directory, not even for a moment.
TEST_F(AtomicWrite, AnEmptyPathWritesNothing)
{
    fs::create_directories(root() + sep + "work");
    fs::current_path(root() + sep + "work");
    std::string error;

    EXPECT_FALSE(write_file_atomically("", "text", error));

    EXPECT_TRUE(fs::is_empty(root() + sep + "work"));
}

#ifndef _WIN32
// A dangling config.ini link used to make the program create the link's
// target, wherever it pointed; the settings file now replaces the link.
TEST_F(AtomicWrite, ADanglingSettingsLinkIsReplacedAndItsTargetNeverCreated)
{
    const std::string outside = root() + sep + "outside" + sep + "created.ini";
    fs::create_directories(root() + sep + "outside");
    fs::create_symlink(outside, settings_path);

    load_settings();

    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::is_symlink(settings_path));
    EXPECT_EQ(read_text_file(settings_path), default_settings_text());
}

// Writes fail part-way as on a full disk: every file may grow to `bytes` at
// most (root is not exempt), and the signal that would end the process is
// ignored for the duration.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// An action that writes a file while writes fail after a few bytes: the old
// file must stay as it was (or stay absent), no temporary file may remain,
// an error line must say so, and the action must report failure.
struct FailingWriteCase {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> act;  // true when the action claims success
    std::function<std::string()> file;
};

class WritesThatFail : public TempDataDir, public ::testing::WithParamInterface<FailingWriteCase> {};

TEST_P(WritesThatFail, LeaveTheOldFileAndSaySo)
{
    fs::create_directories(mods_folder());
    GetParam().arrange();
    const std::string file = GetParam().file();
    const bool existed = fs::exists(file);
    const std::string before = existed ? read_text_file(file) : std::string();
    console_lines.clear();

    bool claimed = true;
    {
        FileSizeLimit limit(8);
        claimed = GetParam().act();
    }

    EXPECT_FALSE(claimed);
    EXPECT_EQ(fs::exists(file), existed);
    if (existed) {
        EXPECT_EQ(read_text_file(file), before);
    }
    EXPECT_TRUE(temporary_files_in(fs::path(file).parent_path().string()).empty());
    EXPECT_TRUE(has_line_starting("[ ERROR ] Unable to write the ")) << ::testing::PrintToString(console_lines);
    EXPECT_FALSE(has_line_starting("[ INFO ] Finished setup"));
}

INSTANTIATE_TEST_SUITE_P(
    FullDisk, WritesThatFail,
    ::testing::Values(
        FailingWriteCase{"FirstStartSettings", [] {},
                         [] {
                             load_settings();
                             return console_lines.empty();
                         },
                         [] { return settings_path; }},
        FailingWriteCase{"OpenOnStartup",
                         [] {
                             make_game_folder("G");
                             load_settings();
                             load_picked_game("G");
                         },
                         [] {
                             make_loaded_game_default();
                             return console_lines.empty();
                         },
                         [] { return settings_path; }},
        FailingWriteCase{"NewGameFile",
                         [] {
                             load_settings();
                             write_text_file(data_directory() + "game.exe", "MZ");
                             std::strcpy(new_game_name, "New");
                             std::strcpy(new_game_path, (data_directory() + "game.exe").c_str());
                         },
                         [] { return finish_new_game(); },
                         [] { return mods_folder() + "New" + sep + "config.ini"; }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// ------------------------------------------------------ regular files only

// What stands where a file is read decides whether it is read at all.
struct EntryCase {
    const char* name;
    std::function<void(const std::string&)> make;  // makes the entry at the path
    bool regular;
};

class EntryKinds : public TempDataDir, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryKinds, OnlyRegularFilesCountAsFilesToRead)
{
    const std::string path = root() + sep + "entry";
    GetParam().make(path);

    EXPECT_EQ(is_regular_file(path), GetParam().regular);
    IniFile* store = read_ini_file(path);
    EXPECT_EQ(store != nullptr, GetParam().regular);
    IniFile::release(store);
}

std::vector<EntryCase> entry_cases()
{
    std::vector<EntryCase> cases = {
        {"Missing", [](const std::string&) {}, false},
        {"File", [](const std::string& path) { write_text_file(path, "[a]\nb=c\n"); }, true},
        {"Folder", [](const std::string& path) { fs::create_directory(path); }, false},
    };
#ifndef _WIN32
    cases.push_back({"Fifo", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, false});
    cases.push_back({"LinkToFile",
                     [](const std::string& path) {
                         write_text_file(path + ".real", "[a]\n");
                         fs::create_symlink(path + ".real", path);
                     },
                     true});
    cases.push_back(
        {"DanglingLink", [](const std::string& path) { fs::create_symlink(path + ".gone", path); }, false});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EntryKinds, ::testing::ValuesIn(entry_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A FIFO blocked the program for good before its first frame (or froze it at
// Load Game): it is now unreadable, with a line, and nothing waits on it.
using FifoInsteadOfAFile = TempDataDir;

TEST_F(FifoInsteadOfAFile, SettingsFileIsUnreadableAndTheDefaultsApply)
{
    ASSERT_EQ(mkfifo(settings_path.c_str(), 0600), 0);

    load_settings();

    EXPECT_TRUE(has_line_starting("[ ERROR ] Unable to read the settings file"));
    EXPECT_EQ(fs::status(settings_path).type(), fs::file_type::fifo);
    EXPECT_FALSE(write_default_game("G"));
}

TEST_F(FifoInsteadOfAFile, GameFileIsUnreadableAtLoadAndAtStart)
{
    fs::create_directories(mods_folder() + "G");
    ASSERT_EQ(mkfifo((mods_folder() + "G" + sep + "config.ini").c_str(), 0600), 0);
    write_text_file(settings_path, settings_text_with_default("G"));

    load_settings();
    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_FALSE(load_picked_game("G"));

    EXPECT_TRUE(selection.game_name.empty());
    EXPECT_TRUE(has_line_starting("[ ERROR ] Game G not loaded!"));
}
#endif

// ------------------------------------------------------ byte-order marks

// Some Windows editors save UTF-8 with a byte-order mark; the settings file
// then lost its [core] section and was silently replaced by the defaults.
using ByteOrderMark = TempDataDir;

TEST_F(ByteOrderMark, IsSkippedWhenAFileIsRead)
{
    const std::string file = root() + sep + "marked.ini";
    write_text_file(file, "\xEF\xBB\xBF[core]\nkey = \"value\"\n");

    IniFile* store = IniFile::read_file(file.c_str());
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(store->value("core", "key"), "value");
    IniFile::release(store);
}

TEST_F(ByteOrderMark, KeepsTheSettingsFileAndItsDefaultGame)
{
    make_game_folder("G");
    const std::string text = "\xEF\xBB\xBF" + settings_text_with_default("G");
    write_text_file(settings_path, text);

    load_settings();

    EXPECT_EQ(selection.game_name, "G");
    EXPECT_EQ(read_text_file(settings_path), text);
}

// --------------------------------------------------------------- the trash

#ifndef _WIN32
// Deletes go to the freedesktop trash below XDG_DATA_HOME, which the fixture
// points at its own folder: the entry and its restore information are there.
using DeletesToTheTrash = TempDataDir;

TEST_F(DeletesToTheTrash, AFolderGoesWholeWithItsRestoreInformation)
{
    fs::create_directories(root() + sep + "box" + sep + "inner");
    write_text_file(root() + sep + "box" + sep + "inner" + sep + "mod.esp", "mod");

    trash_path(root() + sep + "box", true);

    EXPECT_FALSE(fs::exists(root() + sep + "box"));
    EXPECT_EQ(read_text_file(trashed("box/inner/mod.esp")), "mod");
    EXPECT_TRUE(fs::exists(root() + "/Trash/info/box.trashinfo"));
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(DeletesToTheTrash, WithoutRecursionAFolderThatHoldsSomethingStays)
{
    fs::create_directories(root() + sep + "full");
    write_text_file(root() + sep + "full" + sep + "a.txt", "a");

    EXPECT_THROW(trash_path(root() + sep + "full", false), filesystem_error);

    EXPECT_TRUE(fs::exists(root() + sep + "full" + sep + "a.txt"));
    EXPECT_FALSE(fs::exists(trashed("full")));
}

// "X" on a broken link hid the row and deleted nothing: the existence test
// followed the link. The link itself goes now, and a link to a folder never
// takes the folder along.
TEST_F(DeletesToTheTrash, LinksGoAsLinks)
{
    fs::create_symlink(root() + sep + "nowhere", root() + sep + "broken");
    fs::create_directories(root() + sep + "kept");
    write_text_file(root() + sep + "kept" + sep + "a.txt", "a");
    fs::create_directory_symlink(root() + sep + "kept", root() + sep + "to-kept");

    trash_path(root() + sep + "broken", false);
    trash_path(root() + sep + "to-kept", true);

    EXPECT_FALSE(fs::exists(fs::symlink_status(root() + sep + "broken")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() + sep + "to-kept")));
    EXPECT_TRUE(fs::is_symlink(trashed("broken")));
    EXPECT_TRUE(fs::is_symlink(trashed("to-kept")));
    EXPECT_EQ(read_text_file(root() + sep + "kept" + sep + "a.txt"), "a");
}

TEST_F(DeletesToTheTrash, RemovingABrokenLinkRemovesTheLink)
{
    fs::create_symlink(root() + sep + "nowhere", root() + sep + "broken");

    remove_path(root() + sep + "broken", false);

    EXPECT_FALSE(fs::exists(fs::symlink_status(root() + sep + "broken")));
}

// Where the trash cannot be made (a file stands where it would go), the
// entry once was deleted for good. It goes into the data directory's own
// trash folder instead, with a line naming where; a name taken there gets a
// number.
struct RefusedTrashCase {
    const char* label;
    std::vector<std::string> deleted;  // below root(), in turn; a name ending in "/" is a folder
    std::vector<std::string> kept;     // where they are then, below DATA/trash/
};

class TrashThatRefuses : public TempDataDir, public ::testing::WithParamInterface<RefusedTrashCase> {};

TEST_P(TrashThatRefuses, KeepsTheEntryInTheDataDirectorysTrashWithALine)
{
    write_text_file(root() + sep + "Trash", "not a folder");
    for (size_t i = 0; i < GetParam().deleted.size(); ++i) {
        std::string name = GetParam().deleted[i];
        const bool folder = name.back() == '/';
        if (folder) {
            name.pop_back();
            fs::create_directories(root() + sep + "d" + std::to_string(i) + sep + name + sep + "in");
            write_text_file(root() + sep + "d" + std::to_string(i) + sep + name + sep + "in" + sep + "a.txt",
                            std::to_string(i));
        } else {
            fs::create_directories(root() + sep + "d" + std::to_string(i));
            write_text_file(root() + sep + "d" + std::to_string(i) + sep + name, std::to_string(i));
        }
        const std::string path = root() + sep + "d" + std::to_string(i) + sep + name;

        trash_path(path, folder);

        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        const std::string kept = trash_directory() + GetParam().kept[i];
        EXPECT_EQ(read_text_file(folder ? kept + sep + "in" + sep + "a.txt" : kept), std::to_string(i));
        ASSERT_EQ(console_lines.size(), i + 1);
        EXPECT_EQ(console_lines[i].find("deleted for good"), std::string::npos) << console_lines[i];
        EXPECT_NE(console_lines[i].find("so it was moved to \"" + kept + "\""), std::string::npos)
            << console_lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TrashThatRefuses,
    ::testing::Values(RefusedTrashCase{"AFile", {"a.txt"}, {"a.txt"}},
                      RefusedTrashCase{"AFolderWithAllItHolds", {"Mod/"}, {"Mod"}},
                      RefusedTrashCase{"ATakenNameGetsANumber", {"Mod/", "Mod/", "Mod/"}, {"Mod", "Mod.2", "Mod.3"}}),
    [](const auto& info) { return std::string(info.param.label); });
#endif

}  // namespace
