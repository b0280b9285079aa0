/*
 * Tests for the storage file-system helpers and the filesystem_error they raise, run against real
 * folders on disk. Each fixture test gets a fresh "work" folder under the TempDataDir root. The
 * at, folder and file helpers build the tree a case needs from relative paths before the helper
 * under test runs. Failure cases are table-driven: each FailureCase arranges a tree, then acts,
 * and raised_operation compares the operation name in the thrown error against the expected one.
 * Symlink and cross-volume cases are compiled only off Windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// A one-character string holding the platform's path_separator, used to join the fixture's paths;
// the relative parts passed to at() keep their '/' as written.
const std::string separator(1, path_separator);

// Listings come in the file system's order; compare them as sets.
Names sorted(Names names)
{
    // Takes the vector by value, so the caller's copy is untouched; sorting makes {"B|f", "A|f"}
    // compare equal to {"A|f", "B|f"} whatever order the folder yields.
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder per test (inside the fixture's temporary root) and a few
// builders for the trees the cases need.
class FilesystemTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        base_ = root() + separator + "work";
        // create_directory is enough because only one level is new here; if "work" were already
        // there it would return false rather than throw.
        fs::create_directory(base_);
    }

    // at("") gives base_ followed by a separator, which the failure cases use as a prefix so that
    // base + "missing" names a child of the work folder.
    std::string at(const std::string& relative) const { return base_ + separator + relative; }
    void folder(const std::string& relative) const { fs::create_directories(at(relative)); }
    void file(const std::string& relative, const std::string& text = "x") const
    {
        // Every missing parent is created first, so file("full/sub/deeper/b.txt") builds full, sub
        // and deeper before the text is written.
        fs::create_directories(fs::path(at(relative)).parent_path());
        write_text_file(at(relative), text);
    }

    // Runs `action` and returns the operation named by the filesystem_error
    // it raised, or "" when it raised none.
    static std::string raised_operation(const std::function<void()>& action)
    {
        // Only filesystem_error is caught; any other exception escapes and fails the test through
        // gtest, and returning "" on success makes EXPECT_EQ show the expected operation beside an
        // empty one.
        try {
            action();
        } catch (const filesystem_error& error) {
            return error.operation();
        }
        return std::string();
    }

    std::string base_;
};

// ---------------------------------------------------------------- listings

using Listings = FilesystemTest;

TEST_F(Listings, SeparateFoldersFromFilesAndAppendTheSuffix)
{
    folder("list/A");
    folder("list/B");
    file("list/c.txt");

    // Folders come back with the suffix appended and files never appear among them; only
    // list_files reports c.txt, and a single entry needs no sorting.
    EXPECT_EQ(sorted(list_directories(at("list"), "|f")), (Names{"A|f", "B|f"}));
    EXPECT_EQ(sorted(list_directories(at("list"), "")), (Names{"A", "B"}));
    EXPECT_EQ(list_files(at("list")), (Names{"c.txt"}));
}

TEST_F(Listings, AcceptAFolderPathWithATrailingSeparator)
{
    folder("list/A");
    file("list/c.txt");

    // With one folder and one file, the lists have a fixed order and are compared directly.
    EXPECT_EQ(list_directories(at("list") + separator, "|f"), (Names{"A|f"}));
    EXPECT_EQ(list_files(at("list") + separator), (Names{"c.txt"}));
}

TEST_F(Listings, KeepNamesWithSpacesDotsAndUtf8Whole)
{
    folder("list/My Pack.v2");
    file("list/caf\xc3\xa9 .ini");

    EXPECT_EQ(list_directories(at("list"), ""), (Names{"My Pack.v2"}));
    EXPECT_EQ(list_files(at("list")), (Names{"caf\xc3\xa9 .ini"}));
}

// A listed name goes back into a path and finds the same entry, also when it
// holds bytes outside ASCII.
TEST_F(Listings, NamesOutsideAsciiLeadBackToTheirEntries)
{
    // Both names are created with the tested helpers rather than std::filesystem, so the strings
    // travel into paths and back out of listings through the same helpers.
    make_directories(at("list") + separator + "caf\xc3\xa9 folder");
    write_text_file(at("list") + separator + "na\xc3\xafve.ini", "x");

    const Names folders = list_directories(at("list"), "");
    const Names files = list_files(at("list"));
    ASSERT_EQ(folders, (Names{"caf\xc3\xa9 folder"}));
    ASSERT_EQ(files, (Names{"na\xc3\xafve.ini"}));
    EXPECT_TRUE(path_exists(at("list") + separator + folders[0]));
    EXPECT_TRUE(path_exists(at("list") + separator + files[0]));
    // Removing through the listed names and then finding both listings empty shows the names
    // reached the very entries that were created.
    remove_path(at("list") + separator + folders[0], false);
    remove_path(at("list") + separator + files[0], false);
    EXPECT_TRUE(list_directories(at("list"), "").empty());
    EXPECT_TRUE(list_files(at("list")).empty());
}

TEST_F(Listings, OfAnEmptyFolderAreEmpty)
{
    folder("empty");

    EXPECT_TRUE(list_directories(at("empty"), "|f").empty());
    EXPECT_TRUE(list_files(at("empty")).empty());
}

#ifndef _WIN32
// Links are followed: a link to a folder lists as a folder, a link whose
// target is missing lists as a file.
TEST_F(Listings, FollowLinksAndCountDanglingLinksAsFiles)
{
    folder("target");
    folder("list");
    // linked points at an existing folder and dangling at a path that was never created; each
    // should appear in exactly one listing.
    fs::create_directory_symlink(at("target"), at("list/linked"));
    fs::create_symlink(at("nowhere"), at("list/dangling"));

    EXPECT_EQ(list_directories(at("list"), ""), (Names{"linked"}));
    EXPECT_EQ(list_files(at("list")), (Names{"dangling"}));
}
#endif

// ------------------------------------------------- failures name their step

// Each case builds a tree under `base` and then runs one utility on it.
struct FailureCase {
    // Also used as the gtest parameter name, so each must be unique and made only of letters,
    // digits and underscores.
    const char* name;
    std::function<void(const std::string& base)> arrange;
    std::function<void(const std::string& base)> act;
    // Compared verbatim with the string that filesystem_error::operation() returns.
    const char* operation;
};

void make_folder(const std::string& path) { fs::create_directories(path); }
void make_file(const std::string& path) { write_text_file(path, "x"); }
// A no-op arrange for cases whose tree needs nothing beyond the empty work folder.
void nothing(const std::string&) {}

class FailingOperation : public FilesystemTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingOperation, RaisesTheNamedOperation)
{
    // Ends in a separator, so each case's base + "name" lands inside the work folder.
    const std::string base = at("");
    GetParam().arrange(base);
    // GetParam() returns a reference to the suite's stored FailureCase, so the lambda can capture
    // by reference while the call runs.
    EXPECT_EQ(raised_operation([&] { GetParam().act(base); }), GetParam().operation);
}

// The final lambda turns each case's name into its test name, e.g.
// FilesystemErrors/FailingOperation.RaisesTheNamedOperation/ListFilesOfAFile.
INSTANTIATE_TEST_SUITE_P(
    FilesystemErrors, FailingOperation,
    ::testing::Values(
        FailureCase{"ListDirectoriesOfMissingFolder", nothing,
                    [](const std::string& base) { list_directories(base + "missing", "|f"); },
                    "directory_iterator::directory_iterator"},
        FailureCase{"ListFilesOfMissingFolder", nothing,
                    [](const std::string& base) { list_files(base + "missing"); },
                    "directory_iterator::directory_iterator"},
        FailureCase{"ListFilesOfAFile", [](const std::string& base) { make_file(base + "plain"); },
                    [](const std::string& base) { list_files(base + "plain"); },
                    "directory_iterator::directory_iterator"},
        FailureCase{"MoveFromMissingSource", [](const std::string& base) { make_folder(base + "to"); },
                    [](const std::string& base) {
                        // The destination exists and creation is off, so the only fault left is
                        // the missing source, which fails when its folder is opened for iteration.
                        move_directory_contents(base + "missing", base + "to", false);
                    },
                    "directory_iterator::directory_iterator"},
        FailureCase{"MoveIntoDestinationWhoseParentIsMissing",
                    [](const std::string& base) { make_folder(base + "from"); },
                    [](const std::string& base) {
                        // With creation on, the destination is made one level at a time; its
                        // missing parents "no/such" are not built, so create_directory fails.
                        move_directory_contents(base + "from", base + "no/such/to", true);
                    },
                    "create_directory"},
        FailureCase{"MoveIntoDestinationThatIsAFile",
                    [](const std::string& base) {
                        make_folder(base + "from");
                        // A file already holds the destination's name, so creating the destination
                        // folder fails before anything is moved.
                        make_file(base + "to");
                    },
                    [](const std::string& base) { move_directory_contents(base + "from", base + "to", true); },
                    "create_directory"},
        FailureCase{"MoveSubFolderOntoAFile",
                    [](const std::string& base) {
                        // The destination itself exists, but recreating the sub-folder x fails
                        // where to/x is a plain file; a failure in a sub-folder reports the same
                        // operation as one at the top.
                        make_folder(base + "from/x");
                        make_folder(base + "to");
                        make_file(base + "to/x");
                    },
                    [](const std::string& base) { move_directory_contents(base + "from", base + "to", false); },
                    "create_directory"},
        FailureCase{"MoveFileOntoAFolder",
                    [](const std::string& base) {
                        make_folder(base + "from");
                        make_file(base + "from/a.ttf");
                        // to/a.ttf is a folder holding a sub-folder, so the file cannot be renamed
                        // over it and the move reports rename.
                        make_folder(base + "to/a.ttf/inside");
                    },
                    [](const std::string& base) { move_directory_contents(base + "from", base + "to", false); },
                    "rename"},
        FailureCase{"RemoveNonRecursiveOfFolderWithAFile",
                    [](const std::string& base) {
                        // The folder holds a file, so a non-recursive remove must fail instead of
                        // emptying it.
                        make_folder(base + "full");
                        make_file(base + "full/a.txt");
                    },
                    [](const std::string& base) { remove_path(base + "full", false); }, "remove"},
        FailureCase{"MakeDirectoriesOverAFile", [](const std::string& base) { make_file(base + "plain"); },
                    [](const std::string& base) { make_directories(base + "plain"); }, "create_directories"},
        FailureCase{"MakeDirectoriesBelowAFile", [](const std::string& base) { make_file(base + "plain"); },
                    [](const std::string& base) { make_directories(base + "plain/sub/deeper"); },
                    "create_directories"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(FilesystemErrorText, NamesTheOperationTheReasonAndThePaths)
{
    // what() is built as "operation: message: " followed by each path in double quotes; the
    // message comes from the error_code.
    const filesystem_error one("remove", std::make_error_code(std::errc::directory_not_empty), "/data/mods");
    // The paths as lines show them: with '\\' only on Windows.
    EXPECT_EQ(std::string(one.what()), "remove: Directory not empty: \"" + path_for_line("/data/mods") + "\"");

    // Two paths are joined by ", " in what(), while the accessors return them exactly as passed,
    // not in path_for_line form.
    const filesystem_error two("rename", std::make_error_code(std::errc::is_a_directory), "/a", "/b");
    EXPECT_EQ(std::string(two.what()),
              "rename: Is a directory: \"" + path_for_line("/a") + "\", \"" + path_for_line("/b") + "\"");
    EXPECT_EQ(two.operation(), "rename");
    // Comparing an error_code with a std::errc value goes through the generic category, so the
    // check holds whatever the code's own category is.
    EXPECT_EQ(two.code(), std::errc::is_a_directory);
    EXPECT_EQ(two.path1(), "/a");
    EXPECT_EQ(two.path2(), "/b");
}

TEST_F(FilesystemTest, ARaisedErrorCarriesTheFailingPathAndSystemError)
{
    try {
        list_files(at("missing"));
        // Reached only if list_files returns normally, which turns a missing throw into a failure.
        FAIL() << "no error raised";
    } catch (const filesystem_error& error) {
        EXPECT_EQ(error.path1(), at("missing"));
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        // The full path given must appear in the message, so a log line shows which folder was
        // missing.
        EXPECT_NE(std::string(error.what()).find(at("missing")), std::string::npos);
    }
}

#ifndef _WIN32
// A link that points at itself has a state that cannot be read (too many
// levels of links): neither absent nor of an unknown type, so a failure of
// the listings. The move never follows a link, so it leaves the link alone.
TEST_F(FilesystemTest, AnEntryWhoseStateCannotBeReadFailsTheListingButNotTheMove)
{
    folder("looped");
    // The target "self" is relative, so it resolves to the link's own name inside looped and
    // reading its status loops.
    fs::create_symlink("self", at("looped/self"));
    folder("to");

    EXPECT_EQ(raised_operation([&] { list_directories(at("looped"), ""); }), "directory_entry::status");
    EXPECT_EQ(raised_operation([&] { list_files(at("looped")); }), "directory_entry::status");
    EXPECT_NO_THROW(move_directory_contents(at("looped"), at("to"), false));
    EXPECT_TRUE(fs::is_symlink(at("looped/self")));
    // symlink_status checks the entry itself without following it, so even a dangling link at
    // to/self would count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("to/self"))));
}
#endif

// ------------------------------------------------------------- path_exists

TEST_F(FilesystemTest, PathExistsFindsFilesAndFoldersOnly)
{
    folder("here");
    file("here/a.txt");

    EXPECT_TRUE(path_exists(at("here")));
    // A trailing separator on a real folder still counts as present.
    EXPECT_TRUE(path_exists(at("here") + separator));
    EXPECT_TRUE(path_exists(at("here/a.txt")));
    EXPECT_FALSE(path_exists(at("gone")));
    // A file standing where a folder is expected is still only absence.
    EXPECT_FALSE(path_exists(at("here/a.txt/below")));
    // A trailing separator asks for a folder: a file of that name is absent.
    EXPECT_FALSE(path_exists(at("here/a.txt") + separator));
    // A literal '/' is tried as well, so the folder rule holds for both separators on platforms
    // whose separator is '\\'.
    EXPECT_FALSE(path_exists(at("here/a.txt") + "/"));
#ifndef _WIN32
    fs::create_symlink(at("gone"), at("dangling"));
    // The link itself exists, but its target does not, so path_exists reports absence: it looks
    // through links.
    EXPECT_FALSE(path_exists(at("dangling")));
#endif
}

// ------------------------------------------------------------- remove_path

class RemoveMissingPath : public FilesystemTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RemoveMissingPath, DoesNothing)
{
    // A missing parent folder is no failure either, with or without recursion.
    EXPECT_NO_THROW(remove_path(at("not-there"), GetParam()));
    EXPECT_NO_THROW(remove_path(at("not-there/below"), GetParam()));
}

// ::testing::Bool() runs the case once with false and once with true.
INSTANTIATE_TEST_SUITE_P(RecursiveOrNot, RemoveMissingPath, ::testing::Bool());

TEST_F(FilesystemTest, RemoveNonRecursiveKeepsAFolderThatHoldsAFile)
{
    file("full/a.txt");

    EXPECT_THROW(remove_path(at("full"), false), filesystem_error);
    // The failed remove must leave the contents in place.
    EXPECT_TRUE(fs::exists(at("full/a.txt")));
}

TEST_F(FilesystemTest, RemoveNonRecursiveRemovesAFileOrAnEmptyFolder)
{
    file("a.txt");
    folder("empty");
    file("read-only.txt");
    // Leaves only read permission for the owner; the non-recursive remove below must still delete
    // the file.
    fs::permissions(at("read-only.txt"), fs::perms::owner_read);

    remove_path(at("a.txt"), false);
    // The trailing separator must not stop an empty folder from being removed.
    remove_path(at("empty") + separator, false);
    remove_path(at("read-only.txt"), false);

    EXPECT_FALSE(fs::exists(at("a.txt")));
    EXPECT_FALSE(fs::exists(at("empty")));
    EXPECT_FALSE(fs::exists(at("read-only.txt")));
}

TEST_F(FilesystemTest, RemoveRecursiveRemovesTheFolderAndEverythingInIt)
{
    file("full/a.txt");
    file("full/sub/deeper/b.txt");

    remove_path(at("full"), true);

    EXPECT_FALSE(fs::exists(at("full")));
    // Only the named folder goes; its parent, the work folder, remains.
    EXPECT_TRUE(fs::exists(base_));
}

// -------------------------------------------------------- make_directories

TEST_F(FilesystemTest, MakeDirectoriesCreatesEveryMissingLevelAndAcceptsExistingOnes)
{
    // Builds a, b and c in one call, with a trailing separator allowed.
    make_directories(at("a/b/c") + separator);
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));

    file("a/b/c/keep.txt");
    // Existing levels are accepted in both spellings and their contents stay, as keep.txt shows.
    EXPECT_NO_THROW(make_directories(at("a/b/c")));
    EXPECT_NO_THROW(make_directories(at("a/b/c") + separator));
    EXPECT_TRUE(fs::exists(at("a/b/c/keep.txt")));
}

// ------------------------------------------------- move_directory_contents

TEST_F(FilesystemTest, MoveReplacesOlderFilesAndRecreatesSubFolders)
{
    file("src/a.ttf", "new a");
    file("src/x/y.ttf", "y");
    file("dst/a.ttf", "old a");

    // dst/a.ttf held "old a" and ends as "new a"; x is recreated under dst while src/x stays
    // behind, emptied of files.
    move_directory_contents(at("src"), at("dst"), false);

    EXPECT_EQ(read_text_file(at("dst/a.ttf")), "new a");
    EXPECT_EQ(read_text_file(at("dst/x/y.ttf")), "y");
    EXPECT_TRUE(list_files(at("src")).empty());
    EXPECT_EQ(list_directories(at("src"), ""), (Names{"x"}));
    EXPECT_TRUE(list_files(at("src/x")).empty());
}

TEST_F(FilesystemTest, MoveCreatesTheDestinationOrUsesAnExistingOne)
{
    file("src/a.ttf", "a");

    // First call creates dst; the second finds it, keeps a.ttf and adds b.ttf.
    move_directory_contents(at("src"), at("dst"), true);
    EXPECT_EQ(read_text_file(at("dst/a.ttf")), "a");

    file("src/b.ttf", "b");
    move_directory_contents(at("src"), at("dst"), true);
    EXPECT_EQ(read_text_file(at("dst/a.ttf")), "a");
    EXPECT_EQ(read_text_file(at("dst/b.ttf")), "b");
}

TEST_F(FilesystemTest, MoveOfAnEmptySourceOnlyCreatesTheDestination)
{
    folder("src");

    // Nothing to move, yet the destination is still created.
    move_directory_contents(at("src"), at("dst"), true);

    EXPECT_TRUE(fs::is_directory(at("dst")));
    EXPECT_TRUE(list_files(at("dst")).empty());
}

#ifndef _WIN32
// A file cannot be renamed onto another volume; the move copies it instead.
// Runs only where a second volume (/dev/shm) is at hand.
TEST_F(FilesystemTest, MoveCrossesVolumes)
{
    std::error_code code;
    // The folder on /dev/shm takes the root's file name, so it stays apart from other runs' roots.
    const fs::path other = fs::path("/dev/shm") / fs::path(root()).filename();
    // Creation fails or the folder already exists: either way there is no fresh place to test in.
    if (!fs::create_directory(other, code) || code)
        GTEST_SKIP() << "no second volume to move to";
    file("probe");
    fs::rename(at("probe"), other / "probe", code);
    // Only a cross_device_link failure proves /dev/shm is another volume; any other outcome
    // removes the folder, along with any probe that moved there, and skips.
    if (code != std::errc::cross_device_link) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same volume";
    }
    file("src/a.ttf", "new a");
    file("src/x/y.ttf", "y");
    // An older file in the destination, which the copy must replace.
    write_text_file((other / "a.ttf").string(), "old a");

    move_directory_contents(at("src"), other.string(), false);

    // Both files are read before the second volume is removed, so the folder is cleaned up before
    // any check runs.
    const std::string a = read_text_file((other / "a.ttf").string());
    const std::string y = read_text_file((other / "x" / "y.ttf").string());
    fs::remove_all(other);
    EXPECT_EQ(a, "new a");
    EXPECT_EQ(y, "y");
    // The source files are gone, so the copy was followed by removal of the originals.
    EXPECT_FALSE(fs::exists(at("src/a.ttf")));
    EXPECT_FALSE(fs::exists(at("src/x/y.ttf")));
}
#endif

// -------------------------------------------------------------- split_text

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    // The expected pieces in order; a text with n delimiters gives n + 1 pieces, empty ones
    // included.
    std::vector<std::string> pieces;
};

class SplitText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, GivesThePiecesBetweenDelimiters)
{
    EXPECT_EQ(split_text(GetParam().text, GetParam().delimiter), GetParam().pieces);
}

// For example, "D:\\A\\B\\" holds three backslashes and so splits into four pieces, the last one
// empty; an empty text still gives one empty piece.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SplitText,
    ::testing::Values(
        SplitCase{"DrivePathWithTrailingSeparator", "D:\\A\\B\\", "\\", {"D:", "A", "B", ""}},
        SplitCase{"NoDelimiter", "ABC", "\\", {"ABC"}},
        SplitCase{"EmptyText", "", "\\", {""}},
        SplitCase{"LeadingDelimiter", "\\a", "\\", {"", "a"}},
        SplitCase{"TwoInARow", "a\\\\b", "\\", {"a", "", "b"}},
        SplitCase{"OnlyTheDelimiter", "\\", "\\", {"", ""}},
        SplitCase{"ForwardSlash", "C:/Games/x.exe", "/", {"C:", "Games", "x.exe"}},
        // A longer delimiter resumes one character after the match's start.
        SplitCase{"LongerDelimiter", "a::b", "::", {"a", ":b"}},
        SplitCase{"EmptyDelimiterSplitsNothing", "abc", "", {"abc"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
