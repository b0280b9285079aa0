/*
 * Splits a mod name into a base and a trailing version, then uses that split to decide whether two
 * names are versions of one mod and to find the mod in a set that an incoming name updates.
 * split_mod_version scans from the end of the name. is_other_version compares versions without
 * ASCII letter case and bases through fold_letter_case. mod_updated_by walks a set's entries from
 * last to first and returns the first that qualifies.
 */
#include "modset/mod_version.h"

#include "modset/mod_set.h"
#include "modset/path_key.h"
#include "modset/windows_names.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

ModVersion split_mod_version(const std::string& name)
{
    const ModVersion none{name, std::string()};
    // Trace for "Fix-2.0b": end drops from 8 to 7 past the letter, start walks back over "2.0" to
    // 4, and name[3] is '-'. The result is base "Fix" and version "2.0b", since substr(start)
    // keeps the letter.
    size_t end = name.size();
    // The optional letter, right after a digit.
    if (end >= 2 && is_letter(name[end - 1]) && is_digit(name[end - 2]))
        --end;
    size_t start = end;
    while (start > 0 && (is_digit(name[start - 1]) || name[start - 1] == '.'))
        --start;
    // Both ends must be digits, so ".5" or "1." at the end of a name yields no version.
    if (start == end || !is_digit(name[start]) || !is_digit(name[end - 1]))
        return none;
    // No two dots in a row.
    if (name.find("..", start) < end)
        return none;
    size_t separator = start;
    // The 'v' is only skipped here; it belongs to neither part, so "Sky v2" gives "Sky" and "2".
    if (separator > 0 && (name[separator - 1] == 'v' || name[separator - 1] == 'V'))
        --separator;
    if (separator < 2)  // a separator and at least one character of base
        return none;
    const char mark = name[separator - 1];
    if (mark != '-' && mark != '_' && mark != ' ')
        return none;
    return {name.substr(0, separator - 1), name.substr(start)};
}

bool is_other_version(const std::string& installed, const std::string& incoming)
{
    if (installed == incoming)
        return false;
    const ModVersion a = split_mod_version(installed);
    const ModVersion b = split_mod_version(incoming);
    if (a.version.empty() && b.version.empty())
        return false;
    // When only one side has a version, the two versions differ here, so "Sky" and "Sky v2" fall
    // through to the base comparison and count as versions of one mod.
    if (ascii_lower(a.version) == ascii_lower(b.version))
        return false;
    return fold_letter_case(a.base) == fold_letter_case(b.base);
}

std::string mod_updated_by(const ModSet& set, const std::string& incoming)
{
    // Counting down means the first match found is the one latest in the entries' order.
    for (size_t i = set.entries.size(); i-- > 0;) {
        const SetEntry& entry = set.entries[i];
        if (entry.present && entry.kind == SetEntryKind::folder && order_name_is_writable(entry.name) &&
            is_plain_folder_name(entry.name) && is_other_version(entry.name, incoming))
            return entry.name;
    }
    return std::string();
}
