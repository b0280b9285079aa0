// Copies of whole folders (files shared as reflinks where the file system
// can) and renames that never replace what is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "storage/copy_tree.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

// The source holds a 100000-byte file two folders deep, a short file and an empty file, so nested
// folders and a zero-length file are both copied.
class CopyTreeTest : public TempDataDir {
protected:
    void SetUp() override
    {
        TempDataDir::SetUp();
        source_ = root() + "/source";
        fs::create_directories(source_ + "/textures/sky");
        write_text_file(source_ + "/textures/sky/blue.dds", std::string(100000, 'b'));
        write_text_file(source_ + "/readme.txt", "read me");
        write_text_file(source_ + "/empty.txt", "");
    }
    std::string source_;
};

TEST_F(CopyTreeTest, CopiesEveryFileAndFolder)
{
    CopyCounts counts;
    copy_tree(source_, root() + "/copy", counts);
    EXPECT_EQ(read_text_file(root() + "/copy/textures/sky/blue.dds"), std::string(100000, 'b'));
    EXPECT_EQ(read_text_file(root() + "/copy/readme.txt"), "read me");
    EXPECT_EQ(read_text_file(root() + "/copy/empty.txt"), "");
    // Each of the three files counts once, as either reflinked or copied, depending on what the
    // file system allowed.
    EXPECT_EQ(counts.reflinked + counts.copied, 3u);
    EXPECT_EQ(read_text_file(source_ + "/readme.txt"), "read me") << "the source stays";
}

TEST_F(CopyTreeTest, RefusesATargetThatExists)
{
    fs::create_directories(root() + "/copy");
    CopyCounts counts;
    // The target must not exist. When it does, the copy throws and the existing folder stays
    // empty.
    EXPECT_THROW(copy_tree(source_, root() + "/copy", counts), filesystem_error);
    EXPECT_TRUE(fs::is_empty(root() + "/copy"));
}

TEST_F(CopyTreeTest, CloneRefusesAnExistingFile)
{
    write_text_file(root() + "/there.txt", "mine");
    // kind and error are outputs filled in by the call.
    CloneKind kind{};
    std::string error;
    // Cloning onto an existing file fails with a message and leaves "mine" in place.
    EXPECT_FALSE(platform_clone_file(source_ + "/readme.txt", root() + "/there.txt", kind, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_text_file(root() + "/there.txt"), "mine");
}

#ifndef _WIN32
TEST_F(CopyTreeTest, KeepsLinksAsLinksAndTheFilesMode)
{
    // A relative target, so the check below can show that the link is kept as written rather than
    // resolved.
    fs::create_symlink("readme.txt", source_ + "/link.txt");
    // Read and execute only, a mode unlike the usual default, so keeping the mode is visible.
    fs::permissions(source_ + "/readme.txt", fs::perms::owner_read | fs::perms::owner_exec);
    CopyCounts counts;
    copy_tree(source_, root() + "/copy", counts);
    EXPECT_TRUE(fs::is_symlink(root() + "/copy/link.txt"));
    EXPECT_EQ(fs::read_symlink(root() + "/copy/link.txt"), fs::path("readme.txt"));
    // The link is counted separately from the files.
    EXPECT_EQ(counts.links, 1u);
    EXPECT_EQ(fs::status(root() + "/copy/readme.txt").permissions(), fs::perms::owner_read | fs::perms::owner_exec);
}
#endif

TEST_F(CopyTreeTest, RenameNeverReplaces)
{
    write_text_file(root() + "/there.txt", "mine");
    // A rename onto an existing file throws and keeps it. The rename to a free name that follows
    // succeeds.
    EXPECT_THROW(rename_entry(source_ + "/readme.txt", root() + "/there.txt"), filesystem_error);
    EXPECT_EQ(read_text_file(root() + "/there.txt"), "mine");
    rename_entry(source_ + "/readme.txt", root() + "/moved.txt");
    EXPECT_EQ(read_text_file(root() + "/moved.txt"), "read me");
}

}  // namespace
