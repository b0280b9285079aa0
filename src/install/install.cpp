/*
 * Installs one mod, from an archive or a plain folder, into a game's pack or global set, in two
 * phases. First, resolve_install_target and choose_install_folder fill an InstallTarget. Then
 * stage_mod extracts the source into a locked staging folder, names the mod and decides whether a
 * single wrapper folder is dropped. place_staged_mod then builds the new mod whole in a hidden
 * placing folder of the set, moves any old one aside, renames the new one into place and only then
 * trashes the old one, fixing the load order and remembered choices for an update. Every outcome
 * is returned as InstallLine entries rather than logged, and install_mod chains the two phases.
 */
#include "install/install.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/format_text.h"
#include "modset/letter_case.h"
#include "modset/path_key.h"
#include "modset/windows_names.h"
#include "install/install_extract.h"
#include "install/install_names.h"
#include "install/install_order.h"
#include "modset/mod_set.h"
#include "modset/mod_version.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/ini_files.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// The set's name as the lines show it: the pack's name, or "the global mods" for the global scope.
std::string set_label(const InstallTarget& target)
{
    return target.scope == ModScope::global ? std::string("the global mods") : target.pack;
}

// Why what is at a source (links followed) is neither an archive nor a folder.
const char* not_installable(const fs::file_status& status)
{
    // The status comes from fs::status, which follows links, so a link is judged by what it points
    // at and a broken link reports not_found.
    switch (status.type()) {
    case fs::file_type::not_found: return "there is no such file or folder";
    case fs::file_type::fifo: return "it is a FIFO (a named pipe), not an archive or a folder";
    case fs::file_type::socket: return "it is a socket, not an archive or a folder";
    case fs::file_type::block:
    case fs::file_type::character: return "it is a device, not an archive or a folder";
    default: return "it is neither a regular file nor a folder";
    }
}

// The mod's name is appended directly to the set folder's path, so this is the path of mod `name`
// in the target's set whether or not it exists yet.
std::string mod_path(const InstallTarget& target, const std::string& name)
{
    return mod_set_folder(target.game, set_folder_name(target.scope, target.pack)) + name;
}

// The entries at the top of `folder`.
std::vector<SetEntry> top_entries(const std::string& folder)
{
    std::vector<SetEntry> entries;
    // The callback receives a pointer and a length rather than a terminated string, so the name is
    // copied with its length. The entries keep the order list_folder gives.
    list_folder(folder, [&entries](const char* name, size_t length, bool is_folder) {
        SetEntry entry;
        entry.name.assign(name, length);
        entry.kind = is_folder ? SetEntryKind::folder : SetEntryKind::file;
        entries.push_back(std::move(entry));
    });
    return entries;
}

// Compares folded_path on both sides so that "Data" and "data" count as the same entry. Any
// failure to list the game folder is swallowed and answers false, which leaves the wrapper test to
// the other conditions.
bool game_has_top_entry(const std::string& game_folder, const std::string& name)
{
    try {
        for (const auto& entry : top_entries(game_folder))
            if (folded_path(entry.name) == folded_path(name))
                return true;
    } catch (const std::exception&) {
        // An unreadable game folder holds nothing the wrapper could be.
    }
    return false;
}

// Takes `names` by value, so sorting leaves the caller's vector untouched. For example, 12 names
// with most 10 gives the first 10 in sorted order, then ", ...".
std::string joined_names(std::vector<std::string> names, size_t most)
{
    std::sort(names.begin(), names.end());
    std::string text;
    for (size_t i = 0; i < names.size() && i < most; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > most)
        text += ", ...";  // the interface font has no ellipsis
    return text;
}

// The top-level folders of `folder` that lie over the folder the mod goes
// to: those reaching an extra folder ("@NAME") go elsewhere.
std::vector<std::string> own_top_folders(const std::string& folder, const InstallTarget& target,
                                         std::string& problem)
{
    // A read failure is reported through `problem`, and the returned list is then whatever
    // top_level_folders gave.
    std::vector<std::string> top = top_level_folders(folder, problem);
    GameLayout layout;
    // The empty entry at index 0 takes the mods folder's place, so the extra folders keep indexes
    // 1 to n in the game file's order. folder_for_top_name answering 0 then means the name does
    // not reach an extra folder.
    layout.folders.emplace_back();
    layout.folders.insert(layout.folders.end(), target.extra_folders.begin(), target.extra_folders.end());
    top.erase(std::remove_if(top.begin(), top.end(),
                             [&layout](const std::string& name) { return folder_for_top_name(layout, name) != 0; }),
              top.end());
    return top;
}

// Adds a warning only when the mod's top-level folders and those of the folder it goes over share
// nothing. With `into`, the mod's files sit under its own "@NAME" folder, so that folder is
// compared as it stands. Without it, the folders that reach an extra folder are dropped first.
// Letter case is folded when the game plays without regard to it.
void add_matches_nothing_line(const std::string& mod, const InstallTarget& target, const std::string& name,
                              std::vector<InstallLine>& lines)
{
    const bool into = !target.into.empty();
    const std::string folder = into ? mod + "/" + extra_folder_top_name(target.into) : mod;
    std::string problem;
    const std::vector<std::string> mod_top = into ? top_level_folders(folder, problem)
                                                  : own_top_folders(folder, target, problem);
    std::string game_problem;
    const std::vector<std::string> game_top = top_level_folders(install_target_folder(target), game_problem);
    const bool fold_case = play_ignores_letter_case(target.game, target.exe, target.game_folder, {});
    // Stays silent when either side could not be read, because a failed read would make every mod
    // look unmatched.
    if (!problem.empty() || !game_problem.empty() || !mod_matches_nothing(mod_top, game_top, fold_case))
        return;
    const std::string holds = joined_names(mod_top, 10);
    // An empty target folder still gets the warning, with "no folders" standing where its names
    // would go.
    const std::string other = game_top.empty() ? "no folders" : joined_names(game_top, 10);
    if (into) {
        lines.push_back({"WARNING", format_text("%s matches nothing in folder %s: the mod holds %s; the folder "
                                                "holds %s.",
                                                name.c_str(), target.into.c_str(), holds.c_str(), other.c_str())});
        return;
    }
    // Files laid out for one of the game's other folders.
    std::string elsewhere;
    // Suggests the first extra folder whose top-level folders the mod does match. Extra folders
    // that are unreadable or hold no folders are passed over.
    for (const GameFolder& extra : target.extra_folders) {
        std::string extra_problem;
        const std::vector<std::string> extra_top = top_level_folders(extra.path, extra_problem);
        if (extra_problem.empty() && !extra_top.empty() && !mod_matches_nothing(mod_top, extra_top, fold_case)) {
            elsewhere = format_text("; these look like files for %s: install with --into %s", extra.name.c_str(),
                                    extra.name.c_str());
            break;
        }
    }
    lines.push_back({"WARNING", format_text("%s matches nothing in the game folder: the mod holds %s; the game "
                                            "folder holds %s%s.",
                                            name.c_str(), holds.c_str(), other.c_str(), elsewhere.c_str())});
}

// Moves the staged folder `content` to the new path `whole` in the set's
// folder: a rename, or a copy where the two are on different file systems
// (or the rename fails otherwise). A part of a failed copy is removed.
void place_whole(const std::string& content, const std::string& whole)
{
    // A rename failure of any kind, not only a move across file systems, is swallowed and falls
    // through to the copy.
    try {
        rename_path(content, whole);
        return;
    } catch (const std::exception&) {
    }
    try {
        copy_tree(content, whole);
    } catch (const std::exception&) {
        // Removes the partly copied tree before rethrowing the copy's own exception, so `whole` is
        // either complete or gone.
        remove_path_quietly(whole, true);
        throw;
    }
}

}  // namespace

int install_exit_status(InstallStatus status)
{
    // Any value outside the listed cases falls through to 65, the same code as refused.
    switch (status) {
    case InstallStatus::installed: return 0;
    case InstallStatus::usage_error: return 64;
    case InstallStatus::refused:
    case InstallStatus::cancelled: return 65;
    case InstallStatus::cannot_write: return 73;
    case InstallStatus::damaged: return 74;
    }
    return 65;
}

// Units of 1000, never 1024. Example: 3 400 000 bytes gives 3400 after the first division, then
// 3.4 in MB. At TB the loop stops, so 10^15 bytes reads "1000.0 TB". The test runs before
// rounding, so 999 950 bytes stays in KB and prints "1000.0 KB".
std::string size_text(uint64_t bytes)
{
    if (bytes < 1000)
        return format_text("%llu byte%s", static_cast<unsigned long long>(bytes), bytes == 1 ? "" : "s");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1000.0;
        ++unit;
    }
    return format_text("%.1f %s", value, units[unit]);
}

InstallStatus resolve_install_target(const std::string& game, const std::string& pack, bool replace,
                                     InstallTarget& target, std::vector<InstallLine>& lines)
{
    // Every refusal adds one ERROR line and returns refused. The cannot_write cases below build
    // their lines themselves.
    const auto refuse = [&lines](const std::string& text) {
        lines.push_back({"ERROR", text});
        return InstallStatus::refused;
    };
    // The name is checked before it becomes part of a path, so a name with separators is reported
    // as a missing game.
    if (!is_plain_folder_name(game))
        return refuse(format_text("There is no game \"%s\".", game.c_str()));
    const std::string file = game_file_path(game);
    if (file.empty())
        return refuse(format_text("Cannot install into game %s: %s.", game.c_str(), no_data_directory));
    const IniFileHandle store{read_ini_file(file)};
    // A game file that cannot be read is reported as a missing game, exactly like a bad name.
    if (store == nullptr)
        return refuse(format_text("There is no game \"%s\".", game.c_str()));
    const GameLayout layout = game_layout_from_store(*store);
    // folders[0] is the folder the game's mods go over; the remaining entries become
    // target.extra_folders.
    const std::string& folder = layout.folders[0].path;
    if (folder.empty())
        return refuse(format_text("Game %s has no folder in \"%s\".", game.c_str(), path_for_line(file).c_str()));
    // The target's fields are written only after every check on the game has passed. `into` is
    // reset here, so the mods folder is the default until choose_install_folder runs.
    target.game = game;
    target.game_folder = folder;
    target.extra_folders.assign(layout.folders.begin() + 1, layout.folders.end());
    target.into.clear();
    target.into_folder.clear();
    const char* exe = store->value("game", "path");
    target.exe = exe != nullptr ? exe : "";
    target.replace = replace;
    // An empty pack selects the global set, whose folder is created when missing. A pack, by
    // contrast, must already exist.
    if (pack.empty()) {
        target.scope = ModScope::global;
        target.pack.clear();
        try {
            make_directories(mod_set_folder(game, global_folder_name));
        } catch (const std::exception& failure) {
            lines.push_back({"ERROR", format_text("Cannot install into the global mods: %s", failure.what())});
            return InstallStatus::cannot_write;
        }
        return InstallStatus::installed;
    }
    bool present = false;
    try {
        // The global folder's own name is not accepted as a pack. Any error while checking for the
        // folder's existence counts as the pack being absent.
        present = is_plain_folder_name(pack) && pack != global_folder_name &&
                  path_exists(mod_set_folder(game, pack));
    } catch (const std::exception&) {
    }
    if (!present)
        return refuse(format_text("Game %s has no pack \"%s\".", game.c_str(), pack.c_str()));
    target.scope = ModScope::pack;
    target.pack = pack;
    return InstallStatus::installed;
}

InstallStatus choose_install_folder(const std::string& name, InstallTarget& target, std::vector<InstallLine>& lines)
{
    // Both names pass through path_key with the same flag, so letter case does not matter. The
    // match against mods_folder_key or an extra folder's name decides where the mod goes.
    const auto same = [&name](const std::string& other) { return path_key(other, true) == path_key(name, true); };
    target.into.clear();
    target.into_folder.clear();
    if (name.empty() || same(mods_folder_key))
        return InstallStatus::installed;
    std::string names = mods_folder_key;
    for (const GameFolder& extra : target.extra_folders) {
        if (same(extra.name)) {
            // `into` keeps the game file's spelling of the name, not the user's, because that
            // spelling names the "@NAME" folder inside the mod.
            target.into = extra.name;
            target.into_folder = extra.path;
            return InstallStatus::installed;
        }
        // Builds the list for the error line: mods_folder_key first, then each extra folder's name
        // in game-file order.
        names += ", " + extra.name;
    }
    lines.push_back({"ERROR", target.extra_folders.empty()
                                  ? format_text("Game %s has no folder \"%s\": its mods go to the mods folder only "
                                                "(Manage > \"Game...\" adds folders).",
                                                target.game.c_str(), name.c_str())
                                  : format_text("Game %s has no folder \"%s\": its folders are %s.",
                                                target.game.c_str(), name.c_str(), names.c_str())});
    return InstallStatus::refused;
}

const std::string& install_target_folder(const InstallTarget& target)
{
    // Returns a reference into `target`, so it is valid only while that target lives.
    return target.into.empty() ? target.game_folder : target.into_folder;
}

StagedMod stage_mod(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                    const InstallProgress& progress, const std::atomic<bool>* cancelled,
                    const SelectedFiles* selected)
{
    StagedMod staged;
    staged.source = source;
    // Sets the status, adds the ERROR line and returns a copy of `staged` as it stands, including
    // any lines already gathered.
    const auto refuse = [&staged](InstallStatus status, const std::string& text) {
        staged.status = status;
        staged.lines.push_back({"ERROR", text});
        return staged;
    };
    try {
        const fs::file_status status = fs::status(native_path(source));
        const bool is_folder = fs::is_directory(status);
        if (!is_folder && !fs::is_regular_file(status))
            return refuse(InstallStatus::refused,
                          format_text("Refused \"%s\": %s.", path_for_line(source).c_str(), not_installable(status)));
        const std::string file_name = path_last_name(source);
        staged.name = is_folder ? mod_name_for_folder(file_name) : mod_name_for_archive(file_name);
        if (!is_plain_folder_name(staged.name))
            return refuse(InstallStatus::refused, format_text("Refused \"%s\": \"%s\" cannot be a mod's name.",
                                                              path_for_line(source).c_str(), staged.name.c_str()));
        // An early check on a taken name that avoids a useless extraction. place_staged_mod checks
        // again, because the set may change in the meantime.
        if (!target.replace && entry_present(mod_path(target, staged.name)))
            return refuse(InstallStatus::refused,
                          format_text("Refused \"%s\": %s already holds a mod named %s.", path_for_line(source).c_str(),
                                      set_label(target).c_str(), staged.name.c_str()));
        std::string error;
        // From here on the staging folder and its lock are held. Every later exit either closes it
        // or hands it to the caller inside `staged`.
        if (!open_install_folder(staged.folder, error))
            return refuse(InstallStatus::cannot_write, format_text("Could not install \"%s\": no install folder: %s",
                                                                   path_for_line(source).c_str(), error.c_str()));
        const std::string content = staged.folder.path + "/" + staged.name;
        make_directory(content);
        const std::string label = path_for_line(source);
        ExtractReport report = is_folder
                                   ? copy_folder(source, label, content, limits, progress, cancelled, selected)
                                   : extract_archive(source, label, content, limits, progress, cancelled, selected);
        // The extractor's lines, counts and status are kept whatever the status is, so a refused
        // or damaged archive still reports what it found.
        staged.lines.insert(staged.lines.end(), report.lines.begin(), report.lines.end());
        staged.status = report.status;
        staged.files = report.files;
        staged.bytes = report.bytes;
        if (staged.status != InstallStatus::installed) {
            close_install_folder(staged.folder);
            return staged;
        }
        // A source that extracted successfully but yielded no files, such as an empty folder or
        // one whose entries were all skipped links, is refused here.
        if (staged.files == 0) {
            close_install_folder(staged.folder);
            return refuse(InstallStatus::refused,
                          format_text("Refused \"%s\": it holds no files.", path_for_line(source).c_str()));
        }
        // A single top-level folder is a wrapper, unless the folder the mod
        // goes to has an entry of that name, or, for the mods folder, it is
        // one that reaches an extra folder ("@NAME"): then it is the mod's
        // own folder.
        staged.content = content;
        // Example: "Foo.zip" holding only "Foo/textures/...", installed where the mods folder has
        // no "Foo" entry, makes the content ".../Foo/Foo". The mod then gets "textures" at its
        // top. Installer-script selections keep their given paths, so no wrapper is dropped for
        // them.
        const auto top = top_entries(content);
        std::string ignored;
        if (selected == nullptr && top.size() == 1 && top[0].kind == SetEntryKind::folder &&
            !game_has_top_entry(install_target_folder(target), top[0].name) &&
            (!target.into.empty() || !own_top_folders(content, target, ignored).empty()))
            staged.content = content + "/" + top[0].name;
    } catch (const std::exception& failure) {
        // Any exception during staging releases the staging folder and is reported as
        // cannot_write, so the function does not raise.
        close_install_folder(staged.folder);
        return refuse(InstallStatus::cannot_write,
                      format_text("Could not install \"%s\": %s", path_for_line(source).c_str(), failure.what()));
    }
    return staged;
}

void discard_staged_mod(StagedMod& staged)
{
    close_install_folder(staged.folder);
}

namespace {

// After the new version took the place of `old`: once the old one left its
// hidden folder, the marker and its order line go and its remembered
// installer choices become the new one's (else the next start finishes the
// update).
void finish_update(const InstallTarget& target, const std::string& old, const std::string& name,
                   const std::string& marker, const std::string& old_mod, std::vector<InstallLine>& lines)
{
    // Still aside (the trash refused it): the next start finishes the
    // update by the marker; the old line names nothing meanwhile.
    if (entry_present_quietly(old_mod))
        return;
    // The marker goes first; the load order and the choices follow. The choices move under the new
    // name only after the old mod has really left, so the next start never finds a marker whose
    // update is already half done.
    remove_path_quietly(marker, false);
    drop_order_line(target, old, lines);
    const std::string set = set_folder_name(target.scope, target.pack);
    const std::string old_choices = choices_file_path(target.game, set, old);
    try {
        // An empty path from choices_file_path, or no file at that path, means there are no
        // remembered choices to move. A failed rename costs only a warning.
        if (!old_choices.empty() && entry_present(old_choices))
            rename_path(old_choices, choices_file_path(target.game, set, name));
    } catch (const std::exception& failure) {
        lines.push_back({"WARNING", format_text("The installer choices of %s stay in \"%s\": %s", old.c_str(),
                                                path_for_line(old_choices).c_str(), failure_reason(failure).c_str())});
    }
}

// The mod of target's set that `name` updates (mod_updated_by), when the
// target asks for updates; without, a warning when there is one.
std::string mod_to_update(const InstallTarget& target, const std::string& name, std::vector<InstallLine>& lines)
{
    // Searches the target's current set for another version of `name`.
    const ModSet set = read_mod_set(target.game, set_folder_name(target.scope, target.pack));
    const std::string old = mod_updated_by(set, name);
    // With the update flag off, a found version is not replaced. Instead a warning is added and
    // the new mod is installed beside it under its own name.
    if (old.empty() || target.update)
        return old;
    lines.push_back({"WARNING", format_text("%s stays installed beside %s: an update (--replace on the command "
                                            "line) would have taken its place.",
                                            old.c_str(), name.c_str())});
    return std::string();
}

}  // namespace

InstallStatus place_staged_mod(StagedMod& staged, const InstallTarget& target)
{
    // A failed or cancelled stage is released here and its status passed through, so the caller
    // can always call this function after stage_mod.
    if (staged.status != InstallStatus::installed) {
        discard_staged_mod(staged);
        return staged.status;
    }
    const std::string destination = mod_path(target, staged.name);
    // Every failure path releases the staging folder, so none of them needs its own cleanup for
    // it.
    const auto fail = [&staged](InstallStatus status, const std::string& text) {
        staged.lines.push_back({"ERROR", text});
        staged.status = status;
        discard_staged_mod(staged);
        return status;
    };
    // Placed before anything is removed (storage/install_folders.h): the set
    // holds the old mod or the new one whole at every moment, and a start
    // after a kill finishes or undoes what is left by the names (for an
    // update, by its marker too).
    const std::string set_folder = mod_set_folder(target.game, set_folder_name(target.scope, target.pack));
    // The hidden placing, replaced and marker names derive from this install's staging folder, so
    // concurrent installs into one set use separate names.
    const std::string placing = set_folder + placing_folder(staged.folder);
    const std::string replaced = set_folder + replaced_folder(staged.folder);
    const std::string marker = set_folder + update_marker(staged.folder);
    const std::string new_mod = placing + path_separator + staged.name;
    bool taken = false;
    std::string updated;     // the other version this one updates
    std::string old_in_set;  // the mod that goes: of this name, or the updated one
    std::string old_mod;     // where it is renamed aside
    try {
        // Checked again because another install may have taken the name since staging.
        taken = entry_present(destination);
        if (taken && !target.replace)
            return fail(InstallStatus::refused, format_text("Refused \"%s\": %s already holds a mod named %s.",
                                                            path_for_line(staged.source).c_str(),
                                                            set_label(target).c_str(), staged.name.c_str()));
        // A mod of the same name takes precedence: an update to another version is looked for only
        // when the name is still free.
        if (!taken)
            updated = mod_to_update(target, staged.name, staged.lines);
        const std::string old_name = updated.empty() ? staged.name : updated;
        old_in_set = mod_path(target, old_name);
        old_mod = replaced + path_separator + old_name;
        // Both lines first (no hidden folder is in the set yet to be taken
        // for a mod): the order holds whichever version a kill leaves.
        if (!updated.empty())
            put_update_beside_old(target, updated, staged.name, staged.lines);
        // The new mod is assembled whole inside the placing folder first, so the set's visible
        // folder never holds a partial mod.
        make_directory(placing);
        if (target.into.empty()) {
            place_whole(staged.content, new_mod);
        } else {
            // With `into`, the mod's folder is created first and the staged content goes under its
            // "@NAME" top folder.
            make_directory(new_mod);
            place_whole(staged.content, new_mod + path_separator + extra_folder_top_name(target.into));
        }
        if (!updated.empty()) {
            std::string error;
            // The marker is written once the new mod is complete and before the old one moves
            // aside, so a restart after a kill knows both names of the update.
            if (!write_file_atomically(marker, update_marker_text(updated, staged.name), error))
                throw std::runtime_error(error);
        }
        if (taken || !updated.empty()) {
            make_directory(replaced);
            // The old mod leaves the visible set only after the new one is fully built.
            rename_path(old_in_set, old_mod);
        }
        try {
            rename_path(new_mod, destination);
        } catch (const std::exception&) {
            if (taken || !updated.empty())
                rename_path(old_mod, old_in_set);
            throw;
        }
    } catch (const std::exception& failure) {
        remove_path_quietly(placing, true);
        // If the old mod is still in the replaced folder, whether because it was moved aside and
        // could not be restored, the replaced folder and the marker stay for the next start to
        // handle.
        const bool old_aside = !old_mod.empty() && entry_present_quietly(old_mod);
        if (!old_aside)
            remove_path_quietly(replaced, false);
        if (!updated.empty() && !old_aside) {
            remove_path_quietly(marker, false);
            // Removes the order line that put_update_beside_old added for the new name, because
            // the new version never arrived.
            drop_order_line(target, staged.name, staged.lines);
        }
        return fail(InstallStatus::cannot_write,
                    format_text("Could not install \"%s\": %s", path_for_line(staged.source).c_str(), failure.what()));
    }
    // Past this point the new mod is in place. Later failures only add warnings, and the status
    // stays installed.
    remove_path_quietly(placing, false);
    std::string went;  // where an updated mod went
    if (taken || !updated.empty()) {
        try {
            // Only an update reports where the trash put the old mod, and that location appears in
            // the INFO line.
            if (updated.empty())
                trash_path(old_mod, true);
            else
                went = trash_path_saying(old_mod, true);
            remove_path(replaced, false);
        } catch (const std::exception& failure) {
            staged.lines.push_back(
                {"WARNING", format_text("The mod %s it replaced stays in \"%s\" (%s); the "
                                        "next start moves it to the trash.",
                                        updated.empty() ? staged.name.c_str() : updated.c_str(),
                                        path_for_line(replaced).c_str(), failure_reason(failure).c_str())});
        }
    }
    // Runs even when trashing failed. finish_update itself returns early while the old mod is
    // still aside.
    if (!updated.empty())
        finish_update(target, updated, staged.name, marker, old_mod, staged.lines);
    discard_staged_mod(staged);
    // Example: 1 file of 532 bytes reads "1 file, 532 bytes"; 20 files of 3 400 000 bytes read "20
    // files, 3.4 MB".
    const std::string counted = format_text("%llu file%s, %s", static_cast<unsigned long long>(staged.files),
                                            staged.files == 1 ? "" : "s", size_text(staged.bytes).c_str());
    if (updated.empty())
        staged.lines.push_back({"INFO", format_text("Installed %s into %s (%s)", staged.name.c_str(),
                                                    set_label(target).c_str(), counted.c_str())});
    else
        staged.lines.push_back({"INFO", format_text("Updated %s to %s in %s (%s): the old one went to %s.",
                                                    updated.c_str(), staged.name.c_str(), set_label(target).c_str(),
                                                    counted.c_str(), went.empty() ? "nowhere yet" : went.c_str())});
    // Called with the mod's final path, so the comparison reads the placed files, not the staging
    // copy.
    add_matches_nothing_line(destination, target, staged.name, staged.lines);
    // The flag passed is true when an old mod of this name or an updated version made way for this
    // one.
    put_installed_mod_last(target, staged.name, taken || !updated.empty(), staged.lines);
    return InstallStatus::installed;
}

InstallStatus install_mod(const std::string& source, const InstallTarget& target, const InstallLimits& limits,
                          std::vector<InstallLine>& lines, const InstallProgress& progress,
                          const std::atomic<bool>* cancelled)
{
    // Uses no installer-script selection, so a wrapper folder may be dropped. staged.lines holds
    // both phases' lines, which are appended to `lines` only after placing.
    StagedMod staged = stage_mod(source, target, limits, progress, cancelled);
    const InstallStatus status = place_staged_mod(staged, target);
    lines.insert(lines.end(), staged.lines.begin(), staged.lines.end());
    return status;
}
