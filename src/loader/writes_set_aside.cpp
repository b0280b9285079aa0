/*
 * Finds and undoes writes that a cut-short Play left in a pack's aside folder. extra_folders_place
 * names the pack's place as a dot-prefixed entry inside the game's overwrite folder.
 * packs_with_writes_set_aside scans those entries for a non-empty aside folder.
 * move_writes_set_aside_back renames each aside entry back into the overwrite folder, leaving any
 * name clash where it is.
 */
#include "loader/writes_set_aside.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "loader/loader_request.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

std::string extra_folders_place(const std::string& game, const std::string& pack)
{
    // For the pack "P" this is the entry ".P.folders" of the game's overwrite folder, the form
    // that packs_with_writes_set_aside parses back.
    return overwrite_path(game, "." + pack + ".folders");
}

bool move_writes_set_aside_back(const std::string& place, const std::string& overwrite, const LoaderSay& say)
{
    const fs::path aside = loader_native_path(place + "/aside");
    std::error_code code;
    bool all_back = true;
    // The loop ends on the first error. With no aside folder the iterator sets `code` and nothing
    // runs, so the result is true.
    for (fs::directory_iterator it(aside, code), end; !code && it != end; it.increment(code)) {
        const std::string from = place + "/aside/" + it->path().filename().string();
        const std::string back = overwrite + "/" + it->path().filename().string();
        std::error_code state_code;
        // symlink_status, so a link at `back` counts as taken even when its target is gone.
        if (fs::exists(fs::symlink_status(loader_native_path(back), state_code))) {
            say("a Play cut short left the writes \"" + from + "\" aside, and \"" + back +
                "\" exists too: both are kept; move what you keep of the one into the other");
            all_back = false;
            continue;
        }
        std::error_code rename_code;
        // The overwrite folder may have become a mod since ("Make a mod of it").
        fs::create_directory(loader_native_path(overwrite), rename_code);
        fs::rename(it->path(), loader_native_path(back), rename_code);
        if (rename_code) {
            say("cannot move the writes a Play cut short left aside, \"" + from + "\", back to \"" + back +
                "\": " + rename_code.message());
            all_back = false;
            continue;
        }
        say("the writes a Play cut short left aside are back in \"" + back + "\"");
    }
    if (all_back) {
        // Tried only when every entry went back; removing a folder that is not empty fails, and
        // that failure is ignored.
        std::error_code ignored;
        fs::remove(aside, ignored);
    }
    return all_back;
}

std::vector<std::string> packs_with_writes_set_aside(const std::string& game)
{
    std::vector<std::string> packs;
    const std::string folder = overwrite_path(game, std::string());
    if (folder.empty())
        return packs;
    const std::string suffix = ".folders";
    std::error_code code;
    for (fs::directory_iterator it(loader_native_path(folder), code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than a dot plus ".folders": ".P.folders" (10 bytes) yields "P",
        // while ".folders" itself (8 bytes) is skipped.
        if (name.size() <= 1 + suffix.size() || name[0] != '.' ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::error_code aside_code;
        const fs::path aside = it->path() / "aside";
        // symlink_status, so an aside that is a link is not counted.
        if (fs::is_directory(fs::symlink_status(aside, aside_code)) && !fs::is_empty(aside, aside_code) && !aside_code)
            packs.push_back(name.substr(1, name.size() - 1 - suffix.size()));
    }
    std::sort(packs.begin(), packs.end());
    return packs;
}
