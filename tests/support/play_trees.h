#pragma once
// One table of trees for every consumer of the rule book: the Load Order
// window's winner index, the Linux loader with real mounts and the Windows
// lay-in engine must each show, letter case ignored, the same file at the
// same spelling. Each file's text is its source ("SET/ENTRY/path", "game/..."
// or "overwrite/..."), so what a path holds names its winner.
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_data_dir.h"

struct PlayTreeCase {
    const char* label;
    std::vector<std::string> game;                        // files of the game folder
    std::vector<std::string> mods;                        // "SET/ENTRY/path" (SET: global or pack), or
                                                          // "SET/ENTRY" for a file entry
    std::vector<std::pair<std::string, std::string>> links;  // "SET/ENTRY" -> "inside:PATH" (below the
                                                             // set's folder) or "outside:PATH"
    std::vector<std::string> overwrite;                   // files of the overwrite folder
    std::map<std::string, std::string> seen;              // every file the game sees: path -> source
    bool posix_only = false;                              // two spellings in one folder, or links: not on Windows
};

inline std::ostream& operator<<(std::ostream& out, const PlayTreeCase& c)
{
    return out << c.label;
}

inline std::vector<PlayTreeCase> play_tree_cases()
{
    return {
        {"CaseOnlyBetweenTheGameAndMods",
         {"Data/Textures/a.dds"},
         {"global/A/data/textures/b.dds", "pack/B/DATA/TEXTURES/a.dds"},
         {},
         {},
         {{"Data/Textures/a.dds", "pack/B/DATA/TEXTURES/a.dds"}, {"Data/Textures/b.dds", "global/A/data/textures/b.dds"}}},
        {"CaseOnlyBetweenTwoMods",
         {"readme.txt"},
         {"pack/A/Textures/x.dds", "pack/B/textures/X.DDS", "pack/B/textures/y.dds"},
         {},
         {},
         {{"readme.txt", "game/readme.txt"},
          {"Textures/x.dds", "pack/B/textures/X.DDS"},
          {"Textures/y.dds", "pack/B/textures/y.dds"}}},
        {"CaseOnlyInsideOneMod",
         {"Data/keep.txt"},
         {"pack/A/Data/x.txt", "pack/A/data/y.txt", "pack/A/data/S.TXT", "pack/A/data/s.txt"},
         {},
         {},
         {{"Data/keep.txt", "game/Data/keep.txt"},
          {"Data/x.txt", "pack/A/Data/x.txt"},
          {"Data/y.txt", "pack/A/data/y.txt"},
          {"Data/S.TXT", "pack/A/data/s.txt"}},
         true},
        {"AFileOverAFolderAndAFolderOverAFile",
         {},
         {"pack/A/x/inner.txt", "pack/A/y", "pack/B/X", "pack/B/Y/inner.txt"},
         {},
         {},
         {{"x", "pack/B/X"}, {"y/inner.txt", "pack/B/Y/inner.txt"}}},
        {"FileEntriesOfBothSets",
         {"Plugin.esp"},
         {"global/plugin.ESP", "pack/PLUGIN.esp"},
         {},
         {},
         {{"Plugin.esp", "pack/PLUGIN.esp"}}},
        {"LinksInAndOutOfTheSet",
         {"Data/keep.txt"},
         {"pack/.store/real/data/in.txt"},
         {{"pack/in", "inside:.store/real"}, {"pack/out", "outside:elsewhere"}},
         {},
         {{"Data/keep.txt", "game/Data/keep.txt"}, {"Data/in.txt", "pack/.store/real/data/in.txt"}},
         true},
        {"TheOverwriteFolderAboveAll",
         {"Data/saved.cfg"},
         {"pack/A/DATA/SAVED.CFG", "pack/A/data/mod.txt"},
         {},
         {"Data/saved.cfg"},
         {{"Data/saved.cfg", "overwrite/Data/saved.cfg"}, {"Data/mod.txt", "pack/A/data/mod.txt"}}},
    };
}

// Where the trees go: the two sets' folders, the overwrite folder, the game
// folder and a folder outside everything (links lead there).
struct PlayTreePlaces {
    std::string global, pack, overwrite, game, outside;
};

inline void write_tree_file(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
    write_text_file(path, text);
}

inline void make_play_trees(const PlayTreeCase& c, const PlayTreePlaces& at)
{
    namespace fs = std::filesystem;
    for (const std::string& path : c.game)
        write_tree_file(at.game + "/" + path, "game/" + path);
    for (const std::string& mod : c.mods) {
        const size_t slash = mod.find('/');
        const std::string set = mod.substr(0, slash) == "global" ? at.global : at.pack;
        write_tree_file(set + "/" + mod.substr(slash + 1), mod);
    }
    for (const auto& [entry, target] : c.links) {
        const size_t slash = entry.find('/');
        const std::string set = entry.substr(0, slash) == "global" ? at.global : at.pack;
        const bool inside = target.rfind("inside:", 0) == 0;
        const std::string to = inside ? set + "/" + target.substr(7) : at.outside + "/" + target.substr(8);
        if (!inside)
            write_tree_file(to + "/Data/out.txt", "outside");
        fs::create_directories(set);
        fs::create_directory_symlink(to, set + "/" + entry.substr(slash + 1));
    }
    for (const std::string& path : c.overwrite)
        write_tree_file(at.overwrite + "/" + path, "overwrite/" + path);
}

// Every file below `folder` (links not followed), path -> text, but those
// named in `left_aside` (at the top).
inline std::map<std::string, std::string> files_below(const std::string& folder,
                                                      const std::vector<std::string>& left_aside = {})
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code code;
    for (fs::recursive_directory_iterator it(fs::u8path(folder), code), end; !code && it != end;
         it.increment(code)) {
        if (!it->is_regular_file())
            continue;
        const std::string relative = fs::relative(it->path(), fs::u8path(folder)).generic_u8string();
        bool aside = false;
        for (const std::string& name : left_aside)
            aside = aside || relative == name;
        if (!aside)
            files[relative] = read_text_file(it->path().u8string());
    }
    return files;
}
