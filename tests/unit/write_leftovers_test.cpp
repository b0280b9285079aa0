// What interrupted atomic writes leave behind is removed at start-up, and
// nothing else is: not a lookalike name, not a folder or a link of that
// name, not a file inside a pack, _global, overwrite or deploy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/log.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { file, folder, link_to_file };

struct LeftoverCase {
    const char* path;  // below the data directory, with '/'
    Kind kind;
    bool removed;
};

const std::vector<LeftoverCase> leftover_cases = {
    // Ours, where the program writes atomically.
    {"config.ini.tmp-0123456789abcdef", Kind::file, true},
    {"mods/Demo/config.ini.tmp-fedcba9876543210", Kind::file, true},
    {"order/Demo/Extra.txt.tmp-00000000000000ff", Kind::file, true},
    // Lookalike names.
    {"config.ini.tmp-0123456789abcde", Kind::file, false},
    {"config.ini.tmp-0123456789abcdef0", Kind::file, false},
    {"upper.ini.tmp-0123456789ABCDEF", Kind::file, false},  // own name: Windows folds case
    {"config.ini.tmp-0123456789abcdeg", Kind::file, false},
    {"config.ini.tmp0123456789abcdef", Kind::file, false},
    {".tmp-0123456789abcdef", Kind::file, false},
    {"config.tmp-0123456789abcdef.ini", Kind::file, false},
    {"mods/Demo/config.ini", Kind::file, false},
    // Not files.
    {"mods/Demo/save.tmp-0123456789abcdef", Kind::folder, false},
#ifndef _WIN32
    {"mods/Demo/link.tmp-0123456789abcdef", Kind::link_to_file, false},
#endif
    // Inside places the clean-up never enters.
    {"mods/x.tmp-0123456789abcdef", Kind::file, false},
    {"mods/Demo/Extra/settings.ini.tmp-0123456789abcdef", Kind::file, false},
    {"mods/Demo/_global/settings.ini.tmp-0123456789abcdef", Kind::file, false},
    {"mods/Demo/Extra/deep/config.ini.tmp-0123456789abcdef", Kind::file, false},
    {"overwrite/Demo/Extra/save.tmp-0123456789abcdef", Kind::file, false},
    {"overwrite/x.tmp-0123456789abcdef", Kind::file, false},
    {"deploy/Demo/x.tmp-0123456789abcdef", Kind::file, false},
    {"fonts/NotoSans-Regular.ttf.tmp-0123456789abcdef", Kind::file, false},
    {"order/x.tmp-0123456789abcdef", Kind::file, false},
};

class InterruptedWriteLeftovers : public TempDataDir {
protected:
    fs::path at(const std::string& relative) const { return fs::path(data()) / fs::path(relative); }

    void make(const LeftoverCase& entry) const
    {
        const fs::path path = at(entry.path);
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
        case Kind::file:
            write_text_file(path.string(), "partial");
            break;
        case Kind::folder:
            fs::create_directory(path);
            break;
        case Kind::link_to_file:
            write_text_file(root() + "/link-target", "someone else's");
            fs::create_symlink(root() + "/link-target", path);
            break;
        }
    }
};

TEST_F(InterruptedWriteLeftovers, OnlyOursGoAtStartUp)
{
    int expected_removed = 0;
    for (const LeftoverCase& entry : leftover_cases) {
        make(entry);
        expected_removed += entry.removed ? 1 : 0;
    }

    prepare_data_directory();

    for (const LeftoverCase& entry : leftover_cases) {
        std::error_code code;
        const bool present = fs::exists(fs::symlink_status(at(entry.path), code));
        EXPECT_EQ(present, !entry.removed) << entry.path;
    }
    EXPECT_EQ(console_lines, std::vector<std::string>{"[ INFO ] Removed " + std::to_string(expected_removed) +
                                                      " leftover temporary files of interrupted writes."});
}

#ifndef _WIN32
// A game folder that is a link leads elsewhere: it is never entered, nor is
// a mods folder that is a link.
TEST_F(InterruptedWriteLeftovers, LinkedFoldersAreNotEntered)
{
    const std::string elsewhere = root() + "/elsewhere";
    fs::create_directories(elsewhere + "/Game");
    const std::string outside_file = elsewhere + "/Game/config.ini.tmp-0123456789abcdef";
    write_text_file(outside_file, "not ours to remove");
    fs::create_directories(at("mods"));
    fs::create_directory_symlink(elsewhere + "/Game", at("mods/Linked"));
    fs::create_directory_symlink(elsewhere, at("order"));

    prepare_data_directory();

    EXPECT_TRUE(fs::exists(outside_file));
    EXPECT_TRUE(console_lines.empty());
}
#endif

TEST_F(InterruptedWriteLeftovers, NothingLeftNoLine)
{
    make({"mods/Demo/config.ini", Kind::file, false});
    prepare_data_directory();
    EXPECT_TRUE(console_lines.empty());
}

}  // namespace
