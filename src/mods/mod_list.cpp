/*
 * Turns a pack's mod set into text users can share and hands it to a sink the caller supplies.
 * copy_mod_list reads the chosen pack's set fresh from disk, logs each problem found in it, builds
 * the text with mod_list_text and passes it to `put`, then logs success or refusal. Only entries
 * marked present are numbered and counted, so the count in the success line matches the numbered
 * lines.
 */
#include "mods/mod_list.h"

#include "common/format_text.h"
#include "games/selection.h"
#include "log/log.h"
#include "modset/mod_version.h"

std::string mod_list_text(const std::string& game, const std::string& pack, const ModSet& set)
{
    std::string text = format_text("Mods of pack %s for %s, in load order (the last wins):\n", pack.c_str(),
                                   game.c_str());
    // Only present entries advance the number, so absent names leave no gap: present, absent,
    // present gives "1." and "2.".
    size_t number = 0;
    for (const SetEntry& entry : set.entries) {
        if (!entry.present)
            continue;
        ++number;
        text += format_text("%s. %s %s", std::to_string(number).c_str(), entry.enabled ? "[on] " : "[off]",
                            entry.name.c_str());
        const ModVersion version = split_mod_version(entry.name);
        if (!version.version.empty())
            text += format_text("  (version %s)", version.version.c_str());
        text += '\n';
    }
    if (number == 0)
        text += "(no mods)\n";
    return text;
}

bool copy_mod_list(const std::function<bool(const std::string& text)>& put)
{
    if (selection.game_name.empty() || selection.pack_name.empty()) {
        log_error("No pack is chosen: there is no mod list to copy.");
        return false;
    }
    const ModSet set = read_mod_set(selection.game_name, selection.pack_name);
    for (const std::string& problem : set.problems)
        log_error(problem);
    // Counted the same way as the numbering in mod_list_text, for the log line only.
    size_t count = 0;
    for (const SetEntry& entry : set.entries)
        count += entry.present ? 1 : 0;
    if (!put(mod_list_text(selection.game_name, selection.pack_name, set))) {
        log_error(format_text("Could not copy the mod list of pack %s: the clipboard refused it.",
                              selection.pack_name.c_str()));
        return false;
    }
    log_info(format_text("Copied the mod list of pack %s (%s mods) to the clipboard.", selection.pack_name.c_str(),
                         std::to_string(count).c_str()));
    return true;
}
