#pragma once
// The folders of a game that Play lays mods over, as its game file names
// them: the mods folder ([folders] Mods, else [game] CWD, as every older game
// file has it) and extra folders by name ([folders] NAME), each of which may
// be kept per pack ([per_pack] NAME = "yes"). A mod reaches an extra folder
// through a top-level folder of its own named "@NAME" (letter case aside);
// any other "@..." folder is an ordinary one. The program's windows, the
// installs and both loaders read the layout here and nowhere else.
//
//   [game]                          [folders]
//   Path = ".../Skyrim/Skyrim.exe"  Mods = ".../Skyrim/Data/"
//   CWD = ".../Skyrim/"             Root = ".../Skyrim/"
//                                   Settings = ".../My Games/Skyrim/"
//                                   [per_pack]
//                                   Settings = "yes"
#include <cstddef>
#include <string>
#include <vector>

#include "modset/mod_set.h"
#include "storage/ini_file.h"

// One folder of a game that Play lays mods over.
struct GameFolder {
    std::string name;       // "" for the mods folder, else the extra folder's name as the game file spells it
    std::string path;       // as the game file holds it, a leading "~/" expanded
    bool per_pack = false;  // the pack's own copy during Play
};

// The folders of one game file.
struct GameLayout {
    std::string cwd;                    // [game] CWD: the folder the game starts in
    std::vector<GameFolder> folders;    // [0] the mods folder, then the extra folders in file order
    std::vector<std::string> problems;  // one line per key left out
};

extern const char* const folders_section;   // "folders"
extern const char* const per_pack_section;  // "per_pack"
extern const char* const mods_folder_key;   // "Mods"

// The layout `store` (a game file) describes. folders[0] is always there:
// [folders] Mods, else CWD ("" when neither is given). An extra folder's key
// must be a plain folder name (the pack-name rules) that no earlier key
// names (letter case aside); other keys are left out, each with a line in
// `problems` (a key without a value is no key of the file at all). [per_pack] NAME is "yes" for a
// folder kept per pack ("Mods" for the mods folder), letter case aside;
// a [per_pack] key that names no folder gives a line.
GameLayout game_layout_from_store(const IniFile& store);

// The layout of the game file at `path`; one problem line and a folders[0]
// without a path when it cannot be read.
GameLayout read_game_layout_file(const std::string& path);

// The layout of game `game`'s file (game_file_path).
GameLayout read_game_layout(const std::string& game);

// Writes `layout.folders` into `store`: [folders] and [per_pack] replaced
// whole, in the layout's order. With no extra folder, the mods folder not
// kept per pack and its path equal to CWD, neither section is written, so a
// game file of one folder stays as older programs wrote it. [game] is not
// touched. False when the store refuses a value (out of memory); the
// sections may then be partly written.
bool put_game_layout(IniFile& store, const GameLayout& layout);

// "@" + `name`: the top-level folder of a mod that reaches extra folder `name`.
std::string extra_folder_top_name(const std::string& name);

// The "@NAME" of every extra folder of `layout`, in its order.
std::vector<std::string> extra_top_names(const GameLayout& layout);

// The index in `layout.folders` of the extra folder a mod's top-level name
// `top` reaches ("@NAME", NAME compared with letter case ignored), or 0 (the
// mods folder) for any other name.
size_t folder_for_top_name(const GameLayout& layout, const std::string& top);

// What Play lays over folder `index` of `layout`, from the whole plan
// (play_plan, lowest first, the overwrite entry included):
//  - the mods folder (0): `plan` as it is; its play tree leaves the "@NAME"
//    folders out (PlayTreeOptions::left_out_at_top = extra_top_names);
//  - an extra folder: for each folder entry that has one, its "@NAME" folder
//    (spelled as on disk; a link to a folder counts) as a folder entry of the
//    same name, set and order whose path is that folder; file entries
//    provide nothing there. The overwrite entry likewise.
// An index out of range gives an empty plan.
std::vector<PlanEntry> plan_for_folder(const std::vector<PlanEntry>& plan, const GameLayout& layout, size_t index);
