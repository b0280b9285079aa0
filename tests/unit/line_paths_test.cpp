// The program's lines show each path with one kind of separator, the
// system's: a path joined from the data directory ("C:\...\tallowick\") and
// parts joined with '/' shows only '\' on Windows, and stays as it is
// elsewhere. One case per kind of line: a failed file call, a Play check, a
// set's order file, an install refused, a font file, a link check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "install/install.h"
#include "log/log.h"
#include "mods/play_checks.h"
#include "modset/mod_set.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/font_files.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace {

namespace fs = std::filesystem;

// The line a case's action prints, given the folder it works in (the data
// directory's own, ending with the system's separator); `path` is set to the
// path the line is expected to name, as the program built it.
using LineOf = std::function<std::string(const std::string& data, std::string& path)>;

struct LinePathCase {
    const char* label;
    LineOf line;
};

std::string last_console_line()
{
    return console_lines.empty() ? std::string() : console_lines.back();
}

// Both separators as '/': what the line names, whichever it shows.
std::string slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

class LinePaths : public TempDataDir, public ::testing::WithParamInterface<LinePathCase> {};

TEST_P(LinePaths, ShowTheSystemsSeparatorOnly)
{
    const LinePathCase& c = GetParam();
    fs::create_directories(native_path(data()));
    std::string path;
    const std::string line = c.line(data(), path);
    ASSERT_FALSE(path.empty()) << c.label;
    // Built from parts joined with '/' below a folder of the system's form.
    ASSERT_NE(path.find('/'), std::string::npos) << c.label << ": " << path;
    EXPECT_NE(slashed(line).find("\"" + slashed(path) + "\""), std::string::npos) << c.label << ": " << line;
#ifdef _WIN32
    EXPECT_EQ(line.find('/'), std::string::npos) << c.label << ": " << line;
#else
    EXPECT_NE(line.find("\"" + path + "\""), std::string::npos) << c.label << ": " << line;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinePaths,
    ::testing::Values(
        LinePathCase{"a failed file call",
                     [](const std::string& data, std::string& path) {
                         path = data + "mods/Demo/Night";
                         return std::string(
                             filesystem_error("remove", std::make_error_code(std::errc::directory_not_empty), path)
                                 .what());
                     }},
        LinePathCase{"the Play check of a missing executable",
                     [](const std::string& data, std::string& path) {
                         path = data + "Games/Demo/game.exe";
                         game_ready_to_play("Demo", path, data);
                         return last_console_line();
                     }},
        LinePathCase{"an order file that is a folder",
                     [](const std::string&, std::string& path) {
                         path = order_file_path("Demo", "Night");
                         fs::create_directories(native_path(path));
                         std::string problems;
                         for (const std::string& problem : read_mod_set("Demo", "Night").problems)
                             problems += problem + "\n";
                         return problems;
                     }},
        LinePathCase{"an install of an archive that is not there",
                     [](const std::string& data, std::string& path) {
                         path = data + "Downloads/Sky.zip";
                         const StagedMod staged = stage_mod(path, InstallTarget(), InstallLimits(), InstallProgress(),
                                                            nullptr);
                         return staged.lines.empty() ? std::string() : staged.lines[0].text;
                     }},
        LinePathCase{"a font file that is a folder",
                     [](const std::string& data, std::string& path) {
                         path = data + "fonts/Noto.ttf";
                         fs::create_directories(native_path(path));
                         font_file_present(path);
                         return last_console_line();
                     }},
        LinePathCase{"a file on the way to a folder",
                     [](const std::string& data, std::string& path) {
                         path = data + "overwrite/Demo";
                         fs::create_directories(native_path(data + "overwrite"));
                         write_text_file(path, "not a folder");
                         return platform_link_on_the_way(data, path + "/Night");
                     }}),
    [](const ::testing::TestParamInfo<LinePathCase>& info) {
        std::string name;
        for (const char* letter = info.param.label; *letter != '\0'; ++letter)
            if (std::isalnum(static_cast<unsigned char>(*letter)))
                name += *letter;
        return name;
    });

}  // namespace
