/*
 * Prepares the folders of a Linux Play before the run and restores them after it. A per-pack
 * folder gets the pack's own copy, made once from the real folder under a hidden name and renamed
 * into place, then checked to be a real folder this user owns. An extra folder's writes at rest
 * move to its overlay upper folder before the run and back after it; an empty upper folder is
 * removed instead. mount_order gives the order that puts each folder before the folders inside it.
 */
#include "loader/linux/loader_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "loader/loader_files.h"
#include "loader/loader_request.h"
#include "storage/copy_tree.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

bool exists_here(const std::string& path)
{
    std::error_code code;
    // symlink_status counts a dangling link as present; on an error it reports absent.
    return fs::exists(fs::symlink_status(path, code));
}

}  // namespace

int take_pack_copy(PlayFolder& folder, const std::string& copy, const LoaderSay& say)
{
    const std::string link = link_in_data_directory(copy);
    // A non-empty answer names a link on the way to the copy, and nothing is made through it.
    if (!link.empty()) {
        say("refused: " + link + ", on the way to \"" + copy + "\"");
        return loader_exit_refused;
    }
    std::error_code code;
    if (!exists_here(copy)) {
        const fs::path path(copy);
        // For example, a copy at "/p/Data" is built at "/p/.Data.copying", and whatever an
        // interrupted earlier copy left there is removed first.
        const std::string making = (path.parent_path() / ("." + path.filename().string() + ".copying")).string();
        fs::remove_all(making, code);
        fs::create_directories(path.parent_path(), code);
        CopyCounts counts;
        try {
            copy_tree(folder.target, making, counts);
            // The rename comes only after the whole tree is copied, so the copy's path never shows
            // a partial tree.
            rename_entry(making, copy);
        } catch (const std::exception& error) {
            std::error_code ignored;
            fs::remove_all(making, ignored);
            say("refused: cannot make the pack's own copy of \"" + folder.target + "\" at \"" + copy + "\": " +
                failure_reason(error));
            return loader_exit_system;
        }
        say("the pack's own copy of \"" + folder.target + "\" is made at \"" + copy + "\" (" +
            std::to_string(counts.reflinked + counts.copied + counts.links) + " files)" +
            (counts.skipped > 0 ? ", " + std::to_string(counts.skipped) + " entries that are no file left out"
                                : std::string()));
    }
    // Checked even when the copy already existed: a link, a non-folder or another user's folder is
    // refused.
    folder.own = loader_real_path(copy);
    if (folder.own.empty() || !fs::is_directory(folder.own, code) || !platform_not_own(copy, true).empty()) {
        say("refused: the pack's own copy \"" + copy + "\" is not a folder of yours");
        return loader_exit_refused;
    }
    return loader_go_on;
}

bool set_writes_aside(const PlayFolder& folder, const LoaderSay& say)
{
    std::error_code code;
    fs::create_directories(fs::path(folder.upper).parent_path(), code);
    // Without writes at rest, an empty upper folder of this user's own is made instead.
    if (!folder.writes.empty() && exists_here(folder.writes)) {
        fs::rename(folder.writes, folder.upper, code);
        if (code) {
            say("cannot move the writes \"" + folder.writes + "\" aside to \"" + folder.upper +
                "\" for the Play: " + code.message());
            return false;
        }
        return true;
    }
    const std::string problem = platform_make_own_folder(folder.upper);
    if (!problem.empty()) {
        say("refused: the folder \"" + folder.upper + "\": " + problem);
        return false;
    }
    return true;
}

void put_writes_back(const PlayFolder& folder, const LoaderSay& say)
{
    std::error_code code;
    // The aside folder goes once empty.
    struct RemoveAsideWhenEmpty {
        fs::path aside;
        ~RemoveAsideWhenEmpty()
        {
            std::error_code ignored;
            fs::remove(aside, ignored);
        }
    } remove_aside{fs::path(folder.upper).parent_path()};
    // Nothing written: nothing to keep.
    if (fs::is_empty(folder.upper, code) && !code && fs::remove(folder.upper, code))
        return;
    // Something already at folder.writes is not overwritten, so both are kept.
    if (exists_here(folder.writes)) {
        say("the game made \"" + folder.writes + "\" itself while the writes of " + folder.name +
            " were aside; they stay in \"" + folder.upper + "\" until the one is moved into the other");
        return;
    }
    fs::rename(folder.upper, folder.writes, code);
    if (code)
        say("cannot move the writes of " + folder.name + " back from \"" + folder.upper + "\" to \"" +
            folder.writes + "\": " + code.message() + "; the next Play moves them");
}

std::vector<size_t> mount_order(const std::vector<PlayFolder>& folders)
{
    std::vector<size_t> order(folders.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Depth is the count of '/': "/g" is 1 and "/g/Data" is 2. stable_sort keeps the input order
    // among folders of equal depth.
    const auto depth = [&](size_t i) { return std::count(folders[i].target.begin(), folders[i].target.end(), '/'); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth(a) < depth(b); });
    return order;
}
