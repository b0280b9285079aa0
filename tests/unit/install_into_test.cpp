// Installs for a game whose mods reach more than one folder: `--into NAME`
// puts the mod inside its own "@NAME" folder, and the "matches nothing"
// warning names the folder a mod's files look made for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install_command.h"
#include "log/log.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "support/test_archives.h"

namespace fs = std::filesystem;

namespace {

// A game shaped like the most modded ones: the program in its root, the
// mods over Data, settings and saves in a Documents-like folder.
class InstallIntoTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        game_ = root() + "/game";
        documents_ = root() + "/documents";
        // Data holds meshes and textures, which a mod is compared against. Plugins in the game
        // folder and Saves in documents are what --into Root and --into Settings find.
        for (const std::string& folder : {game_ + "/Data/meshes", game_ + "/Data/textures", game_ + "/Plugins",
                                          documents_ + "/Saves"})
            fs::create_directories(folder);
        write_text_file(game_ + "/game.exe", "MZ");
        fs::create_directories(mod_set_folder("Game", "Main"));
        // The [folders] section names three folders: Mods is Data, Root is the game folder, and
        // Settings is documents. These three names are the ones the refusal message lists.
        write_text_file(game_file_path("Game"), game_file_text(game_ + "/game.exe", game_ + "/") +
                                                    "\n[folders]\nMods = " + ini_value(game_ + "/Data/") +
                                                    "\nRoot = " + ini_value(game_ + "/") +
                                                    "\nSettings = " + ini_value(documents_ + "/") + "\n");
    }

    // Installs `archive` into Main, with `into` as --into unless it is "-".
    int install(const std::string& archive, const std::string& into)
    {
        std::vector<std::string> arguments = {"--install", archive, "--game", "Game", "--pack", "Main"};
        // "-" rather than "" marks no --into, so that an empty --into can be tested
        // (EmptyNameIsAUsageError).
        if (into != "-")
            arguments.insert(arguments.end(), {"--into", into});
        return run_install_command(arguments);
    }

    std::vector<std::string> warnings() const
    {
        std::vector<std::string> found;
        for (const std::string& line : console_lines)
            if (line.rfind("[ WARNING ]", 0) == 0 || line.rfind("[ ERROR ]", 0) == 0)
                found.push_back(line);
        return found;
    }

    std::string game_, documents_;
};

struct IntoCase {
    const char* fault;
    std::vector<std::string> files;  // in the archive Mod.zip
    std::string into;                // "-": no --into
    int status;
    // An empty list means the install was refused and must leave no Mod folder behind.
    std::vector<std::string> placed;  // below the mod's folder
};

class IntoTable : public InstallIntoTest, public ::testing::WithParamInterface<IntoCase> {};

TEST_P(IntoTable, PlacesTheModInsideTheFoldersOwnFolder)
{
    const IntoCase& c = GetParam();
    std::vector<TestEntry> entries;
    for (const std::string& file : c.files)
        entries.push_back(file_entry(file, "x"));
    // Every file holds "x"; only where each file lands is checked.
    write_test_archive(root() + "/Mod.zip", "zip", entries);

    EXPECT_EQ(install(root() + "/Mod.zip", c.into), c.status);

    const std::string mod = mod_set_folder("Game", "Main") + "Mod";
    for (const std::string& path : c.placed)
        EXPECT_TRUE(fs::is_regular_file(mod + "/" + path)) << path;
    // Checked only for refused rows, so a failed install creates no folder at all.
    if (c.placed.empty()) {
        EXPECT_FALSE(fs::exists(mod));
    }
}

// The --into name is matched regardless of case, and the folder gets the game file's spelling
// (rOOT gives @Root). A single top folder wrapping everything is dropped. --into Mods places files
// as if no --into were given. An archive that already has its own @Root folder keeps it. Saves is
// refused because it is only a subfolder of Settings, not a named folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, IntoTable,
    ::testing::Values(
        IntoCase{"LooseFilesForTheRoot", {"loader.exe", "loader.dll"}, "Root", 0, {"@Root/loader.exe", "@Root/loader.dll"}},
        IntoCase{"NameInAnotherLetterCase", {"loader.exe"}, "rOOT", 0, {"@Root/loader.exe"}},
        IntoCase{"WrapperFolderDropped", {"Loader 1.2/loader.exe"}, "Root", 0, {"@Root/loader.exe"}},
        IntoCase{"FolderTheTargetHasIsKept", {"Plugins/a.dll"}, "Root", 0, {"@Root/Plugins/a.dll"}},
        IntoCase{"SavesForTheSettings", {"Saves/one.sav"}, "Settings", 0, {"@Settings/Saves/one.sav"}},
        IntoCase{"ModsIsTheModsFolder", {"meshes/a.nif"}, "Mods", 0, {"meshes/a.nif"}},
        IntoCase{"WithoutIntoAsToday", {"meshes/a.nif"}, "-", 0, {"meshes/a.nif"}},
        IntoCase{"OwnAtFolderIsNoWrapper", {"@Root/loader.exe"}, "-", 0, {"@Root/loader.exe"}},
        IntoCase{"UnknownFolderRefused", {"loader.exe"}, "Saves", 65, {}},
        IntoCase{"EmptyNameIsAUsageError", {"loader.exe"}, "", 64, {}}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(InstallIntoTest, AnUnknownFolderIsRefusedNamingTheFoldersThereAre)
{
    write_test_archive(root() + "/Mod.zip", "zip", {file_entry("loader.exe", "x")});

    EXPECT_EQ(install(root() + "/Mod.zip", "Saves"), 65);

    // The error lists the game's folder names, so the user can pick a valid --into.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"[ ERROR ] Game Game has no folder \"Saves\": its folders are "
                                                    "Mods, Root, Settings."}));
}

TEST_F(InstallIntoTest, AGameWithoutExtraFoldersSaysWhereToAddThem)
{
    // The game file is rewritten without [folders], so only the mods folder exists and any --into
    // other than Mods is refused.
    write_text_file(game_file_path("Game"), game_file_text(game_ + "/game.exe", game_ + "/"));
    write_test_archive(root() + "/Mod.zip", "zip", {file_entry("loader.exe", "x")});

    EXPECT_EQ(install(root() + "/Mod.zip", "Root"), 65);

    EXPECT_EQ(warnings(), (std::vector<std::string>{"[ ERROR ] Game Game has no folder \"Root\": its mods go to the "
                                                    "mods folder only (Manage > \"Game...\" adds folders)."}));
}

// The warning after an install, for the folder the mod went to.
struct WarningCase {
    const char* fault;
    // readme.txt sits at the archive's top but never appears in an expected warning, so loose
    // top-level files are left out of what "the mod holds" lists.
    std::string file;  // in the archive Mod.zip, with a second file beside it
    std::string into;
    std::string warning;  // "" none
};

class MatchesNothingTable : public InstallIntoTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(MatchesNothingTable, NamesTheFolderTheFilesLookMadeFor)
{
    const WarningCase& c = GetParam();
    write_test_archive(root() + "/Mod.zip", "zip", {file_entry(c.file, "x"), file_entry("readme.txt", "r")});

    EXPECT_EQ(install(root() + "/Mod.zip", c.into), 0);

    // An empty expected warning means no warnings or errors at all.
    EXPECT_EQ(warnings(), c.warning.empty() ? std::vector<std::string>() : std::vector<std::string>{c.warning});
}

// Data/meshes matches nothing in Data itself but matches Root, whose Data it mirrors. Saves
// matches Settings. Junk matches no folder, so no --into is suggested. An own @Root folder is not
// checked against the mods folder. With --into Settings, the comparison is against what Settings
// holds, here Saves.
INSTANTIATE_TEST_SUITE_P(
    Folders, MatchesNothingTable,
    ::testing::Values(
        WarningCase{"MatchesTheModsFolder", "meshes/a.nif", "-", ""},
        WarningCase{"LaidOutForTheRoot", "Data/meshes/a.nif", "-",
                    "[ WARNING ] Mod matches nothing in the game folder: the mod holds Data; the game folder holds "
                    "meshes, textures; these look like files for Root: install with --into Root."},
        WarningCase{"LaidOutForTheSettings", "Saves/one.sav", "-",
                    "[ WARNING ] Mod matches nothing in the game folder: the mod holds Saves; the game folder holds "
                    "meshes, textures; these look like files for Settings: install with --into Settings."},
        WarningCase{"MatchesNoFolderAtAll", "Junk/a.txt", "-",
                    "[ WARNING ] Mod matches nothing in the game folder: the mod holds Junk; the game folder holds "
                    "meshes, textures."},
        WarningCase{"OwnAtFoldersGoElsewhere", "@Root/Plugins/a.dll", "-", ""},
        WarningCase{"IntoAFolderItMatches", "Saves/one.sav", "Settings", ""},
        WarningCase{"IntoAFolderItMatchesNot", "Junk/a.txt", "Settings",
                    "[ WARNING ] Mod matches nothing in folder Settings: the mod holds Junk; the folder holds "
                    "Saves."}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
