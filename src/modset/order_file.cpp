// The order file's text and its merge with the entries on disk.
#include <algorithm>
#include <unordered_set>

#include "modset/mod_set.h"

namespace {

// Notes `problem` once.
void note(std::vector<std::string>& problems, const std::string& problem)
{
    // A linear search keeps each distinct message once, in the order it was first met, however
    // many lines raise it.
    if (std::find(problems.begin(), problems.end(), problem) == problems.end())
        problems.push_back(problem);
}

bool byte_order(const SetEntry& a, const SetEntry& b)
{
    return a.name < b.name;
}

}  // namespace

bool order_name_is_writable(const std::string& name)
{
    // Rejects names one order-file line could not hold, or that would reach outside a single entry
    // of the set folder: a line end would split the line, and a slash or backslash would name a
    // path inside a folder.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '\n' || c == '\r' || c == '\0' || c == '/' || c == '\\')
            return false;
    return true;
}

std::vector<SetEntry> parse_order_text(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<SetEntry> lines;
    std::unordered_set<std::string> seen;
    size_t start = 0;
    // On a text shorter than three bytes, compare only sees what is there, so it cannot match the
    // three-byte mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        note(problems, "it starts with a byte-order mark, which was skipped");
        start = 3;
    }
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // On the last line, end + 1 can pass text.size(), which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            note(problems, "it has Windows line ends (CR LF); they were read as plain line ends");
            line.pop_back();
        }
        // Blank lines are harmless: a hand edit may leave some.
        if (line.empty())
            continue;
        if (line.find('\0') != std::string::npos) {
            note(problems, "a line holding NUL bytes was ignored");
            continue;
        }
        if (line[0] != '+' && line[0] != '-') {
            note(problems, "a line that starts with neither \"+\" nor \"-\" was ignored");
            continue;
        }
        SetEntry entry;
        // The first byte is the switch: "+Sky" gives the enabled name "Sky", and "-Sky" gives it
        // disabled.
        entry.name = line.substr(1);
        entry.enabled = line[0] == '+';
        entry.present = false;
        if (!order_name_is_writable(entry.name)) {
            note(problems, "a line naming no plain entry (empty, \".\", \"..\", or holding \"/\", \"\\\" or a "
                           "control character) was ignored");
            continue;
        }
        // Duplicates are found by exact bytes, so two names that differ only in letter case are
        // both kept.
        if (!seen.insert(entry.name).second) {
            note(problems, "a name given twice counts where it first stands; the later line was ignored");
            continue;
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

std::string order_text(const std::vector<SetEntry>& entries)
{
    std::string text;
    for (const SetEntry& entry : entries) {
        // Skipping names that cannot be written means every written line parses back through
        // parse_order_text.
        if (!order_name_is_writable(entry.name))
            continue;
        text += entry.enabled ? '+' : '-';
        text += entry.name;
        text += '\n';
    }
    return text;
}

std::vector<SetEntry> merge_order(const std::vector<SetEntry>& lines, std::vector<SetEntry> on_disk)
{
    // read_mod_set_at passes entries already in byte order, so the check usually spares the sort;
    // the lower_bound below needs that order.
    if (!std::is_sorted(on_disk.begin(), on_disk.end(), byte_order))
        std::sort(on_disk.begin(), on_disk.end(), byte_order);
    for (SetEntry& entry : on_disk) {
        entry.present = true;
        entry.enabled = true;
    }
    // Nothing named: the order of a set without an order file, every name in
    // byte order (names that cannot be written included, as always).
    if (lines.empty())
        return on_disk;

    std::vector<SetEntry> merged;
    merged.reserve(lines.size() + on_disk.size());
    std::vector<bool> named(on_disk.size(), false);
    for (const SetEntry& line : lines) {
        SetEntry entry = line;
        entry.present = false;
        const auto found = std::lower_bound(on_disk.begin(), on_disk.end(), line, byte_order);
        // A line whose name is not on disk, or is already claimed, is kept with present false, so
        // it holds its place and switch for when the entry returns.
        if (found != on_disk.end() && found->name == line.name && order_name_is_writable(line.name)) {
            const size_t index = static_cast<size_t>(found - on_disk.begin());
            if (!named[index]) {
                named[index] = true;
                entry.kind = found->kind;
                entry.present = true;
            }
        }
        merged.push_back(std::move(entry));
    }
    std::vector<SetEntry> unwritable;
    // Disk entries that no line names follow all lines, in byte order, with the names that cannot
    // be written last. For lines "+B" and "-Z" over disk A and B, the result is B (present), Z
    // (absent), A.
    for (size_t i = 0; i < on_disk.size(); ++i) {
        if (named[i])
            continue;
        if (order_name_is_writable(on_disk[i].name))
            merged.push_back(on_disk[i]);
        else
            unwritable.push_back(on_disk[i]);
    }
    merged.insert(merged.end(), unwritable.begin(), unwritable.end());
    return merged;
}

bool move_set_entry(ModSet& set, size_t from, size_t to)
{
    std::vector<SetEntry>& entries = set.entries;
    if (from >= entries.size() || to > entries.size())
        return false;
    // to is a gap between entries, so to == from or to == from + 1 leaves the entry where it is.
    // For five entries, moving from 1 to 4 erases entry 1, inserts at 3, and puts it just before
    // the old entry 4.
    if (to == from || to == from + 1)
        return true;
    SetEntry moved = std::move(entries[from]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(from));
    const size_t target = to > from ? to - 1 : to;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
    return true;
}
