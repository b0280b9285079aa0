#pragma once
// Game folders as the program leaves them, built directly on disk for the
// game and settings tests.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/data_directory.h"
#include "storage/filesystem.h"
#include "support/temp_data_dir.h"

// The data directory's mods folder, ending with a separator.
inline std::string mods_folder()
{
    return data_directory() + "mods" + path_separator;
}

// Creates mods/<name> holding `folders` and, unless `game_file` is empty, the
// game file with that text.
inline void make_game_folder(const std::string& name, const std::vector<std::string>& folders = {"_global"},
                             const std::string& game_file = game_file_text("x.exe", "cwd"))
{
    // native_path: a name outside ASCII is the program's UTF-8 on Windows too.
    const std::string folder = mods_folder() + name;
    std::filesystem::create_directories(native_path(folder));
    for (const std::string& sub_folder : folders)
        std::filesystem::create_directories(native_path(folder + path_separator + sub_folder));
    if (!game_file.empty())
        write_text_file(folder + path_separator + "config.ini", game_file);
}

// The settings file the program creates on a first start.
inline std::string default_settings_text()
{
    return "[core]\n"
           "default_game = \" \"\n"
           "version = \"v0.4.0-alpha\"\n"
           "\n"
           "[colors]\n"
           "background_r = \"30\"\n"
           "background_g = \"30\"\n"
           "background_b = \"30\"\n"
           "background_a = \"255\"\n";
}

// A current settings file naming `default_game`, with the default colours.
inline std::string settings_text_with_default(const std::string& default_game)
{
    std::string text = default_settings_text();
    text.replace(text.find("\" \""), 3, "\"" + default_game + "\"");
    return text;
}
