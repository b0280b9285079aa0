/*
 * Defines the program-wide selection state, the game list, the dialogs' flags and their text
 * buffers. Each variable is paired with a ProgramRecord under the group name "selection", the name
 * that reset_selection_state passes to reset_program_group.
 */
#include "games/selection.h"

#include "common/program_state.h"

Selection selection;
// Each record is defined right after its variable; within one file, globals are initialised in
// order of definition, so the variable already exists when its record is built.
const ProgramRecord selection_record{"selection", selection};
std::vector<std::string> game_list;
const ProgramRecord game_list_record{"selection", game_list};

bool show_new_game = false;
const ProgramRecord show_new_game_record{"selection", show_new_game};
bool show_new_pack = false;
const ProgramRecord show_new_pack_record{"selection", show_new_pack};
bool show_mod_windows = false;
const ProgramRecord show_mod_windows_record{"selection", show_mod_windows};
// Fixed-size buffers: a 32-byte name holds at most 31 typed bytes plus the terminator, which is
// why typed_pack_name reads no further than strnlen within sizeof allows.
char new_game_name[32] = {};
const ProgramRecord new_game_name_record{"selection", new_game_name};
char new_game_path[260] = {};
const ProgramRecord new_game_path_record{"selection", new_game_path};
bool use_custom_mod_dir = false;
const ProgramRecord use_custom_mod_dir_record{"selection", use_custom_mod_dir};
char custom_mod_path[260] = {};
const ProgramRecord custom_mod_path_record{"selection", custom_mod_path};
std::string new_game_app_id;
const ProgramRecord new_game_app_id_record{"selection", new_game_app_id};
std::string new_game_folder;
const ProgramRecord new_game_folder_record{"selection", new_game_folder};
char new_pack_name[32] = {};
const ProgramRecord new_pack_name_record{"selection", new_pack_name};
const WindowSize new_game_window_size{400.0f, 300.0f};
const WindowSize new_pack_window_size{400.0f, 300.0f};

void reset_selection_state()
{
    reset_program_group("selection");
}
