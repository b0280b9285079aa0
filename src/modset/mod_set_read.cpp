// Reading a set from its folder and its order file, and writing the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "modset/mod_set.h"
#include "platform/platform.h"
#include "storage/filesystem.h"
#include "storage/install_names.h"
#include "storage/paths.h"

namespace {

enum class OrderRead { missing, read, refused };

// Reads the order file into `text` when it is a regular file of at most
// max_order_file_bytes; a problem line otherwise.
OrderRead read_order_file(const std::string& path, std::string& text, std::vector<std::string>& problems)
{
    if (path.empty())
        return OrderRead::missing;
    try {
        if (!path_exists(path))
            return OrderRead::missing;
        // A FIFO or a device would block or never end.
        if (!is_regular_file(path)) {
            problems.push_back("The order file \"" + path_for_line(path) +
                               "\" is not a regular file; the set keeps its "
                               "default order (byte order, all on).");
            return OrderRead::refused;
        }
        std::ifstream in(native_path(path), std::ios::binary);
        if (!in) {
            problems.push_back("The order file \"" + path_for_line(path) +
                               "\" could not be opened; the set keeps its default "
                               "order (byte order, all on).");
            return OrderRead::refused;
        }
        // Read in pieces, never past one byte more than allowed, which tells a
        // file that is too large (its size on disk could change meanwhile).
        text.clear();
        char piece[64 * 1024];
        while (in && text.size() <= max_order_file_bytes) {
            in.read(piece, sizeof piece);
            text.append(piece, static_cast<size_t>(in.gcount()));
        }
        if (in.bad()) {
            problems.push_back("The order file \"" + path_for_line(path) +
                               "\" could not be read; the set keeps its default "
                               "order (byte order, all on).");
            return OrderRead::refused;
        }
        if (text.size() > max_order_file_bytes) {
            problems.push_back("The order file \"" + path_for_line(path) + "\" is larger than " +
                               std::to_string(max_order_file_bytes / (1024 * 1024)) +
                               " MB and was ignored; the set keeps its default order (byte order, all on).");
            text.clear();
            return OrderRead::refused;
        }
        return OrderRead::read;
    } catch (const std::exception& error) {
        problems.push_back("The order file \"" + path_for_line(path) + "\" could not be read (" +
                           failure_reason(error) + "); the set keeps its default order (byte order, all on).");
        return OrderRead::refused;
    }
}

// The indices of `entries` in byte order of their names. Most comparisons
// are of one number: the eight bytes after the prefix every name shares,
// big-endian (names hold no NUL, so a shorter name's zeros sort it first).
std::vector<size_t> indices_by_name(const std::vector<SetEntry>& entries)
{
    size_t shared = entries.empty() ? 0 : entries[0].name.size();
    for (size_t i = 1; i < entries.size() && shared > 0; ++i) {
        const std::string& a = entries[0].name;
        const std::string& b = entries[i].name;
        size_t same = 0;
        while (same < shared && same < b.size() && a[same] == b[same])
            ++same;
        shared = same;
    }
    struct Key {
        uint64_t head;
        const char* rest;  // the bytes after the head
        size_t rest_size;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        uint64_t head = 0;
        for (size_t k = 0; k < 8; ++k) {
            const size_t at = shared + k;
            head = (head << 8) | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0u);
        }
        const size_t used = std::min(name.size(), shared + 8);
        keys.push_back({head, name.data() + used, name.size() - used, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int compared = std::memcmp(a.rest, b.rest, std::min(a.rest_size, b.rest_size));
        return compared != 0 ? compared < 0 : a.rest_size < b.rest_size;
    });
    std::vector<size_t> indices;
    indices.reserve(keys.size());
    for (const Key& key : keys)
        indices.push_back(key.index);
    return indices;
}

// Puts `entries` in the order `order` gives (entries[k] becomes the entry
// at order[k]), in place, one cycle of the permutation at a time.
void lay_out(std::vector<SetEntry>& entries, const std::vector<size_t>& order)
{
    std::vector<bool> placed(entries.size(), false);
    for (size_t start = 0; start < entries.size(); ++start) {
        if (placed[start])
            continue;
        SetEntry first = std::move(entries[start]);
        size_t k = start;
        while (order[k] != start) {
            entries[k] = std::move(entries[order[k]]);
            placed[k] = true;
            k = order[k];
        }
        entries[k] = std::move(first);
        placed[k] = true;
    }
}

}  // namespace

ModSet read_mod_set_at(const std::string& folder, const std::string& order_file, size_t expected)
{
    ModSet set;
    set.folder = folder;
    set.order_file = order_file;

    std::vector<SetEntry> on_disk;
    on_disk.reserve(expected);
    try {
        list_folder(folder, [&on_disk](const char* name, size_t length, bool is_folder) {
            SetEntry entry;
            entry.name.assign(name, length);
            if (is_install_leftover_name(entry.name))
                return;  // an install's passing file, never a mod
            entry.kind = is_folder ? SetEntryKind::folder : SetEntryKind::file;
            on_disk.push_back(std::move(entry));
        });
    } catch (const std::exception& error) {
        on_disk.clear();
        set.unlisted_reason = failure_reason(error);
        set.problems.push_back("The mod folder \"" + path_for_line(folder) +
                               "\" could not be listed: " + set.unlisted_reason);
    }
    // The listing's order, kept without copying a name: the entries' indices
    // sorted by name (names on disk are unique).
    std::vector<size_t> by_name = indices_by_name(on_disk);
    // Laid out in that order, which merge_order then need not sort again.
    lay_out(on_disk, by_name);

    std::string text;
    std::vector<SetEntry> lines;
    if (read_order_file(order_file, text, set.problems) == OrderRead::read) {
        std::vector<std::string> problems;
        lines = parse_order_text(text, problems);
        for (const std::string& problem : problems)
            set.problems.push_back("The order file \"" + path_for_line(order_file) + "\": " + problem + ".");
    }
    set.entries = merge_order(lines, std::move(on_disk));
    // Every name on disk is one present entry of the merge: the k-th of them
    // by name is the k-th of the listing by name.
    std::vector<size_t> merged_by_name;
    merged_by_name.reserve(by_name.size());
    for (size_t i = 0; i < set.entries.size(); ++i) {
        if (set.entries[i].present)
            merged_by_name.push_back(i);
    }
    // Without lines the merge is the entries on disk in byte order already.
    const auto name_order = [&set](size_t a, size_t b) { return set.entries[a].name < set.entries[b].name; };
    if (!lines.empty() && !std::is_sorted(merged_by_name.begin(), merged_by_name.end(), name_order))
        std::sort(merged_by_name.begin(), merged_by_name.end(), name_order);
    set.listed.assign(by_name.size(), 0);
    for (size_t k = 0; k < by_name.size() && k < merged_by_name.size(); ++k)
        set.listed[by_name[k]] = merged_by_name[k];
    return set;
}

const char* set_folder_name(ModScope scope, const std::string& pack)
{
    return scope == ModScope::global ? global_folder_name : pack.c_str();
}

bool drop_set_entry(ModSet& set, size_t entry)
{
    if (entry >= set.entries.size() || !set.entries[entry].present)
        return false;
    set.entries[entry].present = false;
    set.listed.erase(std::remove(set.listed.begin(), set.listed.end(), entry), set.listed.end());
    return true;
}

bool erase_set_entry(ModSet& set, size_t entry)
{
    if (entry >= set.entries.size())
        return false;
    set.entries.erase(set.entries.begin() + static_cast<std::ptrdiff_t>(entry));
    set.listed.erase(std::remove(set.listed.begin(), set.listed.end(), entry), set.listed.end());
    for (size_t& listed : set.listed)
        listed -= listed > entry ? 1 : 0;
    return true;
}

ModSet read_mod_set(const std::string& game, const std::string& set_folder_name, size_t expected)
{
    return read_mod_set_at(mod_set_folder_slashed(game, set_folder_name), order_file_path(game, set_folder_name),
                           expected);
}

bool write_order_file(const ModSet& set, std::string& error)
{
    if (set.order_file.empty()) {
        error = "the set has no order file";
        return false;
    }
    try {
        const size_t slash = set.order_file.find_last_of('/');
        if (slash != std::string::npos)
            make_directories(set.order_file.substr(0, slash));
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return write_file_atomically(set.order_file, order_text(set.entries), error);
}

std::vector<std::string> top_level_folders(const std::string& folder, std::string& problem)
{
    std::vector<std::string> folders;
    try {
        list_folder(folder, [&folders](const char* name, size_t length, bool is_folder) {
            if (is_folder)
                folders.emplace_back(name, length);
        });
    } catch (const std::exception& error) {
        folders.clear();
        problem = "The folder \"" + path_for_line(folder) + "\" could not be listed: " + failure_reason(error);
    }
    return folders;
}
