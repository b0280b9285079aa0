/*
 * Keeps a set's load order file in step with installs. put_installed_mod_last moves a newly
 * installed name to the end of the writable entries, put_update_beside_old inserts the new name
 * just before the old one's line, and drop_order_line removes the line of a mod that is no longer
 * present. Each reads the set with read_mod_set, edits its entries in memory and writes them back
 * with write_order_file. Nothing is written when the read reported a problem. Failures, including
 * thrown ones, become WARNING lines appended to `lines` and are never raised to the caller.
 */
#include "install/install_order.h"

#include <algorithm>
#include <exception>

#include "common/format_text.h"
#include "modset/mod_set.h"
#include "platform/platform.h"

void put_installed_mod_last(const InstallTarget& target, const std::string& name, bool replaced,
                            std::vector<InstallLine>& lines)
{
    // A replaced mod keeps its line as it was, and a name no order file can hold is never moved.
    if (replaced || !order_name_is_writable(name))
        return;
    try {
        ModSet set = read_mod_set(target.game, set_folder_name(target.scope, target.pack));
        // Rewriting a file that was not read whole would lose the user's order.
        if (!set.problems.empty()) {
            lines.push_back({"WARNING", format_text("%s was not put last in the load order: %s", name.c_str(),
                                                    set.problems.front().c_str())});
            return;
        }
        // The entry is taken out so that it can be put back once, keeping its other fields; only
        // name, enabled and present are set afresh below.
        const auto same = [&name](const SetEntry& entry) { return entry.name == name; };
        const auto found = std::find_if(set.entries.begin(), set.entries.end(), same);
        SetEntry entry;
        if (found != set.entries.end()) {
            entry = *found;
            set.entries.erase(found);
        }
        entry.name = name;
        entry.enabled = true;
        entry.present = true;
        // Names no order file can hold stay after every other entry.
        const auto writable_end = std::find_if(set.entries.begin(), set.entries.end(), [](const SetEntry& e) {
            return !order_name_is_writable(e.name);
        });
        // With entries [A, B, X] where X cannot be written, the entry goes between B and X, giving
        // [A, B, N, X]; with no such entry, writable_end is end() and it goes last.
        set.entries.insert(writable_end, entry);
        std::string error;
        if (!write_order_file(set, error))
            lines.push_back(
                {"WARNING", format_text("%s was not put last in the load order: the file %s could "
                                        "not be written: %s",
                                        name.c_str(), path_for_line(set.order_file).c_str(), error.c_str())});
    } catch (const std::exception& failure) {
        // Read and write errors that throw get the same warning, so the function never raises.
        lines.push_back({"WARNING", format_text("%s was not put last in the load order: %s", name.c_str(),
                                                failure.what())});
    }
}

namespace {

// The set's order as read, or false with a warning when rewriting it would
// lose what the user wrote.
bool read_whole_order(const InstallTarget& target, const std::string& name, ModSet& set,
                      std::vector<InstallLine>& lines)
{
    // The set is assigned whole, so whatever `set` held before is replaced.
    set = read_mod_set(target.game, set_folder_name(target.scope, target.pack));
    if (set.problems.empty())
        return true;
    // Only the first problem is reported, though the read may list several.
    lines.push_back({"WARNING", format_text("The load order of %s was left as it was: %s", name.c_str(),
                                            set.problems.front().c_str())});
    return false;
}

void write_order(const ModSet& set, const std::string& name, std::vector<InstallLine>& lines)
{
    std::string error;
    if (!write_order_file(set, error))
        lines.push_back({"WARNING", format_text("The load order of %s was left as it was: the file %s could not be "
                                                "written: %s",
                                                name.c_str(), path_for_line(set.order_file).c_str(), error.c_str())});
}

}  // namespace

void put_update_beside_old(const InstallTarget& target, const std::string& old, const std::string& name,
                           std::vector<InstallLine>& lines)
{
    // A name the file cannot hold gets no line at all.
    if (!order_name_is_writable(name))
        return;
    try {
        ModSet set;
        if (!read_whole_order(target, name, set, lines))
            return;
        // Each predicate holds a reference to `wanted`, which is bound to `name` or `old`; both
        // outlive the predicate's use within the statement.
        const auto named = [](const std::string& wanted) {
            return [&wanted](const SetEntry& entry) { return entry.name == wanted; };
        };
        // Every line already naming `name` is removed first, so after the insert the order holds
        // exactly one line for it.
        set.entries.erase(std::remove_if(set.entries.begin(), set.entries.end(), named(name)), set.entries.end());
        const auto found = std::find_if(set.entries.begin(), set.entries.end(), named(old));
        // When `old` is not in the order, nothing is written, so the removal above is not saved
        // either.
        if (found == set.entries.end())
            return;
        SetEntry entry = *found;
        entry.name = name;
        // The copy carries `old`'s enabled and present state; inserting before `found` turns [A,
        // Old, B] into [A, New, Old, B].
        set.entries.insert(found, entry);
        write_order(set, name, lines);
    } catch (const std::exception& failure) {
        lines.push_back({"WARNING", format_text("The load order of %s was left as it was: %s", name.c_str(),
                                                failure.what())});
    }
}

void drop_order_line(const InstallTarget& target, const std::string& name, std::vector<InstallLine>& lines)
{
    try {
        ModSet set;
        if (!read_whole_order(target, name, set, lines))
            return;
        // A line is dropped only when its entry is not present, so a mod the set still holds keeps
        // its line.
        const auto gone = [&name](const SetEntry& entry) { return entry.name == name && !entry.present; };
        const auto kept_end = std::remove_if(set.entries.begin(), set.entries.end(), gone);
        // No match leaves kept_end at end(), and then the file is not rewritten.
        if (kept_end == set.entries.end())
            return;
        set.entries.erase(kept_end, set.entries.end());
        write_order(set, name, lines);
    } catch (const std::exception& failure) {
        lines.push_back({"WARNING", format_text("The load order of %s was left as it was: %s", name.c_str(),
                                                failure.what())});
    }
}
