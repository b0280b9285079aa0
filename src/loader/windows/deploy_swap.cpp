// A per-pack folder during Play: the real folder renamed aside beside
// itself, the pack's copy in its place, and both back after the run. Every
// step is looked for on the disk before it is taken, so an undo cut short
// is finished by the next one; the journal only names the folder, the pack
// and the parent folder's time, each checked against the game file.
#include <algorithm>
#include <filesystem>
#include <tuple>

#include "loader/windows/deploy_folder.h"
#include "loader/windows/deploy_names.h"
#include "loader/windows/deploy_run.h"
#include "loader/loader_exit_codes.h"
#include "modset/game_layout.h"
#include "modset/windows_names.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace deploy_detail {

namespace {

// Any failure to read the entry's state counts as absent: the error is dropped, so a path that
// cannot be examined looks the same as one that is not there.
bool exists(const std::string& path)
{
    DeployFileState state;
    std::string error;
    return deploy_file_state(path, false, state, error) && state.exists;
}

// True only when the state reads, the entry exists and it is a folder; an unreadable entry or a
// file gives false.
bool is_folder(const std::string& path)
{
    DeployFileState state;
    std::string error;
    return deploy_file_state(path, false, state, error) && state.exists && state.folder;
}

// Goes through std::filesystem, so "D:/games/Mods" gives "D:/games"; callers pass resolved folders
// with no separator at their end, which keeps the parent one level up.
std::string parent_folder(const std::string& path)
{
    return fs::u8path(path).parent_path().u8string();
}

// Copies the folder `from` to the new folder `to` (files flushed, their
// times kept) and checks the copy holds every folder and file of `from`
// with its size and time. Links and other entries that are no plain file
// are left out, each with a line. False with `error`.
bool copy_tree_checked(const std::string& from, const std::string& to, size_t& files, const DeploySay& say,
                       std::string& error)
{
    // The whole source is listed before anything is written, so the check below compares against
    // the tree as it was when the copy began.
    std::vector<ListedEntry> entries;
    if (!walk_folder(from, entries, error) || !make_folders(to, error))
        return false;
    // Counts only files actually copied: folders and left-out entries add nothing.
    files = 0;
    for (const ListedEntry& entry : entries) {
        const std::string source = join(from, entry.path);
        if (!entry.folder && !entry.regular) {
            say("left out of the copy: \"" + source + "\" is no plain file");
            continue;
        }
        const std::string target = join(to, entry.path);
        if (entry.folder ? !make_folders(target, error) : !deploy_copy_new(source, target, true, error))
            return false;
        files += !entry.folder;
    }
    std::vector<ListedEntry> made;
    if (!walk_folder(to, made, error))
        return false;
    // Folders compare by path and kind only, with size and time set to 0, because a folder's own
    // time changes as files are written into it; files also compare by size and time.
    const auto key = [](const ListedEntry& entry) {
        return std::make_tuple(entry.path, entry.folder, entry.folder ? std::uint64_t(0) : entry.size,
                               entry.folder ? std::int64_t(0) : entry.time);
    };
    // `wanted` holds only what was copied, and `found` holds everything now in `to`, so an extra
    // entry there fails the check too. Both are sorted, so walk order does not matter. Example:
    // `from` holds a/, a/x.txt (10 bytes, time T) and a link; `to` must list exactly (a, folder)
    // and (a/x.txt, 10, T).
    std::vector<std::tuple<std::string, bool, std::uint64_t, std::int64_t>> wanted, found;
    for (const ListedEntry& entry : entries)
        if (entry.folder || entry.regular)
            wanted.push_back(key(entry));
    for (const ListedEntry& entry : made)
        found.push_back(key(entry));
    std::sort(wanted.begin(), wanted.end());
    std::sort(found.begin(), found.end());
    if (wanted != found) {
        error = "the copy \"" + to + "\" of \"" + from + "\" differs from it";
        return false;
    }
    return true;
}

// One swap record whose path names the stage ("aside", "in", "out", "back"), flushed before that
// stage's rename. read_swap_record counts only "aside" and "in".
bool write_swap_step(JournalWriter& journal, const char* which, std::string& error)
{
    JournalStep step;
    step.kind = StepKind::swap;
    step.path = which;
    return journal.write_ahead({step}, error);
}

// The folder's place name in lines.
std::string shown(const DeployPlace& place)
{
    return place.name.empty() ? std::string("the mods folder") : "the folder " + place.name;
}

}  // namespace

// The name stays beside the folder, in the same parent, so moving the real folder aside is a
// rename within one folder.
std::string swapped_aside_name(const std::string& folder)
{
    return folder + ".tallowick-real";
}

// A missing entry is success, and an entry that is no folder is removed as a file. Otherwise the
// walk's entries are removed in reverse order, so a folder listed before its contents comes out
// after them, and the folder itself goes last.
bool remove_tree(const std::string& folder, std::string& error)
{
    DeployFileState state;
    if (!deploy_file_state(folder, false, state, error))
        return false;
    if (!state.exists)
        return true;
    if (!state.folder)
        return deploy_remove_file(folder, error);
    std::vector<ListedEntry> entries;
    if (!walk_folder(folder, entries, error))
        return false;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!remove_entry(join(folder, it->path), error))
            return false;
    return remove_entry(folder, error);
}

// Looks in DATA/deploy/GAME and in each subfolder whose name starts with '@'. If that listing
// fails, only the top folder is checked. A "journal" or "swap" entry that cannot be examined
// counts as absent.
bool journals_left(const std::string& game)
{
    std::vector<std::string> folders = {deploy_path(game, "")};
    std::vector<DeployListedEntry> entries;
    std::string error;
    if (deploy_list_folder(folders[0], entries, error))
        for (const DeployListedEntry& entry : entries)
            if (!entry.name.empty() && entry.name[0] == '@' && entry.state.folder)
                folders.push_back(deploy_path(game, entry.name));
    for (const std::string& folder : folders)
        for (const char* name : {"/journal", "/swap"})
            if (exists(folder + name))
                return true;
    return false;
}

// A copy already at place.copy is kept untouched, so only the first Play makes it; an entry there
// that is no folder is refused.
std::string make_pack_copy(const DeployPlace& place, const DeploySay& say)
{
    DeployFileState state;
    std::string error;
    if (!deploy_file_state(place.copy, false, state, error))
        return error;
    if (state.exists)
        return state.folder ? "" : "the pack's copy \"" + place.copy + "\" of " + shown(place) + " is no plain folder";
    // Below the data directory name by name, none of them a link followed.
    const std::string data = without_trailing_separators(data_directory());
    const std::string parent = parent_folder(place.copy);
    if (parent.size() <= data.size() || !make_plain_folders(data, parent.substr(data.size() + 1), error))
        return error.empty() ? "the pack's copy \"" + place.copy + "\" is not below the data directory" : error;
    // The copy is built under the part name, after any part left by a kill is cleared. It is
    // renamed into place only once checked, and any failure removes the part, so place.copy stays
    // absent and the next Play starts over.
    const std::string part = part_name(place.copy);
    size_t files = 0;
    if (!remove_tree(part, error) || !copy_tree_checked(place.folder, part, files, say, error) ||
        !deploy_rename_new(part, place.copy, error)) {
        std::string ignored;
        remove_tree(part, ignored);
        return "cannot make the pack's own copy of \"" + place.folder + "\": " + error;
    }
    say("the pack's own copy of \"" + place.folder + "\" is made (" + std::to_string(files) + " file(s)): \"" +
        place.copy + "\"; the real folder stays as it is");
    return "";
}

int swap_in(const std::string& pack, const DeployPlace& place, JournalWriter& journal, const DeploySay& say)
{
    const std::string aside = swapped_aside_name(place.folder);
    // Either name present means an earlier swap was not undone; nothing has been written yet when
    // this refuses.
    if (exists(aside) || exists(part_name(place.folder))) {
        say("refused: \"" + aside + "\" (or \"" + part_name(place.folder) + "\") is in the way of " + shown(place) +
            "'s swap for the pack; move it away and start again");
        return loader_exit_refused;
    }
    std::string error;
    // The begin record names the place, the pack and the real folder. It also holds the parent
    // folder's time, which stays 0 when that time cannot be read; swap_out then leaves the
    // parent's time alone.
    JournalStep begin;
    begin.kind = StepKind::begin;
    begin.path = place.name;
    begin.source = pack;
    begin.game_folder = place.folder;
    DeployFileState parent;
    if (deploy_file_state(parent_folder(place.folder), false, parent, error))
        begin.time = parent.time;
    // Flushed before any rename, so a kill after any later step leaves a journal that swap_out can
    // act on.
    if (!journal.write_ahead({begin}, error)) {
        say("refused: the journal cannot be written: " + error);
        return loader_exit_refused;
    }
    // Only checked, not counted: the begin record is no step of its own.
    if (journal.stop_reached())
        return deploy_stopped;
    // Record first, then rename. A kill between the two leaves a journal but no aside folder, and
    // swap_out then finds the real folder in place and only removes the journal.
    if (!write_swap_step(journal, "aside", error) || !deploy_rename_new(place.folder, aside, error)) {
        say("cannot move \"" + place.folder + "\" aside for the pack's copy: " + error);
        return loader_exit_system;
    }
    if (journal.taken())
        return deploy_stopped;
    if (!write_swap_step(journal, "in", error)) {
        say("cannot write the journal: " + error);
        return loader_exit_system;
    }
    // On one volume the copy itself is renamed in, so place.copy is empty during Play and swap_out
    // renames it back. Across volumes a checked copy is placed under the folder's part name, and
    // the pack's copy stays where it is.
    if (deploy_same_volume(parent_folder(place.copy), aside)) {
        if (!deploy_rename_new(place.copy, place.folder, error)) {
            say("cannot move the pack's copy \"" + place.copy + "\" into \"" + place.folder + "\": " + error);
            return loader_exit_system;
        }
    } else {
        const std::string part = part_name(place.folder);
        size_t files = 0;
        if (!copy_tree_checked(place.copy, part, files, say, error) || !deploy_rename_new(part, place.folder, error)) {
            say("cannot copy the pack's copy \"" + place.copy + "\" into \"" + place.folder + "\": " + error);
            return loader_exit_system;
        }
        say("the pack's copy \"" + place.copy + "\" is on another volume than \"" + place.folder + "\": copied in (" +
            std::to_string(files) + " file(s)), and copied back after the run");
    }
    if (journal.taken())
        return deploy_stopped;
    return 0;
}

bool read_swap_record(const DeployPlace& place, SwapRecord& record)
{
    std::string text, error;
    bool found = false;
    // An unreadable journal still returns true, with `problem` set; false means only that there is
    // no swap journal.
    if (!deploy_read_regular_file(place.files.swap, text, found, error)) {
        record.problem = "the journal cannot be read (" + error + ")";
        return true;
    }
    if (!found)
        return false;
    bool torn = false;
    const std::vector<JournalStep> steps = read_journal_text(text, torn);
    // With no whole record there is no pack or time to restore, and the folder is taken from the
    // place itself.
    if (steps.empty()) {
        // Its first record cut short: nothing was moved yet.
        record.folder = place.folder;
        return true;
    }
    if (steps[0].kind != StepKind::begin || deploy_path_key(steps[0].path) != deploy_path_key(place.name)) {
        record.problem = "its first record is not the start of " + shown(place) + "'s swap";
        return true;
    }
    record.pack = steps[0].source;
    record.folder = steps[0].game_folder;
    record.parent_time = steps[0].time;
    // Both sides are compared by path key, the recorded one with separators trimmed, so
    // "D:/g/Mods/" matches "D:/g/Mods".
    if (deploy_path_key(without_trailing_separators(record.folder)) != deploy_path_key(place.folder)) {
        record.problem = "it names the folder \"" + record.folder + "\", which is not " + shown(place) + " (\"" +
                         place.folder + "\") of the game file; set it back in the game file and start again, or "
                         "put the folder back by hand (its real contents are in \"" +
                         swapped_aside_name(record.folder) + "\") and remove \"" + place.files.swap + "\"";
        return true;
    }
    if (!is_plain_folder_name(record.pack)) {
        record.problem = "the pack it names (\"" + record.pack + "\") is no plain folder name; put the folder back "
                         "by hand and remove \"" + place.files.swap + "\"";
        return true;
    }
    // Only "aside" and "in" count. For example, begin, aside, in, out gives 2.
    for (size_t i = 1; i < steps.size(); ++i)
        record.steps += steps[i].kind == StepKind::swap && (steps[i].path == "aside" || steps[i].path == "in");
    return true;
}

int swap_out(const std::string& game, const DeployPlace& place, const SwapRecord& record, const DeployOptions& options,
             long& taken, const DeploySay& say)
{
    (void)game;
    // The count continues from `taken`, and Counted's destructor copies it back on every return,
    // including stops and failures.
    JournalWriter journal(options, taken);
    const struct Counted {
        JournalWriter& journal;
        long& taken;
        ~Counted() { taken = journal.count(); }
    } counted{journal, taken};
    std::string error;
    // Each failure keeps the swap journal, so the next start repeats the whole undo; every step
    // below checks the disk first.
    const auto failed = [&](const std::string& line) {
        say(line + ": " + error + "; the journal \"" + place.files.swap + "\" is kept: the next start tries again");
        return loader_exit_system;
    };
    if (!journal.open(place.files.swap, error))
        return failed("cannot open the journal");
    const std::string& folder = place.folder;
    const std::string aside = swapped_aside_name(folder);
    const std::string copy_part = part_name(place.copy);
    const std::string copy_old = place.copy + ".tallowick-old";
    const std::string gone = folder + ".tallowick-gone";
    // What a step cut short left: a copy in or out not yet whole, the
    // pack's old copy once the new one is whole, the pack's copy at the
    // real folder's place once it is back in the pack's.
    if (!remove_tree(part_name(folder), error) || !remove_tree(copy_part, error))
        return failed("cannot remove a copy cut short");
    if (exists(copy_old)) {
        if (exists(place.copy) ? !remove_tree(copy_old, error) : !deploy_rename_new(copy_old, place.copy, error))
            return failed("cannot finish the pack's copy \"" + place.copy + "\"");
    }
    if (!remove_tree(gone, error))
        return failed("cannot remove \"" + gone + "\"");
    // The real folder is still aside. Whatever is at the folder's place is the pack's copy,
    // holding what the game wrote during the run.
    if (is_folder(aside)) {
        if (exists(folder)) {
            // The pack's copy, with what the game wrote: back into the pack's place.
            if (!write_swap_step(journal, "out", error))
                return failed("cannot write the journal");
            // A rename is used only when the pack's place is empty and on the same volume.
            // Otherwise the steps run in order: copy, old copy aside, new copy in, old copy
            // removed, folder to `gone`, removed. A rerun of the cleanup above meets each
            // in-between state.
            if (!exists(place.copy) && deploy_same_volume(folder, parent_folder(place.copy))) {
                if (!deploy_rename_new(folder, place.copy, error))
                    return failed("cannot move the pack's copy back from \"" + folder + "\"");
            } else {
                size_t files = 0;
                if (!copy_tree_checked(folder, copy_part, files, say, error) ||
                    (exists(place.copy) && !deploy_rename_new(place.copy, copy_old, error)) ||
                    !deploy_rename_new(copy_part, place.copy, error) || !remove_tree(copy_old, error) ||
                    !deploy_rename_new(folder, gone, error) || !remove_tree(gone, error))
                    return failed("cannot copy the pack's copy back from \"" + folder + "\"");
                say("the pack's copy of \"" + folder + "\" copied back into \"" + place.copy + "\" (" +
                    std::to_string(files) + " file(s))");
            }
            if (journal.taken())
                return deploy_stopped;
        }
        if (!write_swap_step(journal, "back", error) || !deploy_rename_new(aside, folder, error))
            return failed("cannot move the real folder \"" + aside + "\" back to \"" + folder + "\"");
        if (journal.taken())
            return deploy_stopped;
    } else if (!is_folder(folder)) {
        error = "neither it nor \"" + aside + "\" is there";
        return failed("the real folder \"" + folder + "\" cannot return");
    }
    DeployFileState parent;
    // The parent's time is set back only when it was recorded, is readable and differs. A failure
    // to set it is reported but does not fail the undo.
    if (record.parent_time != 0 && deploy_file_state(parent_folder(folder), false, parent, error) && parent.folder &&
        parent.time != record.parent_time && !deploy_set_time(parent_folder(folder), record.parent_time, error))
        say(error);
    // The journal is closed before it is removed, because Windows removes no file that is still
    // open. It goes last, so a kill at any earlier point leaves it for the next start.
    journal.close();
    if (!remove_entry(place.files.swap, error))
        return failed("cannot remove the journal");
    return 0;
}

}  // namespace deploy_detail
