/*
 * Lists every entry under a folder tree as records with paths relative to the root, taking each
 * entry's kind, size and time from deploy_file_state, and reads a whole file into a string.
 */
#include "deploy/deploy_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/deploy_files.h"

namespace fs = std::filesystem;

bool walk_folder(const std::string& root, std::vector<ListedEntry>& entries, std::string& error)
{
    std::error_code code;
    fs::recursive_directory_iterator it(fs::u8path(root), fs::directory_options::none, code);
    const fs::recursive_directory_iterator end;
    const std::string root_text = fs::u8path(root).generic_u8string();
    // Skips the root plus one separator: root "a/b" gives 4, so "a/b/c.txt" becomes "c.txt"; a
    // trailing slash adds nothing.
    const size_t cut = root_text.size() + (!root_text.empty() && root_text.back() == '/' ? 0 : 1);
    while (!code && it != end) {
        const std::string path = it->path().generic_u8string();
        ListedEntry entry;
        entry.path = path.substr(cut);
        DeployFileState state;
        // A failed state lookup stops the walk, and entries already gathered stay in the vector.
        if (!deploy_file_state(path, false, state, error))
            return false;
        entry.folder = state.folder;
        // Folders always record zero size and time.
        entry.size = state.folder ? 0 : state.size;
        entry.time = state.folder ? 0 : state.time;
        // Entries whose state says they no longer exist are left out.
        if (state.exists)
            entries.push_back(entry);
        it.increment(code);
    }
    if (code) {
        error = "cannot read the folder \"" + root + "\": " + code.message();
        return false;
    }
    return true;
}

bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    // An empty file yields empty text and true.
    return !file.bad();
}
