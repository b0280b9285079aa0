/*
 * Builds each path of the data directory from data_directory(), asked again at every call, and
 * gives an empty string for every path when that directory is empty. in_data_directory joins a
 * text to the data directory, and below extends a path already built, passing an empty base
 * straight through. A chain such as game_file_path, game_folder_path and mods_directory thus stays
 * empty from its first link. pack_places gathers the paths named after one pack, in the order
 * callers rename or copy them.
 */
#include "storage/paths.h"

#include "platform/platform.h"

const char* const global_folder_name = "_global";

const char* const no_data_directory = "there is no data directory";

namespace {

// `data` + `text`, or empty when there is no data directory: a path built
// from nothing would be relative, and land in whatever the working directory
// happens to be.
std::string in_data_directory(const std::string& text)
{
    const std::string data = data_directory();
    return data.empty() ? std::string() : data + text;
}

// `base` + `text`, or empty when `base` is (it has no data directory).
std::string below(const std::string& base, const std::string& text)
{
    return base.empty() ? std::string() : base + text;
}

// The platform's separator as a one-character string, for the paths that join with it rather than
// with '/'.
const std::string separator(1, path_separator);

}  // namespace

std::string data_directory()
{
    return platform_data_folder();
}

std::string settings_file_path()
{
    return in_data_directory("config.ini");
}

std::string mods_directory()
{
    return in_data_directory("mods" + separator);
}

std::string game_folder_path(const std::string& game)
{
    return below(mods_directory(), game);
}

std::string game_file_path(const std::string& game)
{
    // Two below steps over mods_directory: with separator '/' and game G this gives DATA +
    // "mods/G/config.ini", and empty when DATA is.
    return below(game_folder_path(game), separator + "config.ini");
}

std::string mod_set_folder(const std::string& game, const std::string& folder)
{
    // mod_set_folder("G", global_folder_name) gives DATA + "mods/G/_global/" when the separator is
    // '/'.
    return below(game_folder_path(game), separator + folder + separator);
}

std::string game_folder_slashed(const std::string& game)
{
    return in_data_directory("mods/" + game);
}

std::string mod_set_folder_slashed(const std::string& game, const std::string& folder)
{
    return below(game_folder_slashed(game), "/" + folder);
}

std::string mod_set_entry_path(const std::string& game, const std::string& folder, const std::string& name)
{
    return below(mod_set_folder_slashed(game, folder), "/" + name);
}

std::string fonts_directory()
{
    return in_data_directory("fonts");
}

std::string font_file_path(const std::string& file)
{
    return below(fonts_directory(), "/" + file);
}

std::string overwrite_directory()
{
    return in_data_directory("overwrite" + separator);
}

std::string overwrite_path(const std::string& game, const std::string& name)
{
    const std::string folder = in_data_directory("overwrite/" + game);
    // The game's folder is built once and either returned as it is or extended by "/" + name; both
    // stay empty without DATA.
    return name.empty() ? folder : below(folder, "/" + name);
}

std::string deploy_path(const std::string& game, const std::string& name)
{
    const std::string folder = in_data_directory("deploy/" + game);
    return name.empty() ? folder : below(folder, "/" + name);
}

std::string logs_directory()
{
    return in_data_directory("logs" + separator);
}

std::string installs_directory()
{
    return in_data_directory("installing" + separator);
}

std::string link_in_data_directory(const std::string& path)
{
    return platform_link_on_the_way(data_directory(), path);
}

std::string trash_directory()
{
    return in_data_directory("trash" + separator);
}

std::string order_folder(const std::string& game)
{
    return in_data_directory("order/" + game);
}

std::string order_file_path(const std::string& game, const std::string& set)
{
    return below(order_folder(game), "/" + set + ".txt");
}

std::string choices_folder(const std::string& game, const std::string& set)
{
    return in_data_directory("choices/" + game + "/" + set);
}

std::string choices_file_path(const std::string& game, const std::string& set, const std::string& mod)
{
    return below(choices_folder(game, set), "/" + mod + ".txt");
}

std::string per_pack_folder(const std::string& game, const std::string& pack)
{
    return in_data_directory("per-pack/" + game + "/" + pack);
}

std::string per_pack_copy_path(const std::string& game, const std::string& pack, const std::string& name)
{
    return below(per_pack_folder(game, pack), "/" + name);
}

std::vector<PackPlace> pack_places(const std::string& game, const std::string& pack)
{
    // One check for the whole list; without it every entry would carry an empty path, and callers
    // would act on it.
    if (data_directory().empty())
        return {};
    // Every path here is joined with '/', in the forms the loader and Delete Pack use; the pack
    // folder comes first.
    return {
        {mod_set_folder_slashed(game, pack), "pack folder", true},
        {order_file_path(game, pack), "order file", true},
        {choices_folder(game, pack), "installer choices", true},
        {per_pack_folder(game, pack), "per-pack folders", true},
        {overwrite_path(game, pack), "overwrite folder", true},
        {overwrite_path(game, "." + pack + ".work"), "loader's work folder", false},
        {overwrite_path(game, "." + pack + ".stage"), "loader's staging folder", false},
        {overwrite_path(game, "." + pack + ".folders"), "loader's folders of the extra folders", false},
        {overwrite_path(game, "." + pack + ".lock"), "loader's lock", false},
    };
}

const char* const game_file_app_id_key = "SteamAppId";

std::string current_pack_path(const std::string& game)
{
    // One file per game, named after the game, whichever pack it names.
    return in_data_directory("current-packs/" + game + ".txt");
}
