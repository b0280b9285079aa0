#include "storage/paths.h"

#include "platform/platform.h"

const char* const global_folder_name = "_global";

namespace {

// `data` + `name` + separator, or empty when there is no data directory.
std::string data_subdirectory(const char* name)
{
    const std::string data = data_directory();
    return data.empty() ? std::string() : data + name + path_separator;
}

}  // namespace

std::string data_directory()
{
    return platform_data_folder();
}

std::string settings_file_path()
{
    const std::string data = data_directory();
    return data.empty() ? std::string() : data + "config.ini";
}

std::string mods_directory()
{
    return data_directory() + "mods" + path_separator;
}

std::string game_folder_path(const std::string& game)
{
    return mods_directory() + game;
}

std::string game_file_path(const std::string& game)
{
    return game_folder_path(game) + path_separator + "config.ini";
}

std::string mod_set_folder(const std::string& game, const std::string& folder)
{
    return game_folder_path(game) + path_separator + folder + path_separator;
}

std::string game_folder_slashed(const std::string& game)
{
    return data_directory() + "mods/" + game;
}

std::string mod_set_folder_slashed(const std::string& game, const std::string& folder)
{
    return game_folder_slashed(game) + "/" + folder;
}

std::string mod_set_entry_path(const std::string& game, const std::string& folder, const std::string& name)
{
    return mod_set_folder_slashed(game, folder) + "/" + name;
}

std::string fonts_directory()
{
    return data_directory() + "fonts";
}

std::string font_file_path(const std::string& file)
{
    return fonts_directory() + "/" + file;
}

std::string overwrite_directory()
{
    return data_subdirectory("overwrite");
}

std::string overwrite_path(const std::string& game, const std::string& name)
{
    const std::string folder = data_directory() + "overwrite/" + game;
    return name.empty() ? folder : folder + "/" + name;
}

std::string logs_directory()
{
    return data_subdirectory("logs");
}

std::string order_folder(const std::string& game)
{
    return data_directory() + "order/" + game;
}

std::string order_file_path(const std::string& game, const std::string& set)
{
    return order_folder(game) + "/" + set + ".txt";
}
