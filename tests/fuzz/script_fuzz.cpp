// Fuzzes the installer script's reader with arbitrary file bytes, and what
// the program does next with a script it accepts. On every input, besides
// the sanitizers' own checks:
// - a refused script comes back empty, with a reason;
// - every path of an accepted script stays inside the mod (no "..", no
//   leading '/', no drive letter, no '\');
// - the defaults keep each shown group's rule: at most one option in a
//   one-of group, none that is not usable;
// - the files the defaults install come in priority order, and matching
//   the script's own sources against them as the archive's entries never
//   places a file outside the mod;
// - the choices file's reader takes the input's bytes as text too.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "install/install_names.h"
#include "install/install_script.h"
#include "install/install_script_plan.h"

namespace {

bool inside(const std::string& path)
{
    std::string normalised;
    return normalise_script_path(path, normalised) && normalised == path;
}

void check_files(const std::vector<ScriptFile>& files)
{
    for (const ScriptFile& file : files) {
        FUZZ_CHECK(inside(file.source));
        FUZZ_CHECK(inside(file.destination));
    }
}

FileState half_active(const std::string& path)
{
    return path.size() % 2 == 0 ? FileState::active : FileState::missing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    (void)parse_choices_text(bytes, problems);

    InstallScript script;
    std::string error;
    std::vector<std::string> notes;
    if (!read_install_script(bytes, script, error, notes)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(script.steps.empty() && script.required.empty() && script.conditional.empty());
        return 0;
    }
    FUZZ_CHECK(inside(script.module_image));
    check_files(script.required);
    std::vector<std::string> entries;
    for (const ScriptStep& step : script.steps)
        for (const ScriptGroup& group : step.groups)
            for (const ScriptOption& option : group.options) {
                FUZZ_CHECK(inside(option.image));
                check_files(option.files);
                for (const ScriptFile& file : option.files)
                    entries.push_back(file.source);
            }
    for (const ConditionalInstall& install : script.conditional)
        check_files(install.files);

    const FileStateOf file_state = half_active;
    const ScriptChoices choices = default_choices(script, file_state);
    for (size_t s = 0; s < script.steps.size(); ++s) {
        const ScriptFlags flags = flags_before(script, choices, s, file_state);
        for (size_t g = 0; g < script.steps[s].groups.size(); ++g) {
            const ScriptGroup& group = script.steps[s].groups[g];
            size_t chosen = 0;
            for (size_t o = 0; o < group.options.size(); ++o) {
                if (!choices.chosen[s][g][o])
                    continue;
                ++chosen;
                FUZZ_CHECK(current_option_type(group.options[o], flags, file_state) != OptionType::not_usable);
            }
            if (group.type == GroupType::exactly_one || group.type == GroupType::at_most_one)
                FUZZ_CHECK(chosen <= 1);
        }
    }
    const std::vector<ScriptFile> files = script_files_to_install(script, choices, file_state);
    for (size_t i = 1; i < files.size(); ++i)
        FUZZ_CHECK(files[i - 1].priority <= files[i].priority);
    for (const ScriptFile& file : script.required)
        entries.push_back(file.source);
    const SelectedFiles selected(files, std::string());
    for (const std::string& entry : entries) {
        std::vector<SelectedTarget> targets;
        std::string problem;
        if (selected.targets_of(entry, targets, problem))
            for (const SelectedTarget& target : targets)
                FUZZ_CHECK(entry_path_problem(target.path.data(), target.path.size()).empty());
        else
            FUZZ_CHECK(!problem.empty());
    }
    (void)choices_text(script, choices, file_state);
    return 0;
}
