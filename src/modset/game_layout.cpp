/*
 * Reads a game file's folder layout into a GameLayout, writes it back, and maps a mod's "@NAME"
 * top-level folders onto the extra folders. game_layout_from_store fills folders[0] from [folders]
 * Mods or [game] CWD, appends the extra folders in file order, then applies the [per_pack] flags;
 * a bad key becomes a problem line rather than a failure. read_game_layout_file adds the file's
 * name to those lines. Every name comparison here goes through same_name, which ignores letter
 * case whatever the system's letter case decision is.
 */
#include "modset/game_layout.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modset/path_key.h"
#include "modset/windows_names.h"
#include "platform/platform.h"
#include "storage/ini_files.h"
#include "storage/paths.h"
#include "storage/typed_path.h"

const char* const folders_section = "folders";
const char* const per_pack_section = "per_pack";
const char* const mods_folder_key = "Mods";

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return path_key(a, true) == path_key(b, true);
}

bool is_yes(const char* value)
{
    return value != nullptr && compare_nocase(value, "yes") == 0;
}

// The index of the folder named `name` (letter case aside; "Mods" is the
// mods folder), or folders.size().
size_t folder_named(const std::vector<GameFolder>& folders, const std::string& name)
{
    // "Mods" in any letter case is index 0 before the loop, so "[per_pack] mods" flags the mods
    // folder. The loop starts at 1 because folders[0] has an empty name.
    if (same_name(name, mods_folder_key))
        return 0;
    for (size_t i = 1; i < folders.size(); ++i)
        if (same_name(folders[i].name, name))
            return i;
    return folders.size();
}

// The names at the top of folder `folder` that reach extra folder `top`
// ("@NAME" in any letter case) and are folders, in byte order.
std::vector<std::string> top_folders_named(const std::string& folder, const std::string& top)
{
    std::vector<std::string> found;
    std::error_code code;
    // The error_code form means a folder that cannot be opened gives an empty list instead of
    // throwing.
    std::filesystem::directory_iterator it(std::filesystem::u8path(folder), code);
    for (; !code && it != std::filesystem::directory_iterator(); it.increment(code)) {
        const std::string name = it->path().filename().u8string();
        std::error_code kind;
        // is_directory follows links, so a link to a folder counts. A failed check counts as not a
        // folder.
        if (same_name(name, top) && it->is_directory(kind))
            found.push_back(name);
    }
    // Byte order fixes the order of two spellings such as "@ROOT" and "@Root": "@ROOT" comes
    // first.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

GameLayout game_layout_from_store(const IniFile& store)
{
    GameLayout layout;
    const char* cwd = store.value("game", "CWD");
    layout.cwd = cwd == nullptr ? std::string() : expand_typed_path(cwd);
    GameFolder mods;
    const char* mods_path = store.value(folders_section, mods_folder_key);
    // An empty Mods value falls back to CWD, just as a missing one does.
    mods.path = mods_path != nullptr && *mods_path != '\0' ? expand_typed_path(mods_path) : layout.cwd;
    layout.folders.push_back(std::move(mods));

    const char* value = nullptr;
    // key_at gives null after the last key. n counts every key, including the ones left out.
    for (size_t n = 0; const char* key = store.key_at(folders_section, n, &value); ++n) {
        const std::string name = key;
        // The Mods key is already folders[0]; without this skip it would also be added as an extra
        // folder.
        if (same_name(name, mods_folder_key))
            continue;
        std::string why;
        if (!is_plain_folder_name(name))
            why = "its name cannot be a folder's name";
        else if (folder_named(layout.folders, name) != layout.folders.size())
            why = "an earlier key names the same folder";
        if (!why.empty()) {
            layout.problems.push_back("[folders] \"" + name + "\" is left out: " + why);
            continue;
        }
        GameFolder extra;
        extra.name = name;
        extra.path = expand_typed_path(value);
        layout.folders.push_back(std::move(extra));
    }
    for (size_t n = 0; const char* key = store.key_at(per_pack_section, n, &value); ++n) {
        const size_t index = folder_named(layout.folders, key);
        if (index == layout.folders.size())
            layout.problems.push_back(std::string("[per_pack] \"") + key + "\" names no folder of the game");
        else
            layout.folders[index].per_pack = layout.folders[index].per_pack || is_yes(value);
    }
    return layout;
}

GameLayout read_game_layout_file(const std::string& path)
{
    const IniFileHandle store{read_ini_file(path)};
    if (store == nullptr) {
        GameLayout layout;
        // Keeps folders[0] present, with an empty path, so callers may always index it.
        layout.folders.emplace_back();
        layout.problems.push_back("The game file \"" + path_for_line(path) + "\" cannot be read");
        return layout;
    }
    GameLayout layout = game_layout_from_store(*store);
    for (std::string& line : layout.problems)
        line = "The game file \"" + path_for_line(path) + "\": " + line;
    return layout;
}

GameLayout read_game_layout(const std::string& game)
{
    return read_game_layout_file(game_file_path(game));
}

bool put_game_layout(IniFile& store, const GameLayout& layout)
{
    // Clears both sections by blanking their first key until none is left.
    for (const char* section : {folders_section, per_pack_section})
        while (const char* key = store.key_at(section, 0, nullptr)) {
            const std::string first = key;
            // put() changes the first section of the name only: a key of a
            // repeated section would stay where it is.
            if (store.put(section, first.c_str(), "") == 0 || store.key_at(section, 0, nullptr) == nullptr)
                break;
            // If the first key is unchanged after put, it was not removed. Returning false here
            // stops an endless loop.
            if (first == store.key_at(section, 0, nullptr))
                return false;
        }
    if (layout.folders.empty())
        return true;
    const GameFolder& mods = layout.folders[0];
    // Both sections are already cleared, so a plain layout leaves the file without them.
    const bool plain = layout.folders.size() == 1 && !mods.per_pack && mods.path == layout.cwd;
    if (plain)
        return true;
    // put() inserts a key as its section's first: the last goes in first.
    for (size_t i = layout.folders.size(); i-- > 0;) {
        const GameFolder& folder = layout.folders[i];
        // folders[0] has no name and is written under "Mods".
        const std::string key = i == 0 ? mods_folder_key : folder.name;
        // Only "yes" is ever written, so a folder not kept per pack has no [per_pack] key.
        if (folder.per_pack && store.put(per_pack_section, key.c_str(), "yes") == 0)
            return false;
        if (store.put(folders_section, key.c_str(), folder.path.c_str()) == 0)
            return false;
    }
    return true;
}

std::string extra_folder_top_name(const std::string& name)
{
    return "@" + name;
}

std::vector<std::string> extra_top_names(const GameLayout& layout)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < layout.folders.size(); ++i)
        names.push_back(extra_folder_top_name(layout.folders[i].name));
    return names;
}

size_t folder_for_top_name(const GameLayout& layout, const std::string& top)
{
    // Rejects "" and a lone "@". These, like any name that matches no extra folder, give 0, the
    // same result as the mods folder.
    if (top.size() < 2 || top[0] != '@')
        return 0;
    for (size_t i = 1; i < layout.folders.size(); ++i)
        if (same_name(top.substr(1), layout.folders[i].name))
            return i;
    return 0;
}

std::vector<PlanEntry> plan_for_folder(const std::vector<PlanEntry>& plan, const GameLayout& layout, size_t index)
{
    // The mods folder takes the whole plan. Its "@NAME" folders are left out where its play tree
    // is built.
    if (index == 0 && !layout.folders.empty())
        return plan;
    std::vector<PlanEntry> laid;
    if (index >= layout.folders.size())
        return laid;
    const std::string top = extra_folder_top_name(layout.folders[index].name);
    for (const PlanEntry& entry : plan) {
        // File entries sit at the top of the game folder, so they never reach an extra folder.
        if (entry.kind != SetEntryKind::folder)
            continue;
        // Two spellings of "@NAME" in one mod: both, in byte order, the later above.
        for (const std::string& name : top_folders_named(entry.path, top)) {
            PlanEntry part = entry;
            // Each copy keeps the entry's name, set and overwrite flag. Only the path changes, to
            // the on-disk spelling of "@NAME".
            part.path = entry.path + "/" + name;
            laid.push_back(std::move(part));
        }
    }
    return laid;
}
