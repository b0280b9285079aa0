#include "games/packs.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/current_pack.h"
#include "platform/platform.h"
#include "storage/choices_files.h"
#include "storage/data_directory.h"
#include "storage/paths.h"
#include "storage/filesystem.h"

namespace {

// The typed name; the field is always terminated, but never read past it.
std::string typed_pack_name()
{
    return std::string(new_pack_name, strnlen(new_pack_name, sizeof new_pack_name));
}

// Creates `folder` in the game folder `game_folder` unless something is there
// already. Logs and returns false when it exists or cannot be made, and when
// the game folder is gone: a pack never brings back a game folder without its
// game file.
bool create_pack_folder(const std::string& game_folder, const std::string& folder)
{
    try {
        if (path_exists(folder)) {
            log_error(format_text("Pack \"%s\" alrady exists! Please change the name of your pack.",
                                  path_for_line(folder).c_str()));
            return false;
        }
        if (!path_exists(game_folder + path_separator)) {
            log_error(format_text("Could not create the pack folder %s: the game folder %s is gone.",
                                  path_for_line(folder).c_str(), path_for_line(game_folder).c_str()));
            return false;
        }
        make_directory(folder);
        return true;
    } catch (const std::exception& error) {
        log_error(format_text("Could not create the pack folder %s: %s", path_for_line(folder).c_str(),
                              failure_reason(error).c_str()));
    }
    return false;
}

}  // namespace

void record_chosen_pack()
{
    std::string reason;
    if (!write_current_pack(selection.game_name, selection.pack_name, reason))
        log_error(format_text("Could not keep pack %s as the current pack of %s: %s", selection.pack_name.c_str(),
                              selection.game_name.c_str(), reason.c_str()));
}

bool pack_name_acceptable(const std::string& name)
{
    if (name.empty()) {
        log_error("Pack Name invalid. Did you insert a pack name?");
        return false;
    }
    // The window can outlive its game (deleted meanwhile): never make a pack
    // from an empty game name.
    if (selection.game_name.empty()) {
        log_error("No game is loaded. Load a game before creating a pack.");
        return false;
    }
    // Typed text becomes a folder name and, later, the target of a recursive
    // delete: it must not reach outside the game's folder.
    if (!is_plain_folder_name(name)) {
        log_error(format_text("Pack name \"%s\" is not a valid folder name. Leave out / \\ < > : "
                              "\" | ? *, a trailing dot or space, and names such as . .. CON NUL.",
                              name.c_str()));
        return false;
    }
    // The interface would show such a name cut short at the "##".
    if (name.find("##") != std::string::npos) {
        log_error(format_text("Pack name \"%s\" is not a valid folder name. It cannot hold \"##\".",
                              name.c_str()));
        return false;
    }
    return true;
}

bool finish_new_pack()
{
    const std::string name = typed_pack_name();
    const std::string game_folder = game_folder_path(selection.game_name);
    const std::string folder = game_folder.empty() ? game_folder : game_folder + path_separator + name;
    log_line("WARNING", path_for_line(folder));

    if (!pack_name_acceptable(name))
        return false;
    // Without a data directory the folder would be made below the root.
    if (game_folder.empty()) {
        log_error(format_text("Unable to create pack %s: %s.", name.c_str(), no_data_directory));
        return false;
    }
    if (!create_pack_folder(game_folder, folder))
        return false;

    selection.pack_name = name;
    selection.packs.push_back(name);
    log_info(format_text("Finished setup for pack %s!", name.c_str()));
    record_chosen_pack();
    // The mod windows' rows came from the previous pack's folder.
    show_mod_windows = false;
    close_new_pack_window();
    return true;
}

void close_new_pack_window()
{
    show_new_pack = false;
    std::memset(new_pack_name, 0, sizeof new_pack_name);
}

void pick_pack(const std::string& name)
{
    selection.pack_name = name;
    show_mod_windows = false;
    log_info(format_text("Pack %s loaded!", name.c_str()));
    record_chosen_pack();
}

void load_current_pack()
{
    std::string pack, reason;
    switch (read_current_pack(selection.game_name, pack, reason)) {
    case CurrentPackRead::none:
        return;
    case CurrentPackRead::refused:
        log_error(format_text("No pack loaded for %s: %s.", selection.game_name.c_str(), reason.c_str()));
        return;
    case CurrentPackRead::read:
        break;
    }
    const std::vector<std::string>& packs = selection.packs;
    if (pack == global_folder_name || std::find(packs.begin(), packs.end(), pack) == packs.end()) {
        log_error(format_text("No pack loaded for %s: its current pack %s no longer exists.",
                              selection.game_name.c_str(), pack.c_str()));
        return;
    }
    selection.pack_name = pack;
    log_info(format_text("Pack %s loaded!", pack.c_str()));
}

void delete_chosen_pack()
{
    // With either name empty the path would name the game's folder or
    // the mods folder itself.
    if (selection.game_name.empty() || selection.pack_name.empty()) {
        log_error("No pack is chosen: nothing to delete.");
        return;
    }
    const std::string folder = mod_set_folder_slashed(selection.game_name, selection.pack_name);
    if (folder.empty()) {
        log_error(format_text("Could not delete the pack %s: %s.", selection.pack_name.c_str(),
                              no_data_directory));
        return;
    }
    show_mod_windows = false;
    try {
        std::string note;
        const std::string where = trash_data_folder(folder, note);
        if (!note.empty())
            log_info(format_text("Deleted the pack %s: %s", selection.pack_name.c_str(), note.c_str()));
        else if (!where.empty())
            log_info(format_text("Deleted the pack %s: it went to %s.", selection.pack_name.c_str(), where.c_str()));
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the pack folder %s: %s", path_for_line(folder).c_str(),
                              failure_reason(error).c_str()));
        return;
    }
    // The pack's load order goes with it (a restored pack finds it in the
    // trash too); a failure here leaves only an unused file behind.
    const std::string order_file = order_file_path(selection.game_name, selection.pack_name);
    try {
        trash_path(order_file, false);
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the pack's order file %s: %s", path_for_line(order_file).c_str(),
                              failure_reason(error).c_str()));
    }
    trash_choices_file(choices_folder(selection.game_name, selection.pack_name));
    // The pack's own copies of the game's folders kept per pack (its saves
    // and settings) go with it, to the trash, where they can be restored.
    const std::string copies = per_pack_folder(selection.game_name, selection.pack_name);
    try {
        std::string note;
        if (!copies.empty() && entry_present(copies))
            trash_data_folder(copies, note);
        if (!note.empty())
            log_info(format_text("Deleted the pack %s: %s", selection.pack_name.c_str(), note.c_str()));
    } catch (const std::exception& error) {
        log_error(format_text("Could not delete the pack's own copies of its folders %s: %s",
                              path_for_line(copies).c_str(), failure_reason(error).c_str()));
    }
    std::vector<std::string>& packs = selection.packs;
    const auto found = std::find(packs.begin(), packs.end(), selection.pack_name);
    if (found != packs.end())
        packs.erase(found);
    selection.pack_name.clear();
}
