/*
 * Ties IniFile stores to disk: reading first checks for a regular file and turns a raised error
 * into null; writing renders the store to text, frees it, and writes it atomically.
 */
#include "storage/ini_files.h"

#include <cstdlib>
#include <exception>

#include "storage/filesystem.h"

IniFile* read_ini_file(const std::string& path)
{
    try {
        if (!is_regular_file(path))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return IniFile::read_file(path.c_str());
}

bool write_ini_file(const IniFile& store, const std::string& path, std::string& error)
{
    char* text = store.to_text();
    if (text == nullptr) {
        error = "out of memory";
        return false;
    }
    const std::string bytes = text;
    std::free(text);
    return write_file_atomically(path, bytes, error);
}
