/*
 * Reads and writes the one-line file naming a game's current pack. Reading sorts the outcome into
 * nothing recorded, a name, or a file it will not use, and reports problems through `error`
 * instead of raising. Writing first makes the file's folder, then hands the name plus a line break
 * to write_file_atomically.
 */
#include "modset/current_pack.h"

#include <exception>
#include <fstream>

#include "storage/filesystem.h"
#include "storage/paths.h"

namespace {

// A name is short; a bigger file is not ours.
constexpr size_t max_current_pack_bytes = 4096;

}  // namespace

CurrentPackRead read_current_pack(const std::string& game, std::string& pack, std::string& error)
{
    const std::string path = current_pack_path(game);
    if (path.empty())
        return CurrentPackRead::none;
    try {
        if (!entry_present(path))
            return CurrentPackRead::none;
        // A FIFO or a device would block or never end.
        if (!is_regular_file(path)) {
            error = "\"" + path + "\" is not a regular file";
            return CurrentPackRead::refused;
        }
        std::ifstream in(native_path(path), std::ios::binary);
        // One byte more than the limit is read, so a file of exactly 4096 bytes passes while one
        // of 4097 or more is caught as too large.
        std::string text(max_current_pack_bytes + 1, '\0');
        in.read(&text[0], static_cast<std::streamsize>(text.size()));
        // Reaching end of file sets failbit along with eofbit, which is normal for a short file.
        // Only badbit, or a failure without eof, is a read error.
        if (in.bad() || (!in && !in.eof())) {
            error = "\"" + path + "\" could not be read";
            return CurrentPackRead::refused;
        }
        text.resize(static_cast<size_t>(in.gcount()));
        if (text.size() > max_current_pack_bytes) {
            error = "\"" + path + "\" is too large";
            return CurrentPackRead::refused;
        }
        // One "\n" and then one "\r" are dropped, so "name\r\n" and "name\n" both give "name".
        // "name\n\n" keeps a line break and is refused below.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.find('\n') != std::string::npos) {
            error = "\"" + path + "\" holds more than one line";
            return CurrentPackRead::refused;
        }
        // An empty file, or one holding only a line break, counts as nothing recorded.
        if (text.empty())
            return CurrentPackRead::none;
        pack = text;
        return CurrentPackRead::read;
    } catch (const std::exception& failure) {
        error = "\"" + path + "\" could not be read: " + failure_reason(failure);
        return CurrentPackRead::refused;
    }
}

bool write_current_pack(const std::string& game, const std::string& pack, std::string& error)
{
    const std::string path = current_pack_path(game);
    if (path.empty()) {
        error = no_data_directory;
        return false;
    }
    try {
        // The parent folder is made first so that the write does not fail on a folder that is not
        // there yet.
        make_directories(narrow_path(native_path(path).parent_path()));
    } catch (const std::exception& failure) {
        error = failure_reason(failure);
        return false;
    }
    return write_file_atomically(path, pack + "\n", error);
}
