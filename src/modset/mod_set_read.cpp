// Reading a set from its folder and its order file, and writing the file.
#include <fstream>
#include <system_error>

#include "modset/mod_set.h"
#include "storage/filesystem.h"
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
            problems.push_back("The order file \"" + path + "\" is not a regular file; the set keeps its "
                               "default order (byte order, all on).");
            return OrderRead::refused;
        }
        std::ifstream in(native_path(path), std::ios::binary);
        if (!in) {
            problems.push_back("The order file \"" + path + "\" could not be opened; the set keeps its default "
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
            problems.push_back("The order file \"" + path + "\" could not be read; the set keeps its default "
                               "order (byte order, all on).");
            return OrderRead::refused;
        }
        if (text.size() > max_order_file_bytes) {
            problems.push_back("The order file \"" + path + "\" is larger than " +
                               std::to_string(max_order_file_bytes / (1024 * 1024)) +
                               " MB and was ignored; the set keeps its default order (byte order, all on).");
            text.clear();
            return OrderRead::refused;
        }
        return OrderRead::read;
    } catch (const std::exception& error) {
        problems.push_back("The order file \"" + path + "\" could not be read (" + failure_reason(error) +
                           "); the set keeps its default order (byte order, all on).");
        return OrderRead::refused;
    }
}

}  // namespace

ModSet read_mod_set_at(const std::string& folder, const std::string& order_file)
{
    ModSet set;
    set.folder = folder;
    set.order_file = order_file;

    std::vector<SetEntry> on_disk;
    try {
        list_folder(folder, [&on_disk](const char* name, size_t length, bool is_folder) {
            SetEntry entry;
            entry.name.assign(name, length);
            entry.kind = is_folder ? SetEntryKind::folder : SetEntryKind::file;
            on_disk.push_back(std::move(entry));
        });
    } catch (const std::exception& error) {
        on_disk.clear();
        set.problems.push_back("The mod folder \"" + folder + "\" could not be listed: " + failure_reason(error));
    }

    std::string text;
    std::vector<SetEntry> lines;
    if (read_order_file(order_file, text, set.problems) == OrderRead::read) {
        std::vector<std::string> problems;
        lines = parse_order_text(text, problems);
        for (const std::string& problem : problems)
            set.problems.push_back("The order file \"" + order_file + "\": " + problem + ".");
    }
    set.entries = merge_order(lines, std::move(on_disk));
    return set;
}

ModSet read_mod_set(const std::string& game, const std::string& set_folder_name)
{
    return read_mod_set_at(mod_set_folder_slashed(game, set_folder_name), order_file_path(game, set_folder_name));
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
        problem = "The folder \"" + folder + "\" could not be listed: " + failure_reason(error);
    }
    return folders;
}
