/*
 * Recognises the hidden names an install leaves in a set's folder: one of three prefixes followed
 * by exactly install_id_length lower-case hexadecimal digits, each prefix tried in turn.
 */
#include "storage/install_names.h"

const char* const placing_prefix = ".installing-";
const char* const replaced_prefix = ".replaced-";
const char* const update_prefix = ".update-";

bool split_install_name(const std::string& entry, const std::string& prefix, std::string& id)
{
    // The length test rejects at once; ".installing-" has 12 characters, so only a 28-character
    // entry can match it.
    if (entry.size() != prefix.size() + install_id_length || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    id = entry.substr(prefix.size());
    return id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool is_install_leftover_name(const std::string& name)
{
    if (name.empty() || name[0] != '.')
        return false;
    std::string id;
    for (const char* prefix : {placing_prefix, replaced_prefix, update_prefix})
        if (split_install_name(name, prefix, id))
            return true;
    return false;
}
