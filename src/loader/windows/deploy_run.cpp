/*
 * Helpers for deploying a game's mod pack on Windows. They find or create the game's deploy folder
 * under the data directory, read the game file to learn which folders receive mods, and read back
 * the journal and listing a run left behind. read_deploy_places turns the game file into
 * DeployPlace records, resolves each folder on disk, rejects bad overlaps, fills the pack's paths
 * through set_places_pack and sorts outer folders first. read_run_record loads the journal and the
 * listing of the game folder from before the run into a RunRecord, and check_run_record then
 * decides whether that record may be acted on. Paths are joined with "/" and compared through
 * deploy_path_key.
 */
#include "loader/windows/deploy_run.h"

#include <filesystem>

#include <algorithm>
#include <set>

#include "modset/game_folders.h"
#include "modset/game_layout.h"
#include "modset/windows_names.h"
#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "storage/ini_file.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace deploy_detail {

// Always inserts one "/" and does not normalize either part.
std::string join(const std::string& folder, const std::string& relative)
{
    return folder + "/" + relative;
}

// Strips trailing "/" or "\\" but keeps a lone root and a drive root: "C:\\games\\\\" becomes
// "C:\\games", while "C:\\" (three characters with ':' second) and "/" stay as they are.
std::string without_trailing_separators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// "a/b/c.txt" gives "a/b"; a name with no "/" gives "".
std::string parent_of(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// True for .ini, .cfg, .json, .xml and .txt, in any letter case.
bool rewritten_in_place(const std::string& relative)
{
    // When there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole string is taken
    // as the name.
    const std::string name = ascii_lower(relative.substr(relative.rfind('/') + 1));
    // Only the last dot of the final name counts, so "notes.tar.TXT" gives ".txt", and a dot in a
    // parent folder name is never seen.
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
    // create_directories makes every missing level, and a folder that is already there is not an
    // error.
    fs::create_directories(fs::u8path(folder), code);
    if (code) {
        error = "cannot create the folder \"" + folder + "\": " + code.message();
        return false;
    }
    return true;
}

// Walks `relative` one name at a time below `base`, creating each missing level and reading its
// state again, and fails at the first level that is there but is not a plain folder. With base "D"
// and relative "deploy/g", it checks "D/deploy" and then "D/deploy/g". An empty `relative` checks
// nothing and succeeds.
bool make_plain_folders(const std::string& base, const std::string& relative, std::string& error)
{
    std::string folder = base;
    size_t start = 0;
    while (start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos)
            slash = relative.size();
        folder += "/" + relative.substr(start, slash - start);
        start = slash + 1;
        DeployFileState state;
        if (!deploy_file_state(folder, false, state, error))
            return false;
        if (!state.exists) {
            if (!deploy_make_folder(folder, error) || !deploy_file_state(folder, false, state, error))
                return false;
        }
        if (!state.folder) {
            error = "\"" + folder + "\" is not a plain folder (a link or a file is there)";
            return false;
        }
    }
    return true;
}

// Returns "" on success, or else the error text. With `create` false nothing is made, and a
// missing level is accepted.
std::string reach_deploy_folder(const std::string& game, bool create)
{
    std::string data = data_directory();
    if (data.empty())
        return no_data_directory;
    data = without_trailing_separators(data);
    const std::string relative = std::string("deploy/") + game;
    if (!create) {
        // Only looked at: each name must be a plain folder or missing.
        std::string folder = data;
        for (const std::string& name : {std::string("deploy"), game}) {
            folder += "/" + name;
            DeployFileState state;
            std::string error;
            if (!deploy_file_state(folder, false, state, error))
                return error;
            if (state.exists && !state.folder)
                return "\"" + folder + "\" is not a plain folder (a link or a file is there)";
        }
        return "";
    }
    std::string error;
    // The data directory itself only needs to exist; only the "deploy" and game levels below it
    // must be plain folders.
    if (!make_folders(data, error) || !make_plain_folders(data, relative, error))
        return error;
    return "";
}

std::string part_name(const std::string& path)
{
    return path + ".tallowick-part";
}

// Anything that exists and is not a folder is removed as a file; a folder, or a path that is not
// there, is passed to deploy_remove_folder.
bool remove_entry(const std::string& path, std::string& error)
{
    DeployFileState state;
    if (!deploy_file_state(path, false, state, error))
        return false;
    if (state.exists && !state.folder)
        return deploy_remove_file(path, error);
    return deploy_remove_folder(path, error);
}

// A folder that cannot be listed counts as not empty, and the listing error is dropped.
bool folder_is_empty(const std::string& path)
{
    std::vector<DeployListedEntry> entries;
    std::string error;
    return deploy_list_folder(path, entries, error) && entries.empty();
}

DeployFiles deploy_files_of(const std::string& game, const std::string& place)
{
    DeployFiles files;
    // An empty place stands for the mods folder, whose files sit directly in the game's deploy
    // folder; any other place gets a subfolder named by extra_folder_top_name.
    files.folder = place.empty() ? deploy_path(game, "") : deploy_path(game, extra_folder_top_name(place));
    files.journal = files.folder + "/journal";
    files.listing = files.folder + "/listing";
    files.backup = files.folder + "/backup";
    files.swap = files.folder + "/swap";
    return files;
}

// Must be run again whenever the pack changes. `keep` lies under the pack's overwrite path: at its
// top for the mods folder, or in a subfolder for any other place. `copy` is set only for places
// kept per pack, with mods_folder_key naming the mods folder.
void set_places_pack(std::vector<DeployPlace>& places, const std::string& game, const std::string& pack)
{
    for (DeployPlace& place : places) {
        place.keep = overwrite_path(game, pack) + (place.name.empty() ? "" : "/" + extra_folder_top_name(place.name));
        place.copy = place.per_pack ? per_pack_copy_path(game, pack, place.name.empty() ? mods_folder_key : place.name)
                                    : std::string();
    }
}

// An existing path resolves to its real form. For a missing path, the parent must resolve, and the
// last name is then added unresolved, so a folder not yet made still works. Returns "" when the
// parent cannot be resolved or the path has no final name.
std::string resolved_place_folder(const std::string& path)
{
    std::error_code code;
    const fs::path given = fs::u8path(without_trailing_separators(path));
    fs::path real = fs::canonical(given, code);
    if (code) {
        code.clear();
        const fs::path parent = fs::canonical(given.parent_path(), code);
        if (code || given.filename().empty())
            return "";
        real = parent / given.filename();
    }
    return without_trailing_separators(real.u8string());
}

// Returns false with `problem` set at the first failure, and `places` may then hold a partial
// list. Problems in the layout are only reported through `say` and do not stop the read.
bool read_deploy_places(const std::string& game, const std::string& pack, std::vector<DeployPlace>& places,
                        std::string& problem, const DeploySay& say, GameLayout* layout_read)
{
    places.clear();
    problem.clear();
    const std::string file = game_file_path(game);
    std::string text, error;
    bool found = false;
    if (!deploy_read_regular_file(file, text, found, error)) {
        problem = "the game's file cannot be read (" + error + ")";
        return false;
    }
    if (!found) {
        problem = "the game \"" + game + "\" is gone (its game file \"" + file + "\" is missing)";
        return false;
    }
    const IniFileHandle store(IniFile::from_text(text.data(), text.size()));
    if (!store) {
        problem = "the game file \"" + file + "\" cannot be read";
        return false;
    }
    const GameLayout layout = game_layout_from_store(*store);
    // The layout is handed out even if a later check fails.
    if (layout_read != nullptr)
        *layout_read = layout;
    for (const std::string& line : layout.problems)
        say("left out of the game file \"" + file + "\": " + line);
    for (size_t index = 0; index < layout.folders.size(); ++index) {
        const GameFolder& folder = layout.folders[index];
        DeployPlace place;
        place.name = folder.name;
        place.per_pack = folder.per_pack;
        // Keeps the folder's position in the game file, since the sort below reorders places.
        place.index = index;
        place.files = deploy_files_of(game, folder.name);
        const std::string shown = folder.name.empty() ? std::string("the mods folder") : "the folder " + folder.name;
        if (folder.path.empty()) {
            problem = "the game file \"" + file + "\" names no folder for " + shown;
            return false;
        }
        place.folder = resolved_place_folder(folder.path);
        if (place.folder.empty()) {
            problem = shown + " \"" + folder.path + "\" (in \"" + file + "\") does not exist";
            return false;
        }
        places.push_back(place);
    }
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a + 1; b < places.size(); ++b) {
            const auto shown = [](const DeployPlace& place) {
                return place.name.empty() ? std::string("the mods folder") : "the folder " + place.name;
            };
            // When each folder lies within the other, the two are the same folder.
            const bool a_in_b = path_is_within(places[a].folder, places[b].folder, true);
            const bool b_in_a = path_is_within(places[b].folder, places[a].folder, true);
            if (a_in_b && b_in_a) {
                problem = shown(places[a]) + " and " + shown(places[b]) + " are one folder (\"" + places[a].folder +
                          "\"); name each folder once in \"" + file + "\"";
                return false;
            }
            // Nesting is allowed only while neither of the two folders is kept per pack.
            if ((a_in_b || b_in_a) && (places[a].per_pack || places[b].per_pack)) {
                problem = shown(places[a]) + " and " + shown(places[b]) + " lie one inside the other, and one of "
                          "them is kept per pack; a folder kept per pack must stand apart from the others";
                return false;
            }
        }
    }
    // Runs only after every check has passed, so `keep` and `copy` are filled for a list that has
    // been accepted.
    set_places_pack(places, game, pack);
    // Outer folders first: the deeper a folder, the later it is laid into.
    std::stable_sort(places.begin(), places.end(), [](const DeployPlace& a, const DeployPlace& b) {
        // Depth is the count of separators of both kinds: "C:\\g" (1) sorts before "C:\\g\\mods"
        // (2). Equal depths keep their file order because the sort is stable.
        return std::count(a.folder.begin(), a.folder.end(), '/') + std::count(a.folder.begin(), a.folder.end(), '\\') <
               std::count(b.folder.begin(), b.folder.end(), '/') + std::count(b.folder.begin(), b.folder.end(), '\\');
    });
    return true;
}

bool same_size_and_time(const DeployFileState& state, std::uint64_t size, std::int64_t time)
{
    // Both values must match exactly; there is no tolerance for time.
    return state.size == size && state.time == time;
}

namespace {

// True when `relative` stays inside the folder it is relative to: names
// between single "/", none empty, "." or "..", none holding "\\" or ":"
// (another root on Windows).
bool stays_inside(const std::string& relative)
{
    if (relative.empty())
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Examples: "a/b" passes; "a//b", "a/" (empty last name), "../x" and "C:x" all fail.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos)
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// The problem of the journal's records: "" when they are fit to act on.
std::string records_problem(const RunRecord& run)
{
    // An empty journal is fit, since there is nothing to act on.
    if (run.steps.empty())
        return "";
    if (run.steps[0].kind != StepKind::begin)
        return "its first record is not the start of a Play";
    for (size_t i = 1; i < run.steps.size(); ++i) {
        const JournalStep& step = run.steps[i];
        if (step.kind == StepKind::begin)
            return "it holds the start of a second Play";
        // Records of this kind carry no path that is checked here.
        if (step.kind == StepKind::laid_in)
            continue;
        if (!stays_inside(step.path))
            return "its record of \"" + step.path + "\" leads out of the game folder";
    }
    // The first record is a start here, so read_run_record has already taken the pack from it.
    if (!is_plain_folder_name(run.pack))
        return "the pack it names (\"" + run.pack + "\") is no plain folder name";
    return "";
}

}  // namespace

// Returns false only when there is no journal at all. Otherwise it returns true, and any fault
// goes into run.problem rather than into the result. A torn journal still yields its whole
// records.
bool read_run_record(const DeployFiles& files, RunRecord& run, const DeploySay& say)
{
    std::string text, error;
    bool found = false;
    if (!deploy_read_regular_file(files.journal, text, found, error)) {
        run.problem = "the journal cannot be read (" + error + ")";
        return true;
    }
    if (!found)
        return false;
    run.steps = read_journal_text(text, run.torn);
    if (run.torn)
        say("the journal \"" + files.journal + "\" holds a damaged or unfinished record; its " +
            std::to_string(run.steps.size()) + " whole records are read, and each step is checked against the disk");
    if (!run.steps.empty() && run.steps[0].kind == StepKind::begin) {
        run.pack = run.steps[0].source;
        run.game_folder = run.steps[0].game_folder;
        run.folder_time = run.steps[0].time;
    }
    run.problem = records_problem(run);
    // The listing is read only when the journal has records and they are sound.
    if (run.steps.empty() || !run.problem.empty())
        return true;
    std::string listing;
    std::vector<ListedEntry> entries;
    if (!deploy_read_regular_file(files.listing, listing, found, error)) {
        run.problem = "the listing of the game folder from before the run cannot be read (" + error + ")";
    } else if (!found) {
        run.problem = "the listing of the game folder from before the run (\"" + files.listing + "\") is missing";
    } else if (!read_listing_text(listing, entries)) {
        run.problem = "the listing of the game folder from before the run (\"" + files.listing + "\") is damaged";
    } else if (entries.empty()) {
        run.problem = "the listing of the game folder from before the run (\"" + files.listing + "\") is empty";
    } else if (!entries[0].path.empty() || !entries[0].folder) {
        run.problem = "the listing of the game folder from before the run (\"" + files.listing +
                      "\") is damaged (it does not begin with the game folder itself)";
    } else {
        // The root entry is dropped, and the rest are keyed by deploy_path_key. At the first path
        // outside the folder the loop stops, so run.listed may be partial.
        entries.erase(entries.begin());
        for (const ListedEntry& entry : entries) {
            if (!stays_inside(entry.path)) {
                run.problem = "the listing of the game folder names \"" + entry.path + "\", outside the folder";
                break;
            }
            run.listed[deploy_path_key(entry.path)] = entry;
        }
    }
    return true;
}

// Returns "" when the record may be acted on. In order, it checks that the folder named in the
// journal matches `expected_folder` once trailing separators are stripped and both are keyed, then
// any problem found while reading, and then the pack through check_deploy_target. A journal that
// names no folder skips the first check, but an empty `expected_folder` fails it whenever the
// journal names one.
std::string check_run_record(const std::string& game, const DeployFiles& files, const RunRecord& run,
                             const std::string& expected_folder)
{
    const std::string undo_by_hand = "; put the game folder back by hand (the journal lists what was laid in, "
                                     "the backup folder beside it holds the game's own files), then remove \"" +
                                     path_for_line(files.journal) + "\"";
    if (!run.game_folder.empty() &&
        (expected_folder.empty() || deploy_path_key(without_trailing_separators(run.game_folder)) !=
                                        deploy_path_key(without_trailing_separators(expected_folder))))
        return "it names the folder \"" + run.game_folder + "\", which is not the game's folder" +
               (expected_folder.empty() ? std::string() : " (\"" + expected_folder + "\")") +
               "; if the game was moved, set its folder in the game file back to \"" + run.game_folder +
               "\" and start again, else remove \"" + path_for_line(files.journal) + "\"";
    if (!run.problem.empty())
        return run.problem + undo_by_hand;
    // A journal with no records needs no further check.
    if (run.steps.empty())
        return "";
    DeployTarget target{game, run.pack, expected_folder};
    const std::string refused = check_deploy_target(target, {});
    if (!refused.empty())
        return refused + undo_by_hand;
    return "";
}

// Each folder or aside step counts once. Each distinct path laid as a link or a copy counts once,
// plus once more if its last laying was a copy, because a copy adds the key to `copies` and a link
// removes it. Example: link a, copy a, link b gives laid {a, b} and copies {a}, so 3.
long laid_in_steps(const RunRecord& run)
{
    std::set<std::string> laid, copies;
    long steps = 0;
    for (const JournalStep& step : run.steps) {
        if (step.kind == StepKind::folder || step.kind == StepKind::aside) {
            ++steps;
        } else if (step.kind == StepKind::link || step.kind == StepKind::copy) {
            const std::string key = deploy_path_key(step.path);
            laid.insert(key);
            if (step.kind == StepKind::copy)
                copies.insert(key);
            else
                copies.erase(key);
        }
    }
    return steps + static_cast<long>(laid.size() + copies.size());
}

}  // namespace deploy_detail
