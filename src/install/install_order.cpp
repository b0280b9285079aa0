#include "install/install_order.h"

#include <algorithm>
#include <exception>

#include "common/format_text.h"
#include "modset/mod_set.h"

void put_installed_mod_last(const InstallTarget& target, const std::string& name, bool replaced,
                            std::vector<InstallLine>& lines)
{
    if (replaced || !order_name_is_writable(name))
        return;
    try {
        ModSet set = read_mod_set(target.game, target.set);
        // Rewriting a file that was not read whole would lose the user's order.
        if (!set.problems.empty()) {
            lines.push_back({"WARNING", format_text("%s was not put last in the load order: %s", name.c_str(),
                                                    set.problems.front().c_str())});
            return;
        }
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
        set.entries.insert(writable_end, entry);
        std::string error;
        if (!write_order_file(set, error))
            lines.push_back({"WARNING", format_text("%s was not put last in the load order: the file %s could "
                                                    "not be written: %s",
                                                    name.c_str(), set.order_file.c_str(), error.c_str())});
    } catch (const std::exception& failure) {
        lines.push_back({"WARNING", format_text("%s was not put last in the load order: %s", name.c_str(),
                                                failure.what())});
    }
}
