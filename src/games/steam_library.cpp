/*
 * Finds the installed Steam games by reading Steam's own key-value files. find_steam_libraries
 * turns each existing Steam folder into a library, followed by the libraries its
 * libraryfolders.vdf lists. find_steam_games then reads each library once, by canonical path,
 * builds a SteamGame from every valid appmanifest_*.acf, keeps games whose folder exists, each app
 * id once, and sorts them with name_less. Read failures become lines in the caller's problems
 * vector rather than exceptions; installed_steam_games logs them. proton_profile_folder walks back
 * from a game's folder to its library to find the Proton profile.
 */
#include "games/steam_library.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <set>

#include "log/log.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/key_values.h"

namespace {

// Steam's files are small; a bigger one is not Steam's.
constexpr size_t max_steam_file_bytes = 4 * 1024 * 1024;

// Reads and parses the file `path` into `pairs`; false with a line in
// `problems` when it cannot.
bool read_steam_file(const std::string& path, std::vector<KeyValue>& pairs, std::vector<std::string>& problems)
{
    // Whichever step fails sets reason, which ends up in the single problems line below;
    // parse_key_values fills it itself when the text is damaged.
    std::string reason;
    try {
        if (!is_regular_file(path)) {
            reason = "it is not a regular file";
        } else {
            std::ifstream in(native_path(path), std::ios::binary);
            std::string text;
            char piece[16 * 1024];
            // Reads in 16 KiB pieces and stops once the text passes the limit, so a huge file
            // costs at most the limit plus one piece: a 5 MiB file stops just past 4 MiB and is
            // reported too large.
            while (in && text.size() <= max_steam_file_bytes) {
                in.read(piece, sizeof piece);
                text.append(piece, static_cast<size_t>(in.gcount()));
            }
            // A read that reaches end of file sets failbit too, so only a stopped stream that has
            // not reached eof counts as a read error; a loop stopped by size leaves the stream
            // good.
            if (!in && !in.eof())
                reason = "it could not be read";
            else if (text.size() > max_steam_file_bytes)
                reason = "it is too large";
            else if (parse_key_values(text, pairs, reason))
                return true;
        }
    } catch (const std::exception& error) {
        reason = failure_reason(error);
    }
    problems.push_back("The Steam file \"" + path_for_line(path) + "\" was not read: " + reason + ".");
    return false;
}

// Adds a separator only when folder does not already end in one, '/' included: joined("lib/", "x")
// gives "lib/x", not "lib//x".
std::string joined(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (folder.back() == path_separator || folder.back() == '/'))
        return folder + name;
    return folder + path_separator + name;
}

// The libraries libraryfolders.vdf names: blocks with a "path" (today's
// form) or pairs whose key is a number and whose value is the path (the
// older form).
void add_listed_libraries(const std::vector<KeyValue>& pairs, std::vector<std::string>& libraries)
{
    // Without a libraryfolders block the file names no libraries, and the Steam folder alone
    // stands.
    const KeyValue* root = find_key_value(pairs, "libraryfolders");
    if (root == nullptr || !root->block)
        return;
    for (const KeyValue& entry : root->children) {
        // The emptiness test matters: all_of over an empty key is true, so an empty key would
        // otherwise count as numbered.
        const bool numbered = !entry.key.empty() && std::all_of(entry.key.begin(), entry.key.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!numbered)
            continue;
        // A block entry gives its "path" child, a plain pair its value; an empty path is dropped.
        const std::string path = entry.block ? key_value_text(entry.children, "path") : entry.value;
        if (!path.empty())
            libraries.push_back(path);
    }
}

// The game of one appmanifest_*.acf, or false with a line.
bool read_manifest(const std::string& library, const std::string& path, SteamGame& game,
                   std::vector<std::string>& problems)
{
    std::vector<KeyValue> pairs;
    if (!read_steam_file(path, pairs, problems))
        return false;
    const KeyValue* state = find_key_value(pairs, "AppState");
    if (state == nullptr || !state->block) {
        problems.push_back("The Steam file \"" + path_for_line(path) + "\" was not read: it has no AppState.");
        return false;
    }
    game.app_id = key_value_text(state->children, "appid");
    game.name = key_value_text(state->children, "name");
    const std::string install = key_value_text(state->children, "installdir");
    // Reports the first missing key in the order appid, name, installdir, so a manifest lacking
    // both name and installdir reports only "name".
    const char* missing = game.app_id.empty() ? "appid" : game.name.empty() ? "name" : install.empty() ? "installdir" : nullptr;
    if (missing != nullptr) {
        problems.push_back("The Steam file \"" + path_for_line(path) + "\" was not read: it has no " + missing + ".");
        return false;
    }
    // The folder is a name inside common: anything else reaches elsewhere.
    if (install == "." || install == ".." || install.find('/') != std::string::npos ||
        install.find('\\') != std::string::npos) {
        problems.push_back("The Steam file \"" + path_for_line(path) +
                           "\" was not read: its installdir is not a folder name.");
        return false;
    }
    // With a non-empty installdir, joined leaves no separator at the end, which
    // proton_profile_folder relies on when it strips two parts.
    game.folder = joined(joined(joined(library, "steamapps"), "common"), install);
    return true;
}

bool is_manifest_name(const std::string& name)
{
    // At least one character must lie between prefix and suffix: "appmanifest_.acf" (16
    // characters, exactly 12 + 4) is refused, "appmanifest_7.acf" accepted.
    const std::string prefix = "appmanifest_", suffix = ".acf";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

char lower_ascii(char c)
{
    // Only ASCII A to Z are folded; other bytes, UTF-8 sequences included, compare unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Comparing both ways detects names equal under folding; only those fall to the app id, compared
// as text, so "Portal" and "portal" order by app_id, and "10" before "9".
bool name_less(const SteamGame& a, const SteamGame& b)
{
    const auto less = [](char x, char y) {
        return static_cast<unsigned char>(lower_ascii(x)) < static_cast<unsigned char>(lower_ascii(y));
    };
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), less))
        return true;
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), less))
        return false;
    return a.app_id < b.app_id;
}

}  // namespace

std::vector<std::string> find_steam_libraries(const std::vector<std::string>& steam_folders,
                                              std::vector<std::string>& problems)
{
    std::vector<std::string> libraries;
    for (const std::string& steam : steam_folders) {
        try {
            // A Steam folder counts only when its steamapps is there; a check that throws is
            // treated as absence, with no line.
            if (!path_exists(joined(steam, "steamapps") + path_separator))
                continue;
        } catch (const std::exception&) {
            continue;  // as good as not there
        }
        // The Steam folder goes in before the libraries it lists, the order
        // installed_steam_games_folders keeps.
        libraries.push_back(steam);
        const std::string listing = joined(joined(steam, "steamapps"), "libraryfolders.vdf");
        std::vector<KeyValue> pairs;
        bool present = false;
        try {
            // When the presence check throws, the read is still tried so its reason reaches
            // problems; a listing simply absent adds no line.
            present = entry_present(listing);
        } catch (const std::exception&) {
            present = true;  // let the read say why
        }
        if (present && read_steam_file(listing, pairs, problems))
            add_listed_libraries(pairs, libraries);
    }
    return libraries;
}

std::vector<SteamGame> find_steam_games(const std::vector<std::string>& steam_folders,
                                        std::vector<std::string>& problems)
{
    const std::vector<std::string> libraries = find_steam_libraries(steam_folders, problems);
    std::vector<SteamGame> games;
    std::set<std::string> seen_libraries, seen_apps;
    for (const std::string& library : libraries) {
        const std::string apps = joined(library, "steamapps");
        std::string real;
        try {
            // Canonical resolves links and relative parts, so a library named by two Steam
            // folders, or once through a link, is read only once.
            real = narrow_path(std::filesystem::canonical(native_path(apps)));
        } catch (const std::exception&) {
            continue;  // a library named but not there (an unplugged drive)
        }
        if (!seen_libraries.insert(real).second)
            continue;
        std::vector<std::string> names;
        try {
            names = list_files(apps);
        } catch (const std::exception& error) {
            problems.push_back("The Steam library \"" + path_for_line(apps) +
                               "\" was not read: " + failure_reason(error) + ".");
            continue;
        }
        // Sorting makes the kept copy of a duplicate app id predictable: the first in library
        // order, then file-name order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!is_manifest_name(name))
                continue;
            SteamGame game;
            if (!read_manifest(library, joined(apps, name), game, problems))
                continue;
            bool installed = false;
            try {
                // A failing check counts as not installed. seen_apps is filled only for installed
                // games, so an uninstalled copy in one library does not hide an installed one in a
                // later library.
                installed = path_exists(game.folder + path_separator);
            } catch (const std::exception&) {
            }
            if (installed && seen_apps.insert(game.app_id).second)
                games.push_back(std::move(game));
        }
    }
    std::sort(games.begin(), games.end(), name_less);
    return games;
}

std::vector<SteamGame> installed_steam_games()
{
    std::vector<std::string> problems;
    std::vector<SteamGame> games = find_steam_games(platform_steam_folders(), problems);
    for (const std::string& problem : problems)
        log_error(problem);
    return games;
}

std::string proton_profile_folder(const std::string& app_id, const std::vector<SteamGame>& games)
{
    for (const SteamGame& game : games) {
        // An empty app_id matches no game; only the first game with the id is examined.
        if (app_id.empty() || game.app_id != app_id)
            continue;
        // game.folder is LIBRARY/steamapps/common/INSTALLDIR: the library's
        // own compatdata holds the game's prefix.
        std::string steamapps = game.folder;
        // Strips two trailing parts at the last '/' or separator: ".../lib/steamapps/common/Foo"
        // becomes ".../lib/steamapps"; a folder with fewer than two separators gives "".
        for (int part = 0; part < 2; ++part) {
            const size_t cut = steamapps.find_last_of(std::string("/") + path_separator);
            if (cut == std::string::npos)
                return "";
            steamapps.resize(cut);
        }
        // For app id 123 this builds .../steamapps/compatdata/123/pfx/drive_c/users/steamuser.
        std::string profile = joined(joined(steamapps, "compatdata"), app_id);
        for (const char* name : {"pfx", "drive_c", "users", "steamuser"})
            profile = joined(profile, name);
        try {
            if (path_exists(profile + path_separator))
                return profile;
        } catch (const std::exception&) {
        }
        // A profile folder that is missing, or whose check throws, gives "" without trying another
        // game.
        return "";
    }
    return "";
}

std::vector<std::string> installed_steam_games_folders()
{
    std::vector<std::string> problems;  // the list of games reports them
    std::vector<std::string> folders;
    for (const std::string& library : find_steam_libraries(platform_steam_folders(), problems))
        folders.push_back(joined(joined(library, "steamapps"), "common"));
    return folders;
}
