/*
 * Lower-cases paths and names so the deploy engine can compare them without regard to case.
 */
#include "loader/windows/deploy_names.h"

#include "modset/path_key.h"

std::string deploy_path_key(const std::string& path)
{
    return path_key(path, true);
}

std::string ascii_lower(const std::string& name)
{
    std::string lower = name;
    // Only A to Z change, so the bytes of UTF-8 sequences pass through untouched.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
