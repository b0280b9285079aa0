#include "modset/mod_version.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

ModVersion split_mod_version(const std::string& name)
{
    const ModVersion none{name, std::string()};
    size_t end = name.size();
    // The optional letter, right after a digit.
    if (end >= 2 && is_letter(name[end - 1]) && is_digit(name[end - 2]))
        --end;
    size_t start = end;
    while (start > 0 && (is_digit(name[start - 1]) || name[start - 1] == '.'))
        --start;
    if (start == end || !is_digit(name[start]) || !is_digit(name[end - 1]))
        return none;
    // No two dots in a row.
    if (name.find("..", start) < end)
        return none;
    size_t separator = start;
    if (separator > 0 && (name[separator - 1] == 'v' || name[separator - 1] == 'V'))
        --separator;
    if (separator < 2)  // a separator and at least one character of base
        return none;
    const char mark = name[separator - 1];
    if (mark != '-' && mark != '_' && mark != ' ')
        return none;
    return {name.substr(0, separator - 1), name.substr(start)};
}
