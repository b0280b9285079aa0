/*
 * Picks the folder a file dialog opens in by building an ordered list of candidate folders and
 * returning the first one that a folder test accepts. The choose_ functions take both the places
 * and the test as arguments, so their result depends only on their input. game_browse_start and
 * archive_browse_start fill the places from the platform and the Steam libraries, and pass
 * folder_on_disk as the test. An empty result means no candidate was a folder.
 */
#include "games/browse_start.h"

#include <filesystem>
#include <system_error>

#include "games/steam_library.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/typed_path.h"

namespace {

// Reports every failure as false instead of raising. The error_code overload of is_directory turns
// a missing or unreadable path into false, and the catch covers a path that cannot be converted at
// all.
bool folder_on_disk(const std::string& path)
{
    if (path.empty())
        return false;
    try {
        std::error_code code;
        return std::filesystem::is_directory(native_path(path), code);
    } catch (const std::exception&) {
        return false;  // a path the file functions cannot hold
    }
}

// Empty candidates are skipped before the test is called, so an unset place, such as an empty
// programs folder, never reaches the test.
std::string first_folder(const std::vector<std::string>& candidates, const FolderTest& is_folder)
{
    for (const std::string& candidate : candidates)
        if (!candidate.empty() && is_folder(candidate))
            return candidate;
    return std::string();
}

// Trims trailing '/' or platform separators but keeps at least one character: "/" stays "/", and
// "/home/u//" becomes "/home/u". The comparison and the joined Downloads path below use this
// trimmed form.
std::string without_end_separator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == path_separator))
        path.pop_back();
    return path;
}

}  // namespace

std::string choose_game_browse_start(const GameBrowsePlaces& places, const FolderTest& is_folder)
{
    std::vector<std::string> candidates = {places.picked_folder};
    candidates.insert(candidates.end(), places.steam_games_folders.begin(), places.steam_games_folders.end());
    candidates.push_back(places.programs_folder);
    candidates.push_back(places.home);
    return first_folder(candidates, is_folder);
}

std::string choose_archive_browse_start(const ArchiveBrowsePlaces& places, const FolderTest& is_folder)
{
    const std::string home = without_end_separator(places.home);
    const std::string downloads = without_end_separator(places.downloads);
    std::vector<std::string> candidates = {places.typed_folder};
    // The two are compared after trimming, so "/home/u/" and "/home/u" count as the same folder.
    // The untrimmed downloads path is the one that is tried.
    if (downloads != home)
        candidates.push_back(places.downloads);
    // An empty home is skipped because it would give a "Downloads" directly under the root.
    if (!home.empty())
        candidates.push_back(home + path_separator + "Downloads");
    candidates.push_back(places.home);
    return first_folder(candidates, is_folder);
}

std::string game_browse_start(const std::string& picked_folder)
{
    GameBrowsePlaces places;
    places.picked_folder = picked_folder;
    places.programs_folder = platform_programs_folder();
    places.home = platform_home_folder();
    // The libraries are read only when the picked game's folder is not there.
    if (!folder_on_disk(picked_folder))
        places.steam_games_folders = installed_steam_games_folders();
    return choose_game_browse_start(places, folder_on_disk);
}

std::string archive_browse_start(const std::string& typed_path)
{
    ArchiveBrowsePlaces places;
    if (!typed_path.empty()) {
        try {
            // The typed path is expanded first, so "~/mods/pack.zip" yields the home folder's
            // "mods" folder as its parent_path.
            places.typed_folder = narrow_path(native_path(expand_typed_path(typed_path)).parent_path());
        } catch (const std::exception&) {
            // A path the file functions cannot hold starts nowhere of its own.
        }
    }
    places.home = platform_home_folder();
    // As in game_browse_start, downloads is looked up only when the typed folder is absent,
    // because first_folder would never reach it otherwise.
    if (!folder_on_disk(places.typed_folder))
        places.downloads = platform_downloads_folder();
    return choose_archive_browse_start(places, folder_on_disk);
}
