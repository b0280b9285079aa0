// Installing mods from archives made here with libarchive's writer: a table
// of good archives in every written format, a table of hostile ones (one per
// safety rule), and what a failure leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/install.h"
#include "install/install_names.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/install_folders.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "support/test_archives.h"

namespace fs = std::filesystem;

namespace {

// A game "Game" whose folder holds Data/ and game.exe, with a pack "Main".
class InstallTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        game_folder = root() + "/game";
        fs::create_directories(game_folder + "/Data");
        write_text_file(game_folder + "/game.exe", "x");
        fs::create_directories(mod_set_folder("Game", "Main"));
        fs::create_directories(mod_set_folder("Game", "_global"));
        write_text_file(game_file_path("Game"), game_file_text(game_folder + "/game.exe", game_folder));
        fs::create_directories(root() + "/in");
        std::vector<InstallLine> lines;
        ASSERT_EQ(resolve_install_target("Game", "Main", false, target, lines), InstallStatus::installed);
        limits.free_space = 1ll << 40;
    }

    std::string source(const std::string& name) const { return root() + "/in/" + name; }
    std::string mod(const std::string& name) const { return mod_set_folder("Game", "Main") + name; }

    InstallStatus install(const std::string& path)
    {
        lines.clear();
        return install_mod(path, target, limits, lines, [this](uint64_t, uint64_t, const std::string&) { ++progress_calls; });
    }

    bool said(const std::string& part) const
    {
        for (const InstallLine& line : lines)
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string all_lines() const
    {
        std::string text;
        for (const InstallLine& line : lines)
            text += "[" + line.level + "] " + line.text + "\n";
        return text;
    }

    // True when nothing of an install is left in the staging folder.
    bool staging_empty() const
    {
        const std::string staging = installs_directory();
        return !fs::exists(staging) || fs::is_empty(staging);
    }

    std::string game_folder;
    InstallTarget target;
    InstallLimits limits;
    std::vector<InstallLine> lines;
    int progress_calls = 0;
};

const char* const written_formats[] = {"zip", "7z", "tar", "tar.gz", "tar.bz2", "tar.xz", "tar.zst"};

std::vector<TestEntry> deep_unicode_tree(const std::string& top)
{
    return {file_entry(top + "readme.txt", "hello"),
            file_entry(top + "Textures/a/b/c/d/e/f/g/h/deep.dds", std::string(70000, 'd')),
            file_entry(top + "Donn\xc3\xa9" "es/\xe6\x96\x87\xe5\xad\x97.txt", "unicode"),
            file_entry(top + "bin/run.sh", "#!/bin/sh\n", 0755)};
}

// Every written format, with a wrapper folder and without.
class GoodArchive : public InstallTest, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(GoodArchive, installs_the_whole_tree_under_the_archives_name)
{
    const std::string format = std::get<0>(GetParam());
    const bool wrapped = std::get<1>(GetParam());
    const std::string archive = source("Nice Mod-1.2." + format);
    write_test_archive(archive, format, deep_unicode_tree(wrapped ? "Nice Mod/" : ""));

    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Nice Mod-1.2/readme.txt")), "hello");
    EXPECT_EQ(fs::file_size(mod("Nice Mod-1.2/Textures/a/b/c/d/e/f/g/h/deep.dds")), 70000u);
    EXPECT_EQ(read_text_file(mod("Nice Mod-1.2/Donn\xc3\xa9" "es/\xe6\x96\x87\xe5\xad\x97.txt")), "unicode");
    EXPECT_FALSE(fs::exists(mod("Nice Mod-1.2/Nice Mod")));
    EXPECT_TRUE(said("Installed Nice Mod-1.2 into Main (4 files, 70.0 KB)")) << all_lines();
    EXPECT_GT(progress_calls, 0);
    EXPECT_TRUE(staging_empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, GoodArchive,
                         ::testing::Combine(::testing::ValuesIn(written_formats), ::testing::Bool()));

// One hostile archive per safety rule: the install is refused, or the entry
// skipped, and nothing lands outside the mod's folder.
struct HostileCase {
    const char* label;
    std::vector<TestEntry> entries;
    InstallStatus status;
    const char* line;
    const char* format;
};

std::vector<TestEntry> with_special(TestEntry::Kind kind, const std::string& target)
{
    TestEntry special;
    special.kind = kind;
    special.path = "special";
    special.content = target;
    return {file_entry("Data/plain.txt", "p"), special};
}

const HostileCase hostile_cases[] = {
    {"absolute", {file_entry("/tmp/tallowick-escape.txt", "x")}, InstallStatus::refused, "absolute", "tar"},
    {"dotdot", {file_entry("Data/../../escape.txt", "x")}, InstallStatus::refused, "\"..\"", "zip"},
    {"drive", {file_entry("C:/escape.txt", "x")}, InstallStatus::refused, "drive letter", "zip"},
    // 7z: the tar and zip writers on Windows turn backslashes into slashes.
    {"backslash", {file_entry("Data\\..\\..\\escape.txt", "x")}, InstallStatus::refused, "backslash", "7z"},
    {"reserved", {file_entry("Data/CON.txt", "x")}, InstallStatus::refused, "CON.txt", "tar.gz"},
    {"console_input", {file_entry("Data/CONIN$", "x")}, InstallStatus::refused, "CONIN$", "zip"},
    {"trailing_dot", {file_entry("Data/x./a.txt", "x")}, InstallStatus::refused, "x.", "7z"},
    {"symlink", with_special(TestEntry::symlink, "/etc/passwd"), InstallStatus::installed, "symbolic link", "tar"},
    {"symlink_zip", with_special(TestEntry::symlink, "../../.."), InstallStatus::installed, "symbolic link", "zip"},
    {"hardlink", with_special(TestEntry::hardlink, "Data/plain.txt"), InstallStatus::installed, "hard link", "tar"},
    {"fifo", with_special(TestEntry::fifo, ""), InstallStatus::installed, "a FIFO", "tar.xz"},
    {"device", with_special(TestEntry::device, ""), InstallStatus::installed, "device file", "tar"},
};

class HostileArchive : public InstallTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchive, changes_nothing_outside_the_mods_folder)
{
    const HostileCase& test = GetParam();
    const std::string archive = source(std::string("Evil.") + test.format);
    write_test_archive(archive, test.format, test.entries);

    EXPECT_EQ(install(archive), test.status) << all_lines();
    EXPECT_TRUE(said(test.line)) << all_lines();
    EXPECT_FALSE(fs::exists(root() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(root() + "/in/escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/tallowick-escape.txt"));
    EXPECT_TRUE(staging_empty());
    if (test.status == InstallStatus::installed) {
        EXPECT_EQ(read_text_file(mod("Evil/Data/plain.txt")), "p");
        std::error_code code;
        EXPECT_FALSE(fs::exists(fs::symlink_status(mod("Evil/special"), code)));
    } else {
        EXPECT_FALSE(fs::exists(mod("Evil")));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, HostileArchive, ::testing::ValuesIn(hostile_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.label; });

TEST_F(InstallTest, setuid_and_group_bits_are_dropped_and_only_the_user_keeps_rights)
{
    const std::string archive = source("Perms.tar");
    write_test_archive(archive, "tar", {file_entry("Data/tool", "t", 06777), file_entry("Data/plain", "p", 0666)});
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
#ifndef _WIN32
    EXPECT_EQ(fs::status(mod("Perms/Data/tool")).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(mod("Perms/Data/plain")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(InstallTest, an_archive_over_the_free_space_is_refused_before_a_zip_writes_anything)
{
    const std::string archive = source("Big.zip");
    write_test_archive(archive, "zip", {file_entry("Data/big.bin", std::string(200000, 'b'))});
    limits.space_margin = 0;
    limits.free_space = 100000;
    EXPECT_EQ(install(archive), InstallStatus::refused);
    EXPECT_TRUE(said("would not fit the free space")) << all_lines();
    EXPECT_EQ(progress_calls, 0);
    EXPECT_FALSE(fs::exists(mod("Big")));
    EXPECT_TRUE(staging_empty());
}

// A 150 MB archive was refused as not fitting "the free space (50.0 KB)":
// the bytes written so far. The line names what the mod needs (more than so
// far, for a stream), what is free and what may be used of it.
struct SpaceCase {
    const char* format;
    const char* needs;
};

class ArchiveOverTheFreeSpace : public InstallTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(ArchiveOverTheFreeSpace, IsRefusedNamingBothSizes)
{
    const std::string archive = source(std::string("Big.") + GetParam().format);
    write_test_archive(archive, GetParam().format, {file_entry("Data/big.bin", std::string(300000, 'b'))});
    limits.space_margin = 1000;
    limits.free_space = 101000;
    EXPECT_EQ(install(archive), InstallStatus::refused);
    EXPECT_TRUE(said(std::string("it would not fit the free space: it needs ") + GetParam().needs)) << all_lines();
    EXPECT_TRUE(said(", and of the 101.0 KB free 95.2 KB may be used (1.0 KB and 5 % of the mod stay free)"))
        << all_lines();
    EXPECT_FALSE(fs::exists(mod("Big")));
    EXPECT_TRUE(staging_empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveOverTheFreeSpace,
                         ::testing::Values(SpaceCase{"zip", "300.0 KB"}, SpaceCase{"7z", "300.0 KB"},
                                           SpaceCase{"tar.gz", "more than "}),
                         [](const auto& info) { return std::string(info.param.format[0] == 't' ? "tar_gz" : info.param.format); });

// Bombs: zip and 7z are judged by their index before anything is written;
// a compressed tar while extracting, and everything written is removed.
class ArchiveBomb : public InstallTest, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(ArchiveBomb, is_refused_and_leaves_nothing)
{
    const std::string format = std::get<0>(GetParam());
    const bool indexed = std::get<1>(GetParam());
    const std::string archive = source("Bomb." + format);
    write_test_archive(archive, format, {file_entry("Data/zeros.bin", std::string(4000000, '\0'))});
    limits.bomb_floor = 1000000;
    limits.bomb_ratio = 100;
    EXPECT_EQ(install(archive), InstallStatus::refused);
    EXPECT_TRUE(said("looks like an archive bomb")) << all_lines();
    if (indexed) {
        EXPECT_EQ(progress_calls, 0);
    }
    EXPECT_FALSE(fs::exists(mod("Bomb")));
    EXPECT_TRUE(staging_empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveBomb,
                         ::testing::Values(std::make_tuple("zip", true), std::make_tuple("7z", true),
                                           std::make_tuple("tar.gz", false), std::make_tuple("tar.xz", false)));

TEST_F(InstallTest, an_encrypted_zip_is_refused_naming_the_archive)
{
    const std::string archive = source("Secret.zip");
    write_test_archive(archive, "zip", {file_entry("Data/secret.txt", "s")}, "zip:encryption=zipcrypt", "pw");
    EXPECT_EQ(install(archive), InstallStatus::refused);
    EXPECT_TRUE(said("Secret.zip")) << all_lines();
    EXPECT_TRUE(said("encrypted")) << all_lines();
    EXPECT_FALSE(fs::exists(mod("Secret")));
}

TEST_F(InstallTest, a_damaged_archive_is_refused_with_the_readers_reason_and_leaves_nothing)
{
    for (const char* format : {"zip", "tar.gz", "7z"}) {
        const std::string archive = source(std::string("Broken.") + format);
        write_test_archive(archive, format,
                           {file_entry("Data/a.txt", std::string(100000, 'a')), file_entry("Data/b.txt", "b")});
        // Cut in the middle of the data.
        fs::resize_file(archive, fs::file_size(archive) / 2);
        EXPECT_EQ(install(archive), InstallStatus::damaged) << format << "\n" << all_lines();
        EXPECT_TRUE(said("the archive is damaged")) << all_lines();
        EXPECT_FALSE(fs::exists(mod("Broken")));
        EXPECT_TRUE(staging_empty());
    }
}

TEST_F(InstallTest, names_differing_only_in_case_are_refused_where_case_does_not_count)
{
    const std::string archive = source("Cased.zip");
    write_test_archive(archive, "zip", {file_entry("Data/Readme.txt", "a"), file_entry("data/README.txt", "b")});
    limits.fold_case = true;
    EXPECT_EQ(install(archive), InstallStatus::refused);
    EXPECT_TRUE(said("differ only in letter case")) << all_lines();
    limits.fold_case = false;
    EXPECT_EQ(install(archive), InstallStatus::installed) << all_lines();
#ifdef _WIN32
    // Windows folds every letter, not only ASCII ones.
    const std::string accented = source("Accented.zip");
    write_test_archive(accented, "zip", {file_entry("Data/\xc3\x84rger.txt", "a"), file_entry("Data/\xc3\xa4rger.txt", "b")});
    limits.fold_case = true;
    EXPECT_EQ(install(accented), InstallStatus::refused);
    EXPECT_TRUE(said("differ only in letter case")) << all_lines();
#endif
}

// A zip without the UTF-8 flag, and a compressed tar whose names are bytes
// (on Windows its non-UTF-8 names are read again from the start of the
// stream).
TEST_F(InstallTest, a_name_in_no_declared_character_set_is_read_as_code_page_437_unless_valid_utf8)
{
    for (const char* format : {"zip", "tar.gz"}) {
        const std::string archive = source(std::string("Old.") + format);
        write_test_archive_with_byte_names(archive, format,
                                           {file_entry("Data/caf\x82.txt", "437"), file_entry("Data/plain.txt", "p"),
                                            file_entry("Data/\xc3\xa9t\xc3\xa9.txt", "utf8"),
                                            file_entry("Data/\x8e\x99.txt", "437 again")});
        ASSERT_EQ(install(archive), InstallStatus::installed) << format << "\n" << all_lines();
        EXPECT_EQ(read_text_file(mod("Old/Data/caf\xc3\xa9.txt")), "437") << format;
        EXPECT_EQ(read_text_file(mod("Old/Data/\xc3\xa9t\xc3\xa9.txt")), "utf8") << format;
        EXPECT_EQ(read_text_file(mod("Old/Data/\xc3\x84\xc3\x96.txt")), "437 again") << format;
        EXPECT_EQ(read_text_file(mod("Old/Data/plain.txt")), "p") << format;
        fs::remove_all(mod("Old"));
    }
}

TEST_F(InstallTest, the_later_of_two_entries_of_one_path_wins)
{
    TestEntry folder;
    folder.kind = TestEntry::folder;
    folder.path = "Data/x";
    const std::string archive = source("Twice.tar");
    write_test_archive(archive, "tar", {file_entry("Data/a.txt", "first"), folder, file_entry("Data/a.txt", "second"),
                                        file_entry("Data/x", "file")});
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Twice/Data/a.txt")), "second");
    EXPECT_EQ(read_text_file(mod("Twice/Data/x")), "file");
    // Counted once each, with the bytes that stayed.
    EXPECT_TRUE(said("Installed Twice into Main (2 files, 10 bytes)")) << all_lines();
}

// On Windows a path over MAX_PATH once could not be written: an entry deep
// below the mod's folder is installed, replaced and removed whole.
TEST_F(InstallTest, an_entry_deeper_than_the_old_path_limit_is_installed_replaced_and_removed)
{
    std::string deep = "Data";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(45, static_cast<char>('a' + i));
    const std::string archive = source("Deep.zip");
    write_test_archive(archive, "zip", {file_entry(deep + "/deep.txt", "deep"), file_entry("Data/top.txt", "top")});
    const std::string file = mod("Deep/") + deep + "/deep.txt";
    ASSERT_GT(file.size(), 300u);

    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_TRUE(said("Installed Deep into Main (2 files, 7 bytes)")) << all_lines();
    target.replace = true;
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    std::ifstream in(native_path(file), std::ios::binary);
    std::string text;
    std::getline(in, text);
    in.close();
    EXPECT_EQ(text, "deep");
    EXPECT_TRUE(staging_empty());
    remove_path(mod("Deep"), true);
    EXPECT_FALSE(entry_present(mod("Deep")));
}

TEST_F(InstallTest, a_wrapper_named_like_a_game_folder_entry_is_kept)
{
    const std::string archive = source("Wrapped.zip");
    write_test_archive(archive, "zip", {file_entry("data/textures/x.dds", "x")});
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Wrapped/data/textures/x.dds")), "x");
}

TEST_F(InstallTest, a_mod_that_matches_nothing_gets_a_warning_naming_both_sides)
{
    const std::string archive = source("Stray.zip");
    write_test_archive(archive, "zip", {file_entry("Textures/x.dds", "x"), file_entry("Meshes/y.nif", "y")});
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_TRUE(said("Stray matches nothing in the game folder: the mod holds Meshes, Textures; the game "
                     "folder holds Data.")) << all_lines();
}

// Installing RedMenu-1.3 over RedMenu-1.2 made a second copy, both on: an
// update takes the old one's place and state, its choices, and trashes it
// once the new one is in place.
TEST_F(InstallTest, a_new_version_takes_the_old_ones_place_state_and_choices)
{
    for (const char* name : {"Before", "RedMenu-1.2", "After"}) {
        fs::create_directories(mod(std::string(name) + "/Data"));
        write_text_file(mod(std::string(name) + "/Data/x.txt"), name);
    }
    fs::create_directories(fs::path(order_file_path("Game", "Main")).parent_path());
    write_text_file(order_file_path("Game", "Main"), "+Before\n-RedMenu-1.2\n+After\n");
    fs::create_directories(choices_folder("Game", "Main"));
    write_text_file(choices_file_path("Game", "Main", "RedMenu-1.2"), "S\tG\tO\n");
    const std::string archive = source("redmenu-1.3.zip");
    write_test_archive(archive, "zip", {file_entry("Data/x.txt", "1.3")});

    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_TRUE(said("RedMenu-1.2 stays installed beside redmenu-1.3: an update (--replace on the command line) "
                     "would have taken its place."))
        << "without an update it is said, and both stay: " << all_lines();
    EXPECT_TRUE(fs::exists(mod("RedMenu-1.2")));
    fs::remove_all(mod("redmenu-1.3"));
    write_text_file(order_file_path("Game", "Main"), "+Before\n-RedMenu-1.2\n+After\n");

    target.update = true;
    ASSERT_EQ(install(archive), InstallStatus::installed) << all_lines();
    EXPECT_TRUE(said("Updated RedMenu-1.2 to redmenu-1.3 in Main (1 file, 3 bytes): the old one went to " +
                     std::string(platform_trash_name) + "."))
        << all_lines();
    EXPECT_EQ(read_text_file(mod("redmenu-1.3/Data/x.txt")), "1.3");
    EXPECT_FALSE(fs::exists(mod("RedMenu-1.2")));
#ifndef _WIN32
    EXPECT_EQ(read_text_file(trashed("RedMenu-1.2/Data/x.txt")), "RedMenu-1.2");
#endif
    EXPECT_EQ(read_text_file(order_file_path("Game", "Main")), "+Before\n-redmenu-1.3\n+After\n")
        << "its place and its state, no line left for the old one";
    EXPECT_EQ(read_text_file(choices_file_path("Game", "Main", "redmenu-1.3")), "S\tG\tO\n");
    EXPECT_FALSE(fs::exists(choices_file_path("Game", "Main", "RedMenu-1.2")));
    for (const auto& entry : fs::directory_iterator(mod_set_folder("Game", "Main")))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "nothing hidden stays: " << entry.path();

    // The same version again is no update: it is refused as a taken name.
    EXPECT_EQ(install(archive), InstallStatus::refused);
}

// A new version that cannot be placed leaves the old one where and as it was.
TEST_F(InstallTest, an_update_that_fails_leaves_the_old_version_as_it_was)
{
    fs::create_directories(mod("Sky-1/Data"));
    write_text_file(mod("Sky-1/Data/x.txt"), "1");
    fs::create_directories(fs::path(order_file_path("Game", "Main")).parent_path());
    write_text_file(order_file_path("Game", "Main"), "-Sky-1\n");
    target.update = true;
    const std::string archive = source("Sky-2.tar.gz");
    write_test_archive(archive, "tar.gz", {file_entry("Data/x.txt", std::string(100000, '2'))});
    fs::resize_file(archive, fs::file_size(archive) / 2);

    EXPECT_EQ(install(archive), InstallStatus::damaged);

    EXPECT_EQ(read_text_file(mod("Sky-1/Data/x.txt")), "1");
    EXPECT_FALSE(fs::exists(mod("Sky-2")));
    EXPECT_EQ(read_text_file(order_file_path("Game", "Main")), "-Sky-1\n");
}

TEST_F(InstallTest, a_taken_name_is_refused_and_replace_trashes_the_old_mod_only_when_the_new_one_is_whole)
{
    fs::create_directories(mod("Taken/Data"));
    write_text_file(mod("Taken/Data/old.txt"), "old");
    const std::string good = source("Taken.zip");
    write_test_archive(good, "zip", {file_entry("Data/new.txt", "new")});

    EXPECT_EQ(install(good), InstallStatus::refused);
    EXPECT_TRUE(said("already holds a mod named Taken")) << all_lines();
    EXPECT_EQ(read_text_file(mod("Taken/Data/old.txt")), "old");

    target.replace = true;
    const std::string broken = source("Taken.tar.gz");
    write_test_archive(broken, "tar.gz", {file_entry("Data/new.txt", std::string(100000, 'n'))});
    fs::resize_file(broken, fs::file_size(broken) / 2);
    EXPECT_EQ(install(broken), InstallStatus::damaged);
    EXPECT_EQ(read_text_file(mod("Taken/Data/old.txt")), "old");

    ASSERT_EQ(install(good), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Taken/Data/new.txt")), "new");
    EXPECT_FALSE(fs::exists(mod("Taken/Data/old.txt")));
#ifndef _WIN32
    // The recycle bin keeps its files elsewhere.
    EXPECT_EQ(read_text_file(trashed("Taken/Data/old.txt")), "old");
#endif
}

#ifndef _WIN32
// A link planted at DATA/installing once led the install's extraction, and
// the next start's removal of leftovers, into the folder it points to.
TEST_F(InstallTest, a_link_at_the_installs_folder_is_refused_and_its_target_kept)
{
    const std::string elsewhere = root() + "/elsewhere";
    fs::create_directories(elsewhere + "/0123456789abcdef");
    write_text_file(elsewhere + "/0123456789abcdef/keep.txt", "keep");
    std::string installing = installs_directory();
    installing.pop_back();
    fs::create_directory_symlink(elsewhere, installing);
    const std::string archive = source("Linked.zip");
    write_test_archive(archive, "zip", {file_entry("Data/a.txt", "a")});

    EXPECT_EQ(install(archive), InstallStatus::cannot_write);
    EXPECT_TRUE(said("\"" + installing + "\": it is a link to \"" + elsewhere + "\"")) << all_lines();
    // A replace left unfinished waits: its lock would lie in the link's target.
    fs::create_directories(mod(".replaced-0123456789abcdef/Old"));
    console_lines.clear();
    finish_interrupted_replaces();
    remove_install_leftovers();

    EXPECT_TRUE(fs::exists(mod(".replaced-0123456789abcdef/Old")));
    EXPECT_EQ(read_text_file(elsewhere + "/0123456789abcdef/keep.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(mod("Linked")));
    ASSERT_EQ(console_lines.size(), 1u);
    EXPECT_NE(console_lines[0].find("it is a link"), std::string::npos) << console_lines[0];
}
#endif

TEST_F(InstallTest, a_folder_is_copied_without_its_links)
{
    const std::string folder = source("Loose Mod");
    fs::create_directories(folder + "/Data/sub");
    write_text_file(folder + "/Data/sub/a.txt", "a");
    std::error_code code;
    // A link to a folder that holds the copied one: followed, it would loop.
    fs::create_directory_symlink(native_path(root() + "/in"), native_path(folder + "/Data/etc"), code);
    if (code) {
#ifdef _WIN32
        GTEST_SKIP() << "no symbolic link can be made here (Wine makes none): " << code.message();
#endif
        FAIL() << "cannot make a symbolic link: " << code.message();
    }
    ASSERT_EQ(install(folder), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Loose Mod/Data/sub/a.txt")), "a");
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod("Loose Mod/Data/etc"))));
    EXPECT_TRUE(said("Skipped \"Data/etc\": it is a symbolic link.")) << all_lines();
    EXPECT_TRUE(fs::exists(folder + "/Data/sub/a.txt"));
}

TEST_F(InstallTest, cancel_stops_the_extraction_and_leaves_nothing)
{
    const std::string archive = source("Slow.tar.gz");
    write_test_archive(archive, "tar.gz", {file_entry("Data/a.bin", std::string(1000000, 'a')),
                                           file_entry("Data/b.bin", std::string(1000000, 'b'))});
    std::atomic<bool> cancelled{false};
    lines.clear();
    const InstallStatus status = install_mod(archive, target, limits, lines,
                                             [&cancelled](uint64_t, uint64_t, const std::string&) { cancelled = true; },
                                             &cancelled);
    EXPECT_EQ(status, InstallStatus::cancelled);
    EXPECT_FALSE(fs::exists(mod("Slow")));
    EXPECT_TRUE(staging_empty());
}

TEST(ModName, drops_one_archive_suffix_and_makes_refused_characters_underscores)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Mod.zip", "Mod"},           {"Mod.TAR.GZ", "Mod"},     {"Mod.tar.zst", "Mod"},
        {"Mod.tgz", "Mod"},           {"Mod.7z", "Mod"},         {"Mod.rar", "Mod"},
        {"Mod.tar.xz", "Mod"},        {"Mod.tar.bz2", "Mod"},    {"Mod.zip.zip", "Mod.zip"},
        {"Mod.gz", "Mod.gz"},         {".hidden.zip", "_hidden"}, {"a:b?c*.zip", "a_b_c_"},
        {"Mod##1.zip", "Mod#_1"},     {"My Mod v1.2.zip", "My Mod v1.2"},
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ(mod_name_for_archive(file), name) << file;
    EXPECT_EQ(mod_name_for_folder(".Mod:v2.zip"), "_Mod_v2.zip");
}

TEST_F(InstallTest, a_name_that_stays_refused_is_refused)
{
    // A trailing dot or space; Windows makes no file named CON.zip.
    std::vector<std::pair<std::string, std::string>> files = {{"Mod..zip", "zip"}, {"Mod .tar.gz", "tar.gz"}};
#ifndef _WIN32
    files.emplace_back("CON.zip", "zip");
#endif
    for (const auto& [file, format] : files) {
        const std::string archive = source(file);
        write_test_archive(archive, format, {file_entry("a.txt", "a")});
        EXPECT_EQ(install(archive), InstallStatus::refused) << file;
        EXPECT_TRUE(said("cannot be a mod's name")) << file << "\n" << all_lines();
    }
}

}  // namespace
