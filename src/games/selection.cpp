#include "games/selection.h"

#include <cstring>

Selection selection;
std::vector<std::string> game_list;

bool show_new_game = false;
bool show_new_pack = false;
bool show_mod_windows = false;
char new_game_name[32] = {};
char new_game_path[260] = {};
bool use_custom_mod_dir = false;
char custom_mod_path[260] = {};
char new_pack_name[32] = {};
const WindowSize new_game_window_size{400.0f, 300.0f};
const WindowSize new_pack_window_size{400.0f, 300.0f};

void reset_selection_state()
{
    selection = Selection();
    game_list.clear();
    show_new_game = false;
    show_new_pack = false;
    show_mod_windows = false;
    std::memset(new_game_name, 0, sizeof new_game_name);
    std::memset(new_game_path, 0, sizeof new_game_path);
    use_custom_mod_dir = false;
    std::memset(custom_mod_path, 0, sizeof custom_mod_path);
    std::memset(new_pack_name, 0, sizeof new_pack_name);
}
