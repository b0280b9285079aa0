// The rule book's decision whether paths compare with letter case ignored:
// the game file's setting, and for automatic whether the game is a Windows
// program as it sees its folder (a mod may bring the program).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modset/letter_case.h"
#include "support/temp_data_dir.h"
#include "unit/game_folders.h"

namespace fs = std::filesystem;

namespace {

struct DecisionCase {
    const char* label;
    const char* setting;       // the game file's LetterCase, nullptr for none
    const char* program;       // the game's own program's first bytes
    const char* mod_program;   // a mod's program at the same path, nullptr for none
    bool ignored_on_linux;
};

class LetterCaseDecision : public TempDataDir, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(LetterCaseDecision, FollowsTheSettingElseTheProgramTheGameSees)
{
    const DecisionCase& c = GetParam();
    const std::string game = root() + "/game", mod = root() + "/mod";
    fs::create_directories(game + "/bin");
    write_text_file(game + "/bin/run.exe", c.program);
    std::vector<PlanEntry> plan;
    if (c.mod_program != nullptr) {
        fs::create_directories(mod + "/bin");
        write_text_file(mod + "/bin/run.exe", c.mod_program);
        plan.push_back({false, "mod", SetEntryKind::folder, mod});
    }
    make_game_folder("G", {"_global"},
                     std::string("[game]\nPath = \"x\"\n") +
                         (c.setting != nullptr ? std::string("LetterCase = \"") + c.setting + "\"\n" : ""));

    const bool ignored = play_ignores_letter_case("G", game + "/bin/run.exe", game, plan);

    EXPECT_EQ(ignored, system_ignores_letter_case() || c.ignored_on_linux);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterCaseDecision,
    ::testing::Values(DecisionCase{"AutomaticWindowsProgram", nullptr, "MZ\x90", nullptr, true},
                      DecisionCase{"AutomaticNativeProgram", nullptr, "#!/bin/sh", nullptr, false},
                      DecisionCase{"AutomaticByName", "Automatic", "\x7f" "ELF", nullptr, false},
                      DecisionCase{"AModBringsTheWindowsProgram", nullptr, "#!/bin/sh", "MZ", true},
                      DecisionCase{"AModBringsANativeProgram", nullptr, "MZ", "#!/bin/sh", false},
                      DecisionCase{"IgnoredForANativeProgram", "ignored", "#!/bin/sh", nullptr, true},
                      DecisionCase{"AsTheSystemForAWindowsProgram", "system", "MZ", nullptr, false},
                      DecisionCase{"AnUnknownValueIsAutomatic", "sometimes", "MZ", nullptr, true}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.label); });

}  // namespace
