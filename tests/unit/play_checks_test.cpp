// What Play checks before it starts a loader, what it says while a Play of
// the game runs, and the advice that ends a loader's failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/selection.h"
#include "loader/loader_exit_codes.h"
#include "log/log.h"
#include "mods/launch.h"
#include "mods/loader_advice.h"
#include "mods/play_checks.h"
#include "mods/running_plays.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// A game folder with a runnable script, a script not marked as a program, a
// Windows program not marked either, and a sub-folder.
class PlayChecksTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        folder_ = root() + "/game";
        fs::create_directories(folder_ + "/Data");
        write_text_file(folder_ + "/run.sh", "#!/bin/sh\n");
        write_text_file(folder_ + "/plain.sh", "#!/bin/sh\n");
        write_text_file(folder_ + "/game.exe", "MZ\x90");
        // run.sh gets the owner's execute bit, while plain.sh and game.exe get read and write
        // only, so they are not marked as programs.
        fs::permissions(folder_ + "/run.sh", fs::perms::owner_all);
        fs::permissions(folder_ + "/plain.sh", fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(folder_ + "/game.exe", fs::perms::owner_read | fs::perms::owner_write);
    }
    // The game folder, root()/game, with Data below it. The cases resolve their executable against
    // it.
    std::string folder_;
};

struct CheckCase {
    const char* fault;
    std::string exe;     // below the game folder; "" none, "/" + path absolute
    std::string folder;  // below the root; "-" none
    std::string line;    // "" when it passes; GAME for the folder
};

class PlayCheckTable : public PlayChecksTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PlayCheckTable, SaysWhatIsWrongAndWhereToSetIt)
{
    const CheckCase& check = GetParam();
    // An empty exe stands for an unset executable. Any other value is joined under the game
    // folder.
    const std::string exe = check.exe.empty() ? "" : folder_ + "/" + check.exe;
    // "-" leaves the folder unset; any other value is joined under the root.
    const std::string folder = check.folder == "-" ? "" : root() + "/" + check.folder;
    const bool ready = game_ready_to_play("Demo", exe, folder);
    // A case passes exactly when it expects no line.
    EXPECT_EQ(ready, check.line.empty());
    if (check.line.empty()) {
        // A passing check must not log anything at all.
        EXPECT_TRUE(console_lines.empty());
        return;
    }
    std::string line = check.line;
    // Each placeholder is replaced until none is left, because a line can name the same path
    // twice.
    for (size_t at; (at = line.find("GAME")) != std::string::npos;)
        line.replace(at, 4, folder_);
    for (size_t at; (at = line.find("ROOT")) != std::string::npos;)
        line.replace(at, 4, root());
    // Its paths with the system's separators (no other '/' is in these lines).
    EXPECT_EQ(console_lines, (std::vector<std::string>{path_for_line(line)}));
}

INSTANTIATE_TEST_SUITE_P(
    Games, PlayCheckTable,
    ::testing::Values(
        CheckCase{"AllThere", "run.sh", "game/", ""},
        CheckCase{"FolderWithoutSeparator", "run.sh", "game", ""},
        CheckCase{"WindowsProgramNeedsNoExecuteBit", "game.exe", "game/", ""},
        CheckCase{"NoExecutable", "", "game/",
                  "[ ERROR ] Play for Demo: the game's executable is not set. Manage > \"Game...\" sets it."},
        CheckCase{"MissingExecutable", "gone.sh", "game/",
                  "[ ERROR ] Play for Demo: the game's executable \"GAME/gone.sh\" is missing. Manage > \"Game...\" "
                  "sets it."},
        CheckCase{"ExecutableIsAFolder", "Data", "game/",
                  "[ ERROR ] Play for Demo: the game's executable \"GAME/Data\" is not a file. Manage > \"Game...\" "
                  "sets it."},
#ifdef _WIN32
        // A file's type decides there, not a permission.
        CheckCase{"NotMarkedAsAProgram", "plain.sh", "game/", ""},
#else
        CheckCase{"NotMarkedAsAProgram", "plain.sh", "game/",
                  "[ ERROR ] Play for Demo: the game's executable \"GAME/plain.sh\" cannot run: it is not marked as "
                  "a program (chmod +x). Mark it so, or choose another in Manage > \"Game...\"."},
#endif
        CheckCase{"NoFolder", "run.sh", "-",
                  "[ ERROR ] Play for Demo: the folder the mods go over is not set. Manage > \"Game...\" sets it."},
        CheckCase{"MissingFolder", "run.sh", "gone/",
                  "[ ERROR ] Play for Demo: the folder the mods go over, \"ROOT/gone/\", is missing or not a "
                  "folder. Manage > \"Game...\" sets it."},
        CheckCase{"FolderIsAFile", "run.sh", "game/run.sh",
                  "[ ERROR ] Play for Demo: the folder the mods go over, \"ROOT/game/run.sh\", is missing or not a "
                  "folder. Manage > \"Game...\" sets it."}),
    [](const auto& info) { return std::string(info.param.fault); });

// Each folder of the game file is checked as the game's folder is: there,
// a folder, and one the loaders lay mods over.
struct FoldersCase {
    const char* fault;
    std::string cwd;      // below the root
    std::string folders;  // the game file's [folders] lines, "NAME = PATH\n" each, ROOT for the root
    std::string line;     // "" when it passes; ROOT, DATA (the data directory, resolved)
};

class PlayFoldersTable : public PlayChecksTest, public ::testing::WithParamInterface<FoldersCase> {};

TEST_P(PlayFoldersTable, SaysWhichFolderAndWhereToSetIt)
{
    const FoldersCase& check = GetParam();
    const auto filled = [this](std::string text) {
        std::string data = fs::canonical(data_directory()).string();
        for (size_t at; (at = text.find("ROOT")) != std::string::npos;)
            text.replace(at, 4, root());
        for (size_t at; (at = text.find("DATA")) != std::string::npos;)
            text.replace(at, 4, data);
        return text;
    };
    fs::create_directories(root() + "/documents");
    fs::create_directories(game_folder_path("Demo"));
    // The lines of [folders], "NAME = VALUE" each, VALUE in the written form.
    std::string folders;
    // The text is split at each '\n', and each line must end with one. An empty string gives no
    // lines, and so a [folders] section with nothing in it.
    for (size_t start = 0, end; (end = check.folders.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = filled(check.folders.substr(start, end - start));
        const size_t is = line.find(" = ");
        // Only the value is rewritten into its written form, so placeholders are filled before
        // quoting, as they would be in a real file.
        folders += line.substr(0, is) + " = " + ini_value(line.substr(is + 3)) + "\n";
    }
    // The game file names run.sh and the case's working folder, with the [folders] lines after
    // them.
    write_text_file(game_file_path("Demo"), game_file_text(folder_ + "/run.sh", root() + "/" + check.cwd) +
                                                "\n[folders]\n" + folders);

    const bool ready = game_folders_ready_to_play("Demo", root() + "/" + check.cwd);

    EXPECT_EQ(ready, check.line.empty());
    // At most one line is logged: the first folder that fails.
    EXPECT_EQ(console_lines, check.line.empty() ? std::vector<std::string>()
                                                : std::vector<std::string>{path_for_line(filled(check.line))});
}

// GameFolderHoldsTheDataDirectory gives an empty cwd, so the game folder is root()/ itself, and
// the data directory lies below it.
INSTANTIATE_TEST_SUITE_P(
    Games, PlayFoldersTable,
    ::testing::Values(
        FoldersCase{"AllThere", "game/", "Mods = ROOT/game/Data/\nSettings = ROOT/documents\n", ""},
        FoldersCase{"NoFoldersSection", "game/", "", ""},
        FoldersCase{"MissingModsFolder", "game/", "Mods = ROOT/game/Gone/\n",
                    "[ ERROR ] Play for Demo: the mods folder, \"ROOT/game/Gone/\", is missing or not a folder. "
                    "Manage > \"Game...\" sets it."},
        FoldersCase{"MissingExtraFolder", "game/", "Settings = ROOT/gone\n",
                    "[ ERROR ] Play for Demo: folder Settings, \"ROOT/gone\", is missing or not a folder. Manage > "
                    "\"Game...\" sets it."},
        FoldersCase{"ExtraFolderIsAFile", "game/", "Root = ROOT/game/run.sh\n",
                    "[ ERROR ] Play for Demo: folder Root, \"ROOT/game/run.sh\", is missing or not a folder. "
                    "Manage > \"Game...\" sets it."}
#ifndef _WIN32
        // The loaders' lines name the folders resolved, in the system's own form.
        ,
        FoldersCase{"ExtraFolderHoldsTheDataDirectory", "game/", "Everything = ROOT/\n",
                    "[ ERROR ] Play for Demo: folder Everything \"ROOT\" holds the data directory \"DATA\". "
                    "Manage > \"Game...\" sets it."},
        FoldersCase{"ExtraFolderInTheDataDirectory", "game/", "Inside = DATA/mods\n",
                    "[ ERROR ] Play for Demo: folder Inside \"DATA/mods\" lies inside the data directory \"DATA\". "
                    "Manage > \"Game...\" sets it."},
        FoldersCase{"GameFolderHoldsTheDataDirectory", "", "",
                    "[ ERROR ] Play for Demo: the game folder \"ROOT\" holds the data directory \"DATA\". "
                    "Manage > \"Game...\" sets it."}
#endif
        ),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(PlayChecksTest, ASecondPlayOfTheGameIsRefusedNamingTheRunningOne)
{
    // The selection names pack Night, while a play of Demo with Day is already recorded as
    // running.
    selection = Selection{"Demo", folder_ + "/run.sh", folder_ + "/", "Night", {"_global", "Night"}, ""};
    play_started("Demo", "Day");

    play_loaded_game();

    ASSERT_EQ(console_lines.size(), 1u);
    // The refusal names the running pack, Day, not the selected one. The time shows 0 s because
    // the play was just recorded.
    EXPECT_EQ(console_lines[0],
              "[ ERROR ] Play refused: Demo with Day is running (for 0 s). Press Play again once it has ended.");
    // Ending the play removes it from the record, so Demo has no running play afterwards.
    play_ended("Demo", "Day");
    EXPECT_EQ(running_play_of("Demo"), nullptr);
}

TEST_F(PlayChecksTest, APlayOfAnotherGameDoesNotHoldThisOne)
{
    play_started("Other", "Night");
    // Running plays are kept per game, so Other's play does not count for Demo.
    EXPECT_EQ(running_play_of("Demo"), nullptr);
    ASSERT_NE(running_play_of("Other"), nullptr);
    EXPECT_EQ(running_play_of("Other")->pack, "Night");
}

struct DurationCase {
    std::uint64_t milliseconds;
    std::string text;
};

class DurationTable : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTable, ReadsAsAUserSaysIt)
{
    EXPECT_EQ(duration_text(GetParam().milliseconds), GetParam().text);
}

// Below a minute only whole seconds show (59999 gives 59 s). From a minute the seconds get two
// digits (185000 gives 3 min 05 s). From an hour the seconds are dropped: 7620000 is 2 h 7 min and
// gives "2 h 07 min".
INSTANTIATE_TEST_SUITE_P(Durations, DurationTable,
                         ::testing::Values(DurationCase{0, "0 s"}, DurationCase{59999, "59 s"},
                                           DurationCase{60000, "1 min 00 s"}, DurationCase{185000, "3 min 05 s"},
                                           DurationCase{3599000, "59 min 59 s"}, DurationCase{3600000, "1 h 00 min"},
                                           DurationCase{7620000, "2 h 07 min"}));

// The advice after each ending, for a native game and for a Windows one.
struct AdviceCase {
    const char* fault;
    std::int64_t status;
    bool windows_game;
    std::string advice;
};

class AdviceTable : public TempDataDir, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(AdviceTable, EndsTheLineWithWhatToDo)
{
    // The file's extension decides whether the game counts as a Windows one. The content only has
    // to exist.
    const std::string exe = root() + (GetParam().windows_game ? "/game.exe" : "/game.sh");
    write_text_file(exe, GetParam().windows_game ? "MZ" : "#!/bin/sh\n");
    fs::create_directories(game_folder_path("Demo"));
    // The game file names the executable and root()/ as its working folder.
    write_text_file(game_file_path("Demo"), "[game]\nPath = \"" + exe + "\"\nCWD = \"" + root() + "/\"\n");
    EXPECT_EQ(loader_ending_advice("Demo", GetParam().status), GetParam().advice);
}

const std::string wine_advice = "; or, for this Windows game, a wineserver outside the loader holds its Wine prefix: "
                                "the loader's line above says which, and how to end it";

// The statuses 0, 3, -1 and the one labelled Signal get no advice. Only the loader's own exit
// codes do. A busy Windows game gets the Wine advice except on Windows.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AdviceTable,
    ::testing::Values(
        AdviceCase{"GameEnded", 0, false, ""}, AdviceCase{"GamesOwnStatus", 3, false, ""},
        AdviceCase{"Unknown", -1, false, ""}, AdviceCase{"Signal", 128 + 9, false, ""},
        AdviceCase{"Usage", loader_exit_usage, false,
                   "; turn some of the pack's mods off in Manage > \"Load Order...\" and press Play again"},
        AdviceCase{"Refused", loader_exit_refused, false,
                   "; the loader's line above says which, and Manage > \"Game...\" sets the game's executable and "
                   "folder"},
        AdviceCase{"Unavailable", loader_exit_unavailable, false,
                   "; turn on user namespaces (the README's \"Turning on user namespaces\" says how) and press Play "
                   "again"},
        AdviceCase{"System", loader_exit_system, false, "; the loader's lines above say what failed"},
        AdviceCase{"BusyNativeGame", loader_exit_busy, false, "; press Play again once it has ended"},
#ifdef _WIN32
        AdviceCase{"BusyWindowsGame", loader_exit_busy, true, "; press Play again once it has ended"},
#else
        AdviceCase{"BusyWindowsGame", loader_exit_busy, true, wine_advice},
#endif
        AdviceCase{"NotStarted", loader_exit_not_started, false,
                   "; check the game's executable in Manage > \"Game...\""}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
