#include "loader/windows/deploy_run.h"

#include <filesystem>

#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace deploy_detail {

std::string join(const std::string& folder, const std::string& relative)
{
    return folder + "/" + relative;
}

std::string without_trailing_separators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

std::string parent_of(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// True for .ini, .cfg, .json, .xml and .txt, in any letter case.
bool rewritten_in_place(const std::string& relative)
{
    const std::string name = ascii_lower(relative.substr(relative.rfind('/') + 1));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    return extension == ".ini" || extension == ".cfg" || extension == ".json" || extension == ".xml" ||
           extension == ".txt";
}

bool make_folders(const std::string& folder, std::string& error)
{
    std::error_code code;
    fs::create_directories(fs::u8path(folder), code);
    if (code) {
        error = "cannot create the folder \"" + folder + "\": " + code.message();
        return false;
    }
    return true;
}

bool remove_entry(const std::string& path, std::string& error)
{
    DeployFileState state;
    if (!deploy_file_state(path, false, state, error))
        return false;
    if (state.exists && !state.folder)
        return deploy_remove_file(path, error);
    std::error_code code;
    fs::remove(fs::u8path(path), code);
    if (code) {
        error = "cannot remove \"" + path + "\": " + code.message();
        return false;
    }
    return true;
}

bool folder_is_empty(const std::string& path)
{
    std::error_code code;
    return fs::is_empty(fs::u8path(path), code) && !code;
}

DeployFiles deploy_files_of(const std::string& game)
{
    DeployFiles files;
    files.folder = deploy_path(game, "");
    files.journal = deploy_path(game, "journal");
    files.listing = deploy_path(game, "listing");
    files.backup = deploy_path(game, "backup");
    return files;
}

bool same_size_and_time(const DeployFileState& state, std::uint64_t size, std::int64_t time)
{
    return state.size == size && state.time == time;
}

bool read_run_record(const DeployFiles& files, RunRecord& run, const DeploySay& say)
{
    std::string text;
    if (!read_whole_file(files.journal, text))
        return false;
    run.steps = read_journal_text(text, run.torn);
    if (run.torn)
        say("the journal \"" + files.journal + "\" holds a damaged or unfinished record; its " +
            std::to_string(run.steps.size()) + " whole records are read, and each step is checked against the disk");
    if (!run.steps.empty() && run.steps[0].kind == StepKind::begin) {
        run.pack = run.steps[0].source;
        run.game_folder = run.steps[0].game_folder;
    }
    std::string listing;
    std::vector<ListedEntry> entries;
    if (read_whole_file(files.listing, listing) && read_listing_text(listing, entries)) {
        run.listing_known = true;
        for (const ListedEntry& entry : entries)
            run.listed[deploy_path_key(entry.path)] = entry;
    } else if (!run.game_folder.empty()) {
        say("the listing of the game folder from before the run (\"" + files.listing +
            "\") cannot be read: files the game created stay where they are");
    }
    return true;
}

}  // namespace deploy_detail
