#include "games/window_title.h"

#include "common/format_text.h"
#include "games/selection.h"

std::string main_window_title()
{
    if (selection.game_name.empty())
        return "Tallowick###main";  // also with a pack left over from a deleted game
    if (selection.pack_name.empty())
        return format_text("Tallowick | %s###main", selection.game_name.c_str());
    return format_text("Tallowick | %s, %s###main", selection.game_name.c_str(),
                       selection.pack_name.c_str());
}
