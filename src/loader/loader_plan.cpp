/*
 * Reads the loader's command line, checks the game and pack names, and turns the mod-set plan into
 * overlay layers plus the file entries to stage. It also pulls mount points out of mountinfo text
 * and finds one lying below given folders. The functions share no state: each builds a fresh
 * result, and failures come back as a false return with an error or as a non-empty string.
 */
#include "loader/loader_plan.h"

#include "modset/windows_names.h"
#include "storage/paths.h"

namespace {

// `path` without trailing '/' (but "/" stays "/").
std::string without_trailing_slash(std::string path)
{
    // The first character is never removed, so "//" gives "/" and an empty path stays empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string loader_usage()
{
    return "usage: loader.exe --exe EXE --cwd DIR --game NAME --modpack PACK";
}

bool parse_loader_arguments(const std::vector<std::string>& argv, LoaderArguments& arguments,
                            std::string& error)
{
    struct Option {
        const char* name;
        std::string* value;
        bool seen;
    };
    Option options[] = {{"--exe", &arguments.exe, false},
                        {"--cwd", &arguments.cwd, false},
                        {"--game", &arguments.game, false},
                        {"--modpack", &arguments.pack, false}};

    // Started by the program, argv[0] is already "--exe"; from a shell it is
    // the loader's own name.
    size_t i = (!argv.empty() && argv[0] == "--exe") ? 0 : 1;
    // Options come in name-value pairs, and a value is taken as it stands even when it starts with
    // "--", so "--exe --cwd" sets exe to "--cwd".
    for (; i < argv.size(); i += 2) {
        Option* option = nullptr;
        for (Option& candidate : options)
            if (argv[i] == candidate.name)
                option = &candidate;
        if (option == nullptr) {
            error = "unknown option \"" + argv[i] + "\"";
            return false;
        }
        if (option->seen) {
            error = "option " + argv[i] + " given twice";
            return false;
        }
        // A trailing option without a value is reported here, before any check for missing
        // options.
        if (i + 1 >= argv.size()) {
            error = "option " + argv[i] + " has no value";
            return false;
        }
        option->seen = true;
        *option->value = argv[i + 1];
    }
    // An empty argv starts at index 1, skips the loop and fails here on --exe.
    for (const Option& option : options) {
        if (!option.seen) {
            error = std::string("option ") + option.name + " is missing";
            return false;
        }
    }
    return true;
}

std::string check_names(const std::string& game, const std::string& pack)
{
    if (!is_plain_folder_name(game))
        return "the game name \"" + game + "\" is not a plain folder name";
    if (!is_plain_folder_name(pack))
        return "the pack name \"" + pack + "\" is not a plain folder name";
    // The pack folder sits beside the global set; that name is the set's own.
    if (pack == global_folder_name)
        return "\"" + pack + "\" is the global set, not a pack";
    return std::string();
}

LayerPlan plan_layers(const std::vector<PlanEntry>& plan, const std::string& stage_root,
                      const std::string& game_folder)
{
    LayerPlan layers;
    // Adds one set's layers, highest first.
    auto add_set = [&](bool global) {
        // Lowest first: each folder is a layer, each run of files one staging
        // folder. Then reversed, so the later entry ends up higher.
        std::vector<std::string> lowest_first;
        // Run numbers restart on each call, so only the "global" or "pack" prefix tells the sets'
        // staging folders apart: pack-1 and global-1 can both exist.
        int runs = 0;
        bool in_run = false;
        // Entries of the other set or the overwrite folder are skipped without ending a run, so
        // files on either side of them share one staging folder.
        for (const PlanEntry& entry : plan) {
            // The overwrite folder is the overlay's upper folder, above all.
            if (entry.global != global || entry.overwrite)
                continue;
            if (entry.kind == SetEntryKind::folder) {
                lowest_first.push_back(entry.path);
                in_run = false;
                continue;
            }
            if (!in_run) {
                const std::string stage =
                    stage_root + "/" + (global ? "global" : "pack") + "-" + std::to_string(++runs);
                layers.staging_folders.push_back(stage);
                lowest_first.push_back(stage);
                in_run = true;
            }
            // Example: pack entries folder A, file f1, file f2, folder B, file f3 give
            // lowest_first A, pack-1, B, pack-2, with f1 and f2 staged in pack-1 and f3 in pack-2;
            // reversed, the layers read pack-2, B, pack-1, A.
            layers.staged_files.push_back({entry.path, lowest_first.back() + "/" + entry.name});
        }
        layers.layers.insert(layers.layers.end(), lowest_first.rbegin(), lowest_first.rend());
    };
    // Pack layers are added first, so they lie above every global layer, and the game folder is
    // the lowest.
    add_set(false);
    add_set(true);
    layers.layers.push_back(game_folder);
    return layers;
}

std::vector<std::string> mount_points_of(const std::string& mountinfo)
{
    // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ..." per line; the fifth field.
    std::vector<std::string> points;
    size_t start = 0;
    while (start < mountinfo.size()) {
        size_t end = mountinfo.find('\n', start);
        if (end == std::string::npos)
            end = mountinfo.size();
        const std::string line = mountinfo.substr(start, end - start);
        start = end + 1;
        size_t field_start = 0;
        // Skips four spaces to reach the fifth field; a line with fewer spaces is skipped.
        for (int field = 0; field < 4 && field_start != std::string::npos; ++field) {
            field_start = line.find(' ', field_start);
            if (field_start != std::string::npos)
                ++field_start;
        }
        if (field_start == std::string::npos)
            continue;
        // With no space after the field, find gives npos and substr takes the rest of the line.
        const std::string raw = line.substr(field_start, line.find(' ', field_start) - field_start);
        std::string point;
        for (size_t i = 0; i < raw.size(); ++i) {
            // mountinfo writes characters such as a space as a backslash and three octal digits:
            // "\040" gives 4*8+0 = 32, a space.
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3' &&
                raw[i + 2] >= '0' && raw[i + 2] <= '7' && raw[i + 3] >= '0' && raw[i + 3] <= '7') {
                point += static_cast<char>((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        if (!point.empty())
            points.push_back(point);
    }
    return points;
}

std::string mount_point_below(const std::vector<std::string>& mount_points,
                              const std::vector<std::string>& folders)
{
    // Returns the first such point in mount_points order; a folder that is itself a mount point,
    // even with trailing slashes, does not count.
    for (const std::string& point : mount_points)
        for (const std::string& folder : folders)
            if (path_is_within(point, folder) &&
                without_trailing_slash(point) != without_trailing_slash(folder))
                return point;
    return std::string();
}
