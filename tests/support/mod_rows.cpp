/*
 * Converts between a mod window's rows and plain kind-and-name rows. shown_rows reads
 * mod_list(scope) and looks up each non-separator row's entry through mod_row_entry. show_rows
 * ties chosen_sets to the current selection's game and pack, then empties the scope's set and row
 * list. For each non-separator row, it appends an entry, lists it and adds a row holding that
 * entry's index, so the rows, the listing order and the entries stay in step.
 */
#include "mod_rows.h"

#include "games/selection.h"
#include "mods/chosen_sets.h"
#include "mods/mod_lists.h"

std::vector<ShownRow> shown_rows(ModScope scope)
{
    std::vector<ShownRow> rows;
    for (const ModRow& row : mod_list(scope)) {
        if (row.separator) {
            rows.push_back({RowKind::separator, std::string()});
            continue;
        }
        const SetEntry& entry = mod_row_entry(scope, row);
        rows.push_back({entry.kind == SetEntryKind::folder ? RowKind::folder : RowKind::file, entry.name});
    }
    return rows;
}

void show_rows(ModScope scope, const std::vector<ShownRow>& rows)
{
    chosen_sets.game = selection.game_name;
    chosen_sets.pack = selection.pack_name;
    ModSet& set = chosen_set(scope);
    set = ModSet();
    std::vector<ModRow>& list = mod_list(scope);
    list.clear();
    for (const ShownRow& row : rows) {
        if (row.kind == RowKind::separator) {
            list.push_back({true, 0});
            continue;
        }
        SetEntry entry;
        entry.name = row.name;
        entry.kind = row.kind == RowKind::folder ? SetEntryKind::folder : SetEntryKind::file;
        // The row holds the index the entry is about to receive, so the third entry's row holds 2.
        // Separators take no entry.
        list.push_back({false, static_cast<uint32_t>(set.entries.size())});
        set.listed.push_back(set.entries.size());
        set.entries.push_back(entry);
    }
}
