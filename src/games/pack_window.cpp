#include "games/pack_window.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>

#include "common/format_text.h"
#include "common/program_state.h"
#include "games/packs.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/current_pack.h"
#include "platform/platform.h"
#include "storage/copy_tree.h"
#include "storage/filesystem.h"
#include "storage/paths.h"

PackWindow pack_window;
const WindowSize pack_window_size = {400.0f, 150.0f};

namespace {

ProgramRecord pack_window_record{"pack_window", pack_window};

// Copies `text` into the field; false when it does not fit.
bool fill_name(const std::string& text)
{
    if (text.size() >= sizeof pack_window.name)
        return false;
    std::memcpy(pack_window.name, text.c_str(), text.size() + 1);
    return true;
}

bool pack_listed(const std::string& name)
{
    return std::find(selection.packs.begin(), selection.packs.end(), name) != selection.packs.end();
}

// The first of "PACK copy", "PACK copy 2", ... that no pack of the list and
// no folder takes; empty when none fits the field.
std::string free_copy_name(const std::string& game, const std::string& pack)
{
    for (int number = 1; number < 100; ++number) {
        const std::string name = number == 1 ? pack + " copy" : format_text("%s copy %i", pack.c_str(), number);
        if (name.size() >= sizeof pack_window.name)
            return std::string();
        try {
            if (!pack_listed(name) && !entry_present(mod_set_folder_slashed(game, name)))
                return name;
        } catch (const std::exception&) {
            return std::string();
        }
    }
    return std::string();
}

// The path beside `path` under a hidden name of its own, for a copy that is
// not whole yet.
std::string hidden_temporary(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    static std::mt19937_64 numbers{std::random_device{}()};
    const std::string suffix = format_text(".copy-%08x", static_cast<unsigned>(numbers()));
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + suffix;
}

// The checks both actions share, each failure logged: the name's rules, a
// data directory, the pack's folder there and the new one free. The folder in
// the lines is written as New Pack writes it.
bool names_usable(const std::string& game, const std::string& pack, const std::string& name,
                  const char* action)
{
    if (!pack_name_acceptable(name))
        return false;
    if (game.empty() || pack.empty()) {
        log_error(format_text("No pack is chosen: nothing to %s.", action));
        return false;
    }
    const std::string game_folder = game_folder_path(game);
    if (game_folder.empty()) {
        log_error(format_text("Unable to %s pack %s: %s.", action, pack.c_str(), no_data_directory));
        return false;
    }
    const std::string folder = game_folder + path_separator + name;
    try {
        if (!path_exists(mod_set_folder_slashed(game, pack) + "/")) {
            log_error(format_text("Unable to %s pack %s: its folder %s is gone.", action, pack.c_str(),
                                  path_for_line(mod_set_folder_slashed(game, pack)).c_str()));
            return false;
        }
        // A different letter case of the same name is a rename of its own on
        // a system that folds case; the same name is not.
        if (name == pack || entry_present(folder)) {
            log_error(format_text("Pack \"%s\" alrady exists! Please change the name of your pack.",
                                  path_for_line(folder).c_str()));
            return false;
        }
    } catch (const std::exception& error) {
        log_error(format_text("Unable to %s pack %s: %s", action, pack.c_str(), failure_reason(error).c_str()));
        return false;
    }
    return true;
}

// Removes what a failed Duplicate made; returns the paths that stay behind.
std::vector<std::string> remove_made(const std::vector<std::string>& made)
{
    std::vector<std::string> left;
    for (const std::string& path : made) {
        try {
            remove_path(path, true);
        } catch (const std::exception&) {
            left.push_back(path);
        }
    }
    return left;
}

std::string joined(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : ", ") + path;
    return text;
}

// The second half of a failure line: whether everything is as it was.
std::string restored_note(const std::vector<std::string>& left, const char* what)
{
    if (left.empty())
        return "Nothing was changed.";
    std::vector<std::string> shown;
    for (const std::string& path : left)
        shown.push_back(path_for_line(path));
    return format_text("These %s could not be removed: %s.", what, joined(shown).c_str());
}

void take_new_name(const std::string& game, const std::string& pack, const std::string& name, bool rename)
{
    if (game != selection.game_name)
        return;
    if (rename) {
        std::replace(selection.packs.begin(), selection.packs.end(), pack, name);
        if (selection.pack_name == pack)
            selection.pack_name = name;
    } else {
        selection.packs.push_back(name);
        selection.pack_name = name;
        record_chosen_pack();
    }
    // The mod windows' rows name the old folders.
    show_mod_windows = false;
}

}  // namespace

void open_pack_window(PackWindowKind kind)
{
    if (selection.game_name.empty() || selection.pack_name.empty())
        return;
    pack_window = PackWindow();
    pack_window.open = true;
    pack_window.kind = kind;
    pack_window.game = selection.game_name;
    pack_window.pack = selection.pack_name;
    fill_name(kind == PackWindowKind::duplicate ? free_copy_name(pack_window.game, pack_window.pack)
                                                : pack_window.pack);
}

void close_pack_window()
{
    pack_window = PackWindow();
}

bool finish_pack_window()
{
    const std::string name(pack_window.name, strnlen(pack_window.name, sizeof pack_window.name));
    const bool done = pack_window.kind == PackWindowKind::duplicate
                          ? duplicate_pack(pack_window.game, pack_window.pack, name)
                          : rename_pack(pack_window.game, pack_window.pack, name);
    if (done)
        close_pack_window();
    return done;
}

bool duplicate_pack(const std::string& game, const std::string& pack, const std::string& name)
{
    if (!names_usable(game, pack, name, "duplicate"))
        return false;
    const std::vector<PackPlace> from = pack_places(game, pack);
    const std::vector<PackPlace> to = pack_places(game, name);
    // Each copy is made whole under a hidden name, then renamed into place,
    // the pack folder last: it is what makes the pack.
    std::vector<size_t> ready;                 // places copied, by index
    std::vector<std::string> temporaries(from.size());
    std::vector<std::string> made;             // to remove on failure
    CopyCounts counts;
    std::string failure;
    for (size_t i = from.size(); i-- > 0 && failure.empty();) {
        try {
            if (!from[i].duplicated || !entry_present(from[i].path))
                continue;
            temporaries[i] = hidden_temporary(to[i].path);
            made.push_back(temporaries[i]);
            copy_tree(from[i].path, temporaries[i], counts);
            ready.push_back(i);
        } catch (const std::exception& error) {
            failure = format_text("the %s could not be copied: %s", from[i].what, failure_reason(error).c_str());
        }
    }
    for (size_t k = 0; k < ready.size() && failure.empty(); ++k) {
        const size_t i = ready[k];
        try {
            rename_entry(temporaries[i], to[i].path);
            std::replace(made.begin(), made.end(), temporaries[i], to[i].path);
        } catch (const std::exception& error) {
            failure = format_text("the %s could not be put at %s: %s", from[i].what, path_for_line(to[i].path).c_str(),
                                  failure_reason(error).c_str());
        }
    }
    if (!failure.empty()) {
        const std::vector<std::string> left = remove_made(made);
        log_error(format_text("Could not duplicate pack %s as %s: %s. %s", pack.c_str(), name.c_str(),
                              failure.c_str(), restored_note(left, "copies").c_str()));
        return false;
    }
    take_new_name(game, pack, name, false);
    log_info(format_text("Pack %s duplicated as %s: %s files share the original's blocks, %s were copied.",
                         pack.c_str(), name.c_str(), std::to_string(counts.reflinked).c_str(),
                         std::to_string(counts.copied).c_str()));
    return true;
}

bool rename_pack_records(const std::string& game, const std::string& from, const std::string& to,
                         std::string& error)
{
    // The recorded current pack follows only when it is the renamed one; a
    // record that cannot be read is another pack's business and stays.
    std::string recorded, unread;
    if (read_current_pack(game, recorded, unread) != CurrentPackRead::read || recorded != from)
        return true;
    if (write_current_pack(game, to, error))
        return true;
    error = "the current pack of " + game + " could not be recorded as " + to + ": " + error;
    return false;
}

bool rename_pack(const std::string& game, const std::string& pack, const std::string& name)
{
    if (!names_usable(game, pack, name, "rename"))
        return false;
    const std::vector<PackPlace> from = pack_places(game, pack);
    const std::vector<PackPlace> to = pack_places(game, name);
    std::vector<size_t> moved;
    std::string failure;
    for (size_t i = 0; i < from.size() && failure.empty(); ++i) {
        try {
            if (!entry_present(from[i].path))
                continue;
            rename_entry(from[i].path, to[i].path);
            moved.push_back(i);
        } catch (const std::exception& error) {
            failure = format_text("the %s could not be moved to %s: %s", from[i].what,
                                  path_for_line(to[i].path).c_str(), failure_reason(error).c_str());
        }
    }
    std::string records_error;
    if (failure.empty() && !rename_pack_records(game, pack, name, records_error))
        failure = "its records could not follow: " + records_error;
    if (failure.empty()) {
        take_new_name(game, pack, name, true);
        log_info(format_text("Pack %s renamed to %s.", pack.c_str(), name.c_str()));
        return true;
    }
    // Moved back in reverse order; what cannot be is named.
    std::vector<std::string> stuck;
    for (size_t k = moved.size(); k-- > 0;) {
        const size_t i = moved[k];
        try {
            rename_entry(to[i].path, from[i].path);
        } catch (const std::exception&) {
            stuck.push_back(format_text("the %s is at %s", from[i].what, path_for_line(to[i].path).c_str()));
        }
    }
    log_error(format_text("Could not rename pack %s to %s: %s. %s", pack.c_str(), name.c_str(), failure.c_str(),
                          stuck.empty() ? "Nothing was changed."
                                        : format_text("Not everything could be put back: %s.",
                                                      joined(stuck).c_str())
                                              .c_str()));
    return false;
}
