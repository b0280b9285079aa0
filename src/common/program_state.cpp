#include "common/program_state.h"

#include "common/shell_values.h"
#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_lists.h"
#include "storage/data_directory.h"

void reset_program_state()
{
    reset_shell_values();
    reset_selection_state();
    reset_mod_lists();
    reset_log();
    refresh_settings_path();
}
