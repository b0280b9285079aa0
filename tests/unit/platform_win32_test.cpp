// The Win32 platform layer and the Windows path conventions, run under Wine
// in CI and on Windows itself.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

// The kernel32 calls the checks need, declared here so that the tests stay
// free of platform headers.
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void*, char*, unsigned long);
__declspec(dllimport) unsigned long __stdcall GetDllDirectoryA(unsigned long, char*);
__declspec(dllimport) int __stdcall SetDllDirectoryA(const char*);
}

namespace {

constexpr unsigned long max_path = 260;

// The stand-in loader is built next to the test program; its CMake path is a
// build-machine path that Windows may not understand (Wine, cross builds).
std::string fake_loader_path()
{
    char path[max_path] = {};
    unsigned long length = GetModuleFileNameA(nullptr, path, max_path);
    // The string is built from the length GetModuleFileNameA returns, so the zero-filled tail of
    // the buffer is left out.
    std::string self(path, length);
    // If the module path held no backslash, find_last_of gives npos and npos + 1 wraps to 0, so
    // the bare name "loader.exe" comes back.
    return self.substr(0, self.find_last_of('\\') + 1) + "loader.exe";
}

// Waits until the loader has written one complete record into `folder`.
std::string wait_for_loader_record(const std::string& folder)
{
    const std::string file = folder + "\\loader-calls.txt";
    // The wait is at most 200 tries of 50 ms each, about 10 s, before giving up.
    for (int i = 0; i < 200; ++i) {
        std::string text = read_text_file(file);
        // The loader writes "end\n" last, so a file that ends with it holds a whole record. The
        // size check keeps compare from being given a start past the end of a shorter text.
        if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the timeout the partial text is returned anyway, so the caller's expectations print
    // what the loader managed to write.
    return read_text_file(file);
}

// The file calls, the program's and the Windows loader's, reach a path past
// MAX_PATH through the long-path prefix, cleaned first; a short one stays as
// it is.
struct LongPathCase {
    const char* label;
    std::wstring path;
    std::wstring expected;
};

// gtest prints a failing parameter with this, so a case shows up by its label.
std::ostream& operator<<(std::ostream& out, const LongPathCase& c)
{
    return out << c.label;
}

class LongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPaths, GetThePrefixOnlyWhenLong)
{
    // The label is streamed on failure because the wide strings are compared with a plain ==.
    EXPECT_TRUE(platform_long_path(GetParam().path) == GetParam().expected) << GetParam().label;
}

// With "C:/Games/" (9 characters) in front and "/a.esp" (6) after it, this 250-character name
// makes a 265-character path, past MAX_PATH's 260.
const std::wstring deep(250, L'd');

// The short path keeps its forward slashes and gets no prefix. The long ones get backslashes, lose
// "x\.." and ".", and a share becomes "\\?\UNC\server\share\...". A path that already has the
// prefix is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Paths, LongPaths,
    ::testing::Values(LongPathCase{"short", L"C:/Games/G/Data/a.esp", L"C:/Games/G/Data/a.esp"},
                      LongPathCase{"long_with_slashes", L"C:/Games/" + deep + L"/a.esp",
                                   L"\\\\?\\C:\\Games\\" + deep + L"\\a.esp"},
                      LongPathCase{"long_with_dots", L"C:\\Games\\x\\..\\" + deep + L"\\.\\a.esp",
                                   L"\\\\?\\C:\\Games\\" + deep + L"\\a.esp"},
                      LongPathCase{"long_on_a_share", L"\\\\server\\share\\" + deep + L"\\a.esp",
                                   L"\\\\?\\UNC\\server\\share\\" + deep + L"\\a.esp"},
                      LongPathCase{"prefixed_already", L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep}),
    [](const ::testing::TestParamInfo<LongPathCase>& info) { return std::string(info.param.label); });

}  // namespace

using PlatformWin32 = TempDataDir;

TEST_F(PlatformWin32, PathsUseBackslashes)
{
    EXPECT_EQ(path_separator, '\\');
}

TEST_F(PlatformWin32, StartProcessGivesTheCommandLineVerbatim)
{
    const std::string folder = make_temp_folder();
    const std::string command_line =
        "--exe \"C:\\Games\\X\\x.exe\" --cwd \"C:\\Games\\X\" --game \"Game One\" --modpack \"P\"";
    const std::vector<std::string> arguments = {"--exe",  "C:\\Games\\X\\x.exe", "--cwd",     "C:\\Games\\X",
                                                "--game", "Game One",           "--modpack", "P"};
    std::string error;
    ASSERT_TRUE(platform_start_process(fake_loader_path(), arguments, folder, error)) << error;
    const std::string record = wait_for_loader_record(folder);

    // No program name precedes the options: "--exe" is argv[0].
    EXPECT_NE(record.find("\narg=--exe\narg=C:\\Games\\X\\x.exe\narg=--cwd\narg=C:\\Games\\X\n"
                          "arg=--game\narg=Game One\narg=--modpack\narg=P\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\ncmdline=" + command_line + "\nend\n"), std::string::npos) << record;
    // The loader starts in the folder it was given.
    EXPECT_EQ(record.rfind("cwd=", 0), 0u) << record;
    // The text after "cwd=" up to the first newline: 4 skips the key, and the length stops before
    // the newline.
    const std::string cwd = record.substr(4, record.find('\n') - 4);
    // equivalent compares the folders themselves, so a difference in case, short names or a
    // trailing separator does not fail the check.
    EXPECT_TRUE(std::filesystem::equivalent(cwd, folder)) << cwd;

    std::filesystem::remove_all(folder);
}

TEST_F(PlatformWin32, StartProcessTwiceStartsTwoProcesses)
{
    const std::string folder = make_temp_folder();
    std::string error;
    ASSERT_TRUE(platform_start_process(fake_loader_path(), {"--exe", "a"}, folder, error));
    // Waiting for the first record to finish keeps the two runs from writing into the shared
    // record file at the same time.
    wait_for_loader_record(folder);
    ASSERT_TRUE(platform_start_process(fake_loader_path(), {"--exe", "b"}, folder, error));
    std::string text;
    // The second record goes into the same file after the first one, so the loop waits up to about
    // 10 s for the line of "b".
    for (int i = 0; i < 200; ++i) {
        text = read_text_file(folder + "\\loader-calls.txt");
        if (text.find("cmdline=--exe \"b\"\nend\n") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(text.find("cmdline=--exe \"a\"\nend\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cmdline=--exe \"b\"\nend\n"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

TEST_F(PlatformWin32, StartProcessWithoutLoaderFailsWithAReason)
{
    const std::string folder = make_temp_folder();
    std::string error;
    // The loader path names a file in a new, empty folder, so starting it has to fail.
    EXPECT_FALSE(
        platform_start_process(folder + "\\loader.exe", {"--exe", "x"}, folder, error));
    EXPECT_NE(error.find("error 2"), std::string::npos) << error;  // ERROR_FILE_NOT_FOUND
    std::filesystem::remove_all(folder);
}

TEST_F(PlatformWin32, SetCurrentDirectory)
{
    const std::string folder = make_temp_folder();
    ASSERT_TRUE(platform_set_current_directory(folder));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
    // A failed change has to leave the current directory where the call before it put it.
    EXPECT_FALSE(platform_set_current_directory(folder + "\\missing"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
}

TEST_F(PlatformWin32, NoWindowMeansNoNativeHandle)
{
    EXPECT_EQ(platform_query_native_window(nullptr), nullptr);
}

TEST_F(PlatformWin32, DllDirectoryIsBesideTheExecutable)
{
    platform_set_dll_directory();
    char folder[max_path] = {};
    // GetDllDirectoryA returns 0 when no folder is set or the call fails, so a positive length
    // means one was set.
    ASSERT_GT(GetDllDirectoryA(max_path, folder), 0u);
    const std::string loader = fake_loader_path();
    // The 10 characters removed are "loader.exe", which leaves the test program's folder with its
    // trailing backslash, and "x86" goes after that.
    EXPECT_EQ(std::string(folder), loader.substr(0, loader.size() - 10) + "x86");
    // Passing null restores the default DLL search order, so later tests do not inherit the
    // folder.
    SetDllDirectoryA(nullptr);
}

TEST_F(PlatformWin32, DataDirectoryIsTheTestsOwn)
{
    const std::string data = data_directory();
    // The data directory sits under the fixture's root, so the test never touches a real user
    // folder.
    EXPECT_EQ(data, root() + "\\Quornhal\\tallowick\\");
}

TEST_F(PlatformWin32, DirectoriesEndWithABackslash)
{
    const std::string data = data_directory();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\\');
    const std::string current = current_directory();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '\\');
    // Exactly one trailing backslash: "C:\x\" passes, but "C:\x\\" fails this check.
    EXPECT_NE(current.substr(0, current.size() - 1).back(), '\\');
}

TEST_F(PlatformWin32, SplitTextAtBackslashes)
{
    // A trailing separator gives an empty last piece, so "D:\A\B\" splits into four.
    EXPECT_EQ(split_text("D:\\A\\B\\", "\\"), (std::vector<std::string>{"D:", "A", "B", ""}));
}

TEST_F(PlatformWin32, ListingsGiveBareNames)
{
    const std::string folder = make_temp_folder();
    make_directories(folder + "\\A");
    write_text_file(folder + "\\c.txt", "x");
    // Only the folder is listed, with the given suffix after its bare name, and the file is left
    // out.
    EXPECT_EQ(list_directories(folder, "|f"), (std::vector<std::string>{"A|f"}));
    // A folder given with a trailing backslash still yields names only, with no leading path, and
    // the sub-folder "A" is not among the files.
    EXPECT_EQ(list_files(folder + "\\"), (std::vector<std::string>{"c.txt"}));
    std::filesystem::remove_all(folder);
}

TEST_F(PlatformWin32, ForwardSlashPathsRemoveLikeBackslashPaths)
{
    make_directories(data() + "mods\\Game\\_global");
    write_text_file(data() + "mods\\Game\\config.ini", "[game]\n");
    // The path mixes the data directory's backslashes with a forward slash, and the whole tree
    // below it, with a file in it, goes away.
    remove_path(data() + "mods/Game", true);
    EXPECT_FALSE(path_exists(data() + "mods\\Game"));
    // Only the named folder is removed, not its parent.
    EXPECT_TRUE(path_exists(data() + "mods"));
}

#endif  // _WIN32
