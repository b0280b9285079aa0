/*
 * Loads the start-up settings and rebuilds the list of registered games. load_settings hands the
 * settings file's default game to the game loader and its stored values to the background colour.
 * Whatever happens in that read, it then calls list_registered_games, which fills game_list from
 * the mods folder's sub-folders sorted with byte_order_less.
 */
#include "games/registered_games.h"

#include <algorithm>
#include <exception>

#include "common/format_text.h"
#include "games/game_loading.h"
#include "games/selection.h"
#include "log/log.h"
#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "storage/paths.h"
#include "storage/settings.h"

void load_settings()
{
    // A throw from the read or from either step after it skips the rest of the settings, but the
    // game list below is still rebuilt.
    try {
        const SettingsFile settings = read_settings_file();
        if (!settings.default_game.empty())
            load_default_game(settings.default_game);  // never raises
        if (settings.store != nullptr)
            apply_background_colour(*settings.store);
    } catch (const std::exception& error) {
        log_error(format_text("Unable to load the settings file \"%s\": %s", path_for_line(settings_path).c_str(),
                              error.what()));
    }
    list_registered_games();
}

bool byte_order_less(const std::string& a, const std::string& b)
{
    // Plain char may be signed, so without the casts a byte above 127 (any UTF-8 letter such as é,
    // 0xC3 0xA9) would sort before "A"; unsigned, "Zed" (0x5A) sorts before "éte".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

void list_registered_games()
{
    std::string mods_folder = mods_directory();
    if (mods_folder.empty()) {
        game_list.clear();
        log_error(format_text("Unable to list the games: %s.", no_data_directory));
        return;
    }
    try {
        game_list = list_directories(mods_folder, "");
    } catch (const std::exception& error) {
        game_list.clear();
        log_error(
            format_text("Unable to list the games in \"%s\": %s", path_for_line(mods_folder).c_str(), error.what()));
        return;
    }
    std::sort(game_list.begin(), game_list.end(), byte_order_less);
}
