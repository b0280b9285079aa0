/*
 * Walks a folder tree depth-first through deploy_list_folder, building entries whose paths are
 * relative to the root, and reads a whole file as raw bytes through a UTF-8 path.
 */
#include "loader/windows/deploy_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loader/windows/deploy_files.h"

namespace fs = std::filesystem;

namespace {

bool walk_below(const std::string& root, const std::string& relative, std::vector<ListedEntry>& entries,
                std::string& error)
{
    std::vector<DeployListedEntry> listed;
    if (!deploy_list_folder(relative.empty() ? root : root + "/" + relative, listed, error))
        return false;
    for (const DeployListedEntry& item : listed) {
        ListedEntry entry;
        entry.path = relative.empty() ? item.name : relative + "/" + item.name;
        entry.folder = item.state.folder;
        entry.regular = item.state.regular;
        // Folders are recorded with size 0 whatever the listing gave.
        entry.size = item.state.folder ? 0 : item.state.size;
        entry.time = item.state.time;  // a folder's too: the put-back gives it back
        entry.volume = item.state.volume;
        entry.file = item.state.file;
        entries.push_back(entry);
        // Recursing right after the push keeps each folder ahead of its contents; the first
        // failure stops the walk and leaves the entries gathered so far.
        if (entry.folder && !walk_below(root, entry.path, entries, error))
            return false;
    }
    return true;
}

}  // namespace

bool walk_folder(const std::string& root, std::vector<ListedEntry>& entries, std::string& error)
{
    return walk_below(root, "", entries, error);
}

bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    // An empty file gives true with empty text; once the file is open, only a hard stream error
    // makes the read fail.
    return !file.bad();
}
