#include "common/program_state.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct ProgramReset {
    const char* group;
    std::function<void()> reset;
};

// Built on first use: registrations run during static initialisation, in
// whatever order the files are initialised.
std::vector<ProgramReset>& program_resets()
{
    static std::vector<ProgramReset> resets;
    return resets;
}

}  // namespace

void register_program_reset(const char* group, std::function<void()> reset)
{
    program_resets().push_back({group, std::move(reset)});
}

void reset_program_group(const char* group)
{
    for (const ProgramReset& entry : program_resets()) {
        if (std::strcmp(entry.group, group) == 0)
            entry.reset();
    }
}

void reset_program_state()
{
    for (const ProgramReset& entry : program_resets())
        entry.reset();
}
