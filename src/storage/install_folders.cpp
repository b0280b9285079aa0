/*
 * Gives each install a locked working folder under the installs directory and, at start, finishes
 * or undoes what interrupted installs left in the mod set folders. An install's ID is 16 random
 * hex digits. Its lock file, the folder path plus ".lock", is held while the install runs, so
 * another process knows the install has ended once it can take that lock. In a set folder an
 * install leaves a placing folder of new mods, a replaced folder of old mods set aside and, for an
 * update, a marker naming the old and the new mod. interrupted_in reads these, finish_one resolves
 * each mod under that lock, and remove_install_leftovers clears what ended installs left.
 */
#include "storage/install_folders.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "common/format_text.h"
#include "log/log.h"
#include "storage/filesystem.h"
#include "storage/install_names.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

const char* const lock_suffix = ".lock";
// The largest update marker accepted; one byte more is read, so a longer file shows up and is
// refused.
constexpr size_t max_update_marker_bytes = 4096;

std::string new_install_id()
{
    // The 64-bit seed is two 32-bit draws: the first is shifted up 32 bits and XORed with the
    // second (<< binds before ^).
    std::random_device seed;
    std::mt19937_64 random(static_cast<unsigned long long>(seed()) << 32 ^ seed());
    char text[17];
    // One draw printed as exactly 16 zero-padded hex digits; text[16] takes the terminating zero.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

std::string install_id(const InstallFolder& folder)
{
    // The last path component: "root/ab12" gives "ab12", and a path with neither separator is
    // returned whole.
    const size_t cut = folder.path.find_last_of("/\\");
    return cut == std::string::npos ? folder.path : folder.path.substr(cut + 1);
}

// What an interrupted install left in one set folder, by install and mod.
struct Interrupted {
    // Together with name, the key of an entry: a mod found in both temporary folders of one
    // install is one entry.
    std::string id;
    std::string name;
    bool placing = false;
    bool replaced = false;
    std::string updated_to;  // an old mod renamed aside: the new one of its update
    bool in_update = false;  // the new one of an update, handled with its old one
};

// The old and the new name an update marker holds; false for anything else.
bool read_update_marker(const std::string& path, std::string& old_name, std::string& new_name)
{
    std::ifstream in(native_path(path), std::ios::binary);
    std::string text(max_update_marker_bytes + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > max_update_marker_bytes)
        return false;
    // The text must be exactly two LF-terminated lines with nothing after. For "a\nb\n", first is
    // 1 and second is 3, and second + 1 equals the size 4, so old is "a" and new is "b". "a\nb"
    // fails, and a file that could not be opened reads empty and fails too.
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos || second + 1 != text.size())
        return false;
    old_name = text.substr(0, first);
    new_name = text.substr(first + 1, second - first - 1);
    // A plain name is one entry directly in the set folder: not empty, not "." or "..", and
    // without a separator.
    const auto plain = [](const std::string& name) {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
               name.find(path_separator) == std::string::npos;
    };
    return plain(old_name) && plain(new_name) && old_name != new_name;
}

std::string set_label(const std::string& game, const std::string& set)
{
    return set == global_folder_name ? "the global mods of " + game : set + " of " + game;
}

void remove_if_empty(const std::string& folder)
{
    try {
        if (entry_present(folder) && list_files(folder).empty() && list_directories(folder, "").empty())
            remove_path(folder, false);
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

// Takes the lock of install `id` into `install` when that install no
// longer runs; false otherwise (still running, or no lock to ask), and what
// it left is then left alone.
bool lock_ended_install(const std::string& id, InstallFolder& install)
{
    // Both paths are set first, so they name the ID even when false is returned.
    install.path = installs_directory() + id;
    install.lock_path = install.path + lock_suffix;
    std::string error;
    try {
        // Never through a link (remove_install_leftovers says so).
        if (!link_in_data_directory(installs_directory()).empty())
            return false;
        make_directories(installs_directory());
    } catch (const std::exception&) {
        return false;
    }
    // A running install holds this lock from open_install_folder to close_install_folder, so a
    // return of 1 shows the install has ended; any other return counts as held.
    return platform_try_lock_file(install.lock_path, install.lock, error) == 1;
}

// Releases what lock_ended_install took, its lock file going when the
// install's folder is gone.
void unlock_ended_install(InstallFolder& install)
{
    platform_unlock_file(install.lock);
    // The lock file stays while the folder does, so remove_install_leftovers still finds the ID
    // and clears both.
    if (!entry_present(install.path))
        remove_path_quietly(install.lock_path, false);
}

// Finishes or undoes one install's leftovers in `folder` (ending with a
// separator), unless that install still runs.
void finish_one(const std::string& game, const std::string& set, const std::string& folder,
                const Interrupted& left)
{
    InstallFolder install;
    if (!lock_ended_install(left.id, install))
        return;
    const std::string placing = folder + placing_prefix + left.id;
    const std::string replaced = folder + replaced_prefix + left.id;
    const std::string new_mod = placing + path_separator + left.name;
    const std::string old_mod = replaced + path_separator + left.name;
    const std::string mod = folder + left.name;
    const std::string where = set_label(game, set);
    try {
        const bool in_place = entry_present(mod);
        // Case 1, an update: the old mod is aside and its name is free, so the marker's new name
        // decides. With the new mod present, the old one is trashed and its choices file is
        // renamed; with the new mod nowhere, the old one goes back.
        if (left.replaced && !in_place && !left.updated_to.empty()) {
            // An update: the new version is in place or whole beside it.
            const std::string updated = folder + left.updated_to;
            const std::string updated_whole = placing + path_separator + left.updated_to;
            if (!entry_present(updated) && entry_present(updated_whole))
                rename_path(updated_whole, updated);
            if (entry_present(updated)) {
                trash_path(old_mod, true);
                const std::string old_choices = choices_file_path(game, set, left.name);
                if (!old_choices.empty() && entry_present(old_choices))
                    rename_path(old_choices, choices_file_path(game, set, left.updated_to));
                log_info(format_text("Finished updating %s to %s in %s: the old one went to the trash.",
                                     left.name.c_str(), left.updated_to.c_str(), where.c_str()));
            } else {
                rename_path(old_mod, mod);
                log_info(format_text("Undid the unfinished update of %s to %s in %s: the old mod is back.",
                                     left.name.c_str(), left.updated_to.c_str(), where.c_str()));
            }
        } else if (left.replaced && !in_place && left.placing) {
            // Case 2: the old mod is aside, its name is free, and the new one is still in the
            // placing folder, so the new one moves in and the old one is trashed.
            rename_path(new_mod, mod);
            trash_path(old_mod, true);
            log_info(format_text("Finished replacing %s in %s: the new mod is in place, the old one went to the "
                                 "trash.", left.name.c_str(), where.c_str()));
        } else if (left.replaced && in_place) {
            // Case 3: the name is taken, so the new mod was placed; any placing copy is deleted
            // rather than trashed, and the old mod is trashed.
            if (left.placing)
                remove_path(new_mod, true);
            trash_path(old_mod, true);
            log_info(format_text("Finished replacing %s in %s: the old one went to the trash.", left.name.c_str(),
                                 where.c_str()));
        } else if (left.replaced) {
            // Case 4: the old mod is aside and there is no new one, so the replace is undone.
            rename_path(old_mod, mod);
            log_info(format_text("Undid the unfinished replace of %s in %s: the old mod is back.", left.name.c_str(),
                                 where.c_str()));
        } else {
            // Case 5: only a placing copy exists, since every entry has placing or replaced set;
            // that partial copy is deleted, and a mod already in place is left.
            remove_path(new_mod, true);
            log_info(format_text("Removed the unfinished install of %s in %s%s: install it again.",
                                 left.name.c_str(), where.c_str(), in_place ? " (the mod there stays)" : ""));
        }
    } catch (const std::exception& failure) {
        // A failure stops this case midway and is logged; the cleanup below still runs.
        log_error(format_text("Could not finish the interrupted install of %s in %s: %s", left.name.c_str(),
                              where.c_str(), failure.what()));
    }
    // Each temporary folder goes only once the last mod of this install has left it, not on the
    // earlier calls.
    remove_if_empty(placing);
    remove_if_empty(replaced);
    // The marker of an update goes once no old mod of it is left aside.
    if (!entry_present_quietly(replaced))
        remove_path_quietly(folder + update_prefix + left.id, false);
    unlock_ended_install(install);
}

// The marker of an update that left nothing else in `folder` (killed after
// its old mod went, before the marker did) tells nothing any more: it goes,
// quietly, once that install no longer runs.
void remove_lone_marker(const std::string& folder, const std::string& id)
{
    InstallFolder install;
    if (!lock_ended_install(id, install))
        return;
    remove_path_quietly(folder + update_prefix + id, false);
    unlock_ended_install(install);
}

// The leftovers in one set folder (ending with a separator), and in
// `lone_markers` the IDs of update markers beside no folder of their install.
std::vector<Interrupted> interrupted_in(const std::string& folder, std::vector<std::string>& lone_markers)
{
    std::vector<Interrupted> found;
    std::vector<std::pair<std::string, bool>> temporaries;
    std::vector<std::string> markers;  // files: the set is read once
    // One listing splits the entries: files with the update prefix are markers, and folders with
    // the placing or replaced prefix are temporaries (true for placing). Anything else is ignored.
    list_folder(folder, [&](const char* name, size_t length, bool is_folder) {
        const std::string entry(name, length);
        std::string id;
        if (!is_folder && split_install_name(entry, update_prefix, id))
            markers.push_back(entry);
        else if (is_folder && split_install_name(entry, placing_prefix, id))
            temporaries.emplace_back(id, true);
        else if (is_folder && split_install_name(entry, replaced_prefix, id))
            temporaries.emplace_back(id, false);
    });
    for (const std::string& marker : markers) {
        // A marker whose ID has neither temporary folder is lone and is not read here.
        const std::string id = marker.substr(std::string(update_prefix).size());
        if (std::none_of(temporaries.begin(), temporaries.end(),
                         [&id](const std::pair<std::string, bool>& temporary) { return temporary.first == id; }))
            lone_markers.push_back(id);
    }
    // Every file and folder inside names a mod; entries with the same ID and name merge, setting
    // placing, replaced or both.
    for (const auto& temporary : temporaries) {
        const std::string inside =
            folder + (temporary.second ? placing_prefix : replaced_prefix) + temporary.first + path_separator;
        std::vector<std::string> names = list_directories(inside, "");
        for (const std::string& file : list_files(inside))
            names.push_back(file);
        for (const std::string& name : names) {
            Interrupted* same = nullptr;
            for (Interrupted& seen : found)
                if (seen.id == temporary.first && seen.name == name)
                    same = &seen;
            if (same == nullptr) {
                found.push_back({temporary.first, name, false, false, std::string(), false});
                same = &found.back();
            }
            (temporary.second ? same->placing : same->replaced) = true;
        }
        // An empty temporary folder names no mod, so no entry would ever remove it.
        if (names.empty())
            remove_if_empty(inside);
    }
    // Markers matter only beside an old mod renamed aside.
    if (std::none_of(found.begin(), found.end(), [](const Interrupted& left) { return left.replaced; }))
        return found;
    for (const std::string& entry : markers) {
        std::string id, old_name, new_name;
        if (!split_install_name(entry, update_prefix, id) ||
            !read_update_marker(folder + entry, old_name, new_name))
            continue;
        // For the marker "a\nb\n" of install X, X's entry a, if set aside, gets updated_to "b".
        // X's entry b, if it is only in the placing folder, is flagged in_update, since finishing
        // a moves it in.
        bool old_aside = false;
        for (Interrupted& left : found) {
            if (left.id == id && left.name == old_name && left.replaced) {
                left.updated_to = new_name;
                old_aside = true;
            }
        }
        for (Interrupted& left : found)
            left.in_update = left.in_update || (old_aside && left.id == id && left.name == new_name &&
                                                left.placing && !left.replaced);
    }
    return found;
}

}  // namespace

// These names are relative to a set folder and built from the install folder's last path
// component, so the ID ties them to that install and its lock.
std::string placing_folder(const InstallFolder& folder)
{
    return placing_prefix + install_id(folder);
}

std::string replaced_folder(const InstallFolder& folder)
{
    return replaced_prefix + install_id(folder);
}

std::string update_marker(const InstallFolder& folder)
{
    return update_prefix + install_id(folder);
}

// The two-line form that read_update_marker accepts when both names are plain and differ.
std::string update_marker_text(const std::string& old_name, const std::string& new_name)
{
    return old_name + "\n" + new_name + "\n";
}

void finish_interrupted_replaces()
{
    try {
        const std::string mods = mods_directory();
        if (mods.empty() || !path_exists(mods))
            return;
        for (const std::string& game : list_directories(mods, "")) {
            const std::string game_folder = mods + game + path_separator;
            std::vector<std::string> sets;
            try {
                sets = list_directories(game_folder, "");
            } catch (const std::exception&) {
                continue;  // an unreadable game folder holds nothing of ours to finish
            }
            for (const std::string& set : sets) {
                const std::string folder = game_folder + set + path_separator;
                std::vector<Interrupted> found;
                std::vector<std::string> lone_markers;
                try {
                    found = interrupted_in(folder, lone_markers);
                } catch (const std::exception&) {
                    // A set whose folder cannot be read is skipped; the other sets still run.
                    continue;
                }
                // Entries flagged in_update are left to finish_one of the old mod they update.
                for (const Interrupted& left : found)
                    if (!left.in_update)
                        finish_one(game, set, folder, left);
                for (const std::string& id : lone_markers)
                    remove_lone_marker(folder, id);
            }
        }
    } catch (const std::exception& failure) {
        log_error(format_text("Could not look for interrupted installs: %s", failure.what()));
    }
}

bool open_install_folder(InstallFolder& folder, std::string& error)
{
    try {
        const std::string root = installs_directory();
        if (root.empty()) {
            error = no_data_directory;
            return false;
        }
        const std::string id = new_install_id();
        // A link on the way to the new folder is refused before anything is made.
        const std::string link = link_in_data_directory(root + id);
        if (!link.empty()) {
            error = link + ", on the way to the install folder";
            return false;
        }
        make_directories(root);
        InstallFolder made;
        made.path = root + id;
        made.lock_path = made.path + lock_suffix;
        // The lock first: a start that sees the folder finds it held.
        if (platform_try_lock_file(made.lock_path, made.lock, error) != 1) {
            if (error.empty())
                error = "its lock file is held by another process";
            return false;
        }
        try {
            make_directory(made.path);
        } catch (const std::exception& failure) {
            error = failure.what();
            // Releases the lock and removes its file, so a failed open leaves nothing behind.
            close_install_folder(made);
            return false;
        }
        folder = made;
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

void close_install_folder(InstallFolder& folder)
{
    // The folder goes before the lock is released, so another process trying that lock fails until
    // the folder is gone.
    if (!folder.path.empty())
        remove_path_quietly(folder.path, true);
    platform_unlock_file(folder.lock);
    if (!folder.lock_path.empty())
        remove_path_quietly(folder.lock_path, false);
    folder = InstallFolder();
}

void remove_install_leftovers()
{
    try {
        const std::string root = installs_directory();
        if (root.empty())
            return;
        // Emptied through a link, the folder it points to would go.
        const std::string link = link_in_data_directory(root);
        if (!link.empty()) {
            log_error(format_text("Refused to remove the unfinished install folders: %s. Nothing was removed.",
                                  link.c_str()));
            return;
        }
        if (!path_exists(root))
            return;
        // Every ID: a folder, a lock file, or both.
        std::vector<std::string> ids;
        // The folder "ab" and the lock file "ab.lock" both give the ID "ab". A name that is
        // exactly ".lock" stays whole, since it must be longer than the suffix to be cut.
        list_folder(root, [&ids](const char* name, size_t length, bool) {
            std::string id(name, length);
            const size_t suffix = std::string(lock_suffix).size();
            if (id.size() > suffix && id.compare(id.size() - suffix, suffix, lock_suffix) == 0)
                id.resize(id.size() - suffix);
            ids.push_back(id);
        });
        // Sorting puts equal IDs side by side, so each ID is handled once.
        std::sort(ids.begin(), ids.end());
        int removed = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i > 0 && ids[i] == ids[i - 1])
                continue;
            InstallFolder leftover;
            leftover.path = root + ids[i];
            leftover.lock_path = leftover.path + lock_suffix;
            std::string error;
            if (platform_try_lock_file(leftover.lock_path, leftover.lock, error) != 1)
                continue;  // still running, or a lock that cannot be taken
            const bool had_folder = entry_present(leftover.path);
            // With the lock taken, the install has ended, so its folder and lock file are removed.
            close_install_folder(leftover);
            if (had_folder)
                ++removed;
        }
        if (removed > 0)
            log_info(format_text("Removed %i unfinished install folder%s.", removed, removed == 1 ? "" : "s"));
    } catch (const std::exception& failure) {
        log_error(format_text("Could not remove the unfinished install folders: %s", failure.what()));
    }
}
