// Where the font atlas cache lives, and what identifies a font file's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/atlas_cache.h"
#include "platform/platform.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

// Puts the environment variable back as it was when the fixture ends.
class SavedVariable {
public:
    // Records whether the variable existed, apart from its value, so the destructor can tell a
    // variable that was unset from one set to an empty string.
    explicit SavedVariable(const char* name) : name_(name)
    {
        const char* value = std::getenv(name);
        had_ = value != nullptr;
        if (had_)
            value_ = value;
    }
    // Runs when the fixture is destroyed after each case: setenv with overwrite 1 puts the saved
    // value back, and unsetenv removes a variable that was absent at construction.
    ~SavedVariable()
    {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// One row of the table: a null cache_home leaves XDG_CACHE_HOME unset, while "" sets it to an
// empty value, which is a different case.
struct CacheFolderCase {
    const char* name;
    const char* cache_home;  // null: unset
    const char* home;
    const char* expected;    // "" when there is none
};

}  // namespace

// Both members are built before the test body runs, so each variable is saved before the body
// changes it and restored when the fixture goes.
class CacheFolderFromTheEnvironment : public ::testing::TestWithParam<CacheFolderCase> {
protected:
    SavedVariable cache_home_{"XDG_CACHE_HOME"};
    SavedVariable home_{"HOME"};
};

TEST_P(CacheFolderFromTheEnvironment, FollowsTheBaseDirectoryRules)
{
    const CacheFolderCase& c = GetParam();
    // Unset and empty are kept apart here because the table expects both to fall back to HOME.
    if (c.cache_home != nullptr)
        setenv("XDG_CACHE_HOME", c.cache_home, 1);
    else
        unsetenv("XDG_CACHE_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(platform_cache_folder(), c.expected);
}

// Worked cases: "/tmp/c" gives "/tmp/c/Quornhal/tallowick/"; unset, empty and relative "rel" each
// give HOME plus "/.cache/Quornhal/tallowick/"; with no cache home and an empty HOME the expected
// folder is "". The last argument names each instance from its name field.
INSTANTIATE_TEST_SUITE_P(
    Variables, CacheFolderFromTheEnvironment,
    ::testing::Values(CacheFolderCase{"CacheHomeSet", "/tmp/c", "/home/u", "/tmp/c/Quornhal/tallowick/"},
                      CacheFolderCase{"CacheHomeUnset", nullptr, "/home/u", "/home/u/.cache/Quornhal/tallowick/"},
                      CacheFolderCase{"CacheHomeEmpty", "", "/home/u", "/home/u/.cache/Quornhal/tallowick/"},
                      CacheFolderCase{"CacheHomeRelativeIgnored", "rel", "/home/u", "/home/u/.cache/Quornhal/tallowick/"},
                      CacheFolderCase{"NoHomeNoFolder", nullptr, "", ""}),
    [](const ::testing::TestParamInfo<CacheFolderCase>& info) { return std::string(info.param.name); });
#endif

// A font file's identity changes with any change the start-up could see:
// its size, its time, a byte of its first or last block.
class FontFileIdentity : public TempDataDir {};

TEST_F(FontFileIdentity, ChangesWithSizeTimeAndTheFirstAndLastBlocks)
{
    const std::string path = root() + "/font.ttf";
    // 300 KiB of 'a', which is more than the two 64 KiB blocks the loop below probes, so the first
    // and last blocks do not overlap.
    std::string bytes(300 * 1024, 'a');
    write_text_file(path, bytes);
    // The original time is kept so each rewrite can have it put back, leaving the changed byte as
    // the only difference.
    const auto time = fs::last_write_time(path);
    const std::string original = font_file_identity(path);
    ASSERT_FALSE(original.empty());

    // The offsets 0 and 65535 are the ends of the first 64 KiB; 241664 (307200 - 65536) and 307199
    // are the ends of the last 64 KiB.
    for (size_t offset : {size_t{0}, size_t{64 * 1024 - 1}, bytes.size() - 64 * 1024, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[offset] = 'b';
        write_text_file(path, changed);
        fs::last_write_time(path, time);
        EXPECT_NE(font_file_identity(path), original) << "byte " << offset;
    }
    // The same bytes and the same time must give the original identity back, so the identity
    // depends only on what is on disk.
    write_text_file(path, bytes);
    fs::last_write_time(path, time);
    EXPECT_EQ(font_file_identity(path), original);
    // A time one second later is the only change here.
    fs::last_write_time(path, time + std::chrono::seconds(1));
    EXPECT_NE(font_file_identity(path), original);
    // One appended byte changes the size.
    write_text_file(path, bytes + "x");
    EXPECT_NE(font_file_identity(path), original);
    // A missing file gives "", the value the ASSERT_FALSE above rules out for a real file.
    EXPECT_EQ(font_file_identity(root() + "/missing.ttf"), "");
}

// The reader never reads past its data, and a failure stays.
TEST(CacheReader, RefusesReadsPastTheEndAndStaysFailed)
{
    CacheWriter out;
    out.u32(7);
    out.text("abc");
    out.f32(1.5f);
    // This reader and the one below read the same written bytes from the start.
    CacheReader in(out.result().data(), out.result().size());
    EXPECT_EQ(in.u32(), 7u);
    // A limit of 2 against the three characters written fails the read and returns "".
    EXPECT_EQ(in.text(2), "");  // longer than allowed
    EXPECT_TRUE(in.failed());
    // After the failure, reads return 0 even though the u32 data is still there.
    EXPECT_EQ(in.u32(), 0u);

    CacheReader whole(out.result().data(), out.result().size());
    whole.u32();
    EXPECT_EQ(whole.text(3), "abc");
    EXPECT_EQ(whole.f32(), 1.5f);
    EXPECT_FALSE(whole.failed());
    // All written data has been read, so an 8-byte read runs past the end; from then on the reader
    // stays failed and bytes gives nullptr.
    EXPECT_EQ(whole.u64(), 0u);
    EXPECT_TRUE(whole.failed());
    EXPECT_EQ(whole.bytes(1), nullptr);
}
