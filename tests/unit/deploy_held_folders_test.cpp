// The folders below the data directory the Windows put-back moves the
// game's writes into are checked part by part and, on Windows, held while
// they are used: a part held cannot be renamed (so not swapped for a link),
// a file or a link on the way refuses, and once the hold ends the folders
// are free again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "loader/windows/deploy_files.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Planted { nothing, file, link };

struct HeldCase {
    const char* label;
    Planted planted;         // at overwrite/Demo
    bool refused;            // the hold says why
};

class DeployHeldFoldersTest : public TempDataDir, public ::testing::WithParamInterface<HeldCase> {
protected:
    std::string at(const std::string& relative) const { return data() + relative; }
};

TEST_P(DeployHeldFoldersTest, HoldsOrRefusesTheFoldersOnTheWay)
{
    const HeldCase& c = GetParam();
    fs::create_directories(native_path(at("overwrite")));
    fs::create_directories(native_path(at("elsewhere/Night")));
    switch (c.planted) {
    case Planted::nothing: fs::create_directories(native_path(at("overwrite/Demo/Night"))); break;
    case Planted::file: write_text_file(at("overwrite/Demo"), "not a folder"); break;
    case Planted::link: {
        std::error_code code;
        fs::create_directory_symlink(native_path(at("elsewhere")), native_path(at("overwrite/Demo")), code);
        if (code)
            GTEST_SKIP() << "no link can be made here (Wine makes none): " << code.message();
        break;
    }
    }
    const std::string renamed = at("overwrite/Moved");
    {
        DeployHeldFolders held;
        const std::string problem = held.hold(data(), at("overwrite/Demo/Night"));
        EXPECT_EQ(!problem.empty(), c.refused) << c.label << ": " << problem;
        if (c.refused)
            return;
        std::error_code code;
        fs::rename(native_path(at("overwrite/Demo")), native_path(renamed), code);
#ifdef _WIN32
        EXPECT_TRUE(code) << c.label << ": a held part was renamed";
        EXPECT_TRUE(fs::is_directory(native_path(at("overwrite/Demo/Night")))) << c.label;
#else
        // POSIX holds nothing: the check alone stands.
        EXPECT_FALSE(code) << c.label << ": " << code.message();
        fs::rename(native_path(renamed), native_path(at("overwrite/Demo")), code);
#endif
    }
    std::error_code code;
    fs::rename(native_path(at("overwrite/Demo")), native_path(renamed), code);
    EXPECT_FALSE(code) << c.label << ": the hold outlived its end: " << code.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeployHeldFoldersTest,
    ::testing::Values(HeldCase{"plain folders", Planted::nothing, false},
                      HeldCase{"a file on the way", Planted::file, true},
                      HeldCase{"a link on the way", Planted::link, true}),
    [](const ::testing::TestParamInfo<HeldCase>& info) {
        switch (info.param.planted) {
        case Planted::nothing: return std::string("PlainFolders");
        case Planted::file: return std::string("AFileOnTheWay");
        case Planted::link: return std::string("ALinkOnTheWay");
        }
        return std::string("Other");
    });

}  // namespace
