/*
 * Replaces a leading tilde in a typed path with a home folder, counting both '/' and the
 * platform's path_separator as separators.
 */
#include "storage/typed_path.h"

#include "platform/platform.h"

namespace {

bool is_separator(char c)
{
    return c == '/' || c == path_separator;
}

}  // namespace

std::string expand_home(const std::string& typed, const std::string& home)
{
    if (home.empty() || typed.empty() || typed[0] != '~' || (typed.size() > 1 && !is_separator(typed[1])))
        return typed;
    std::string rest = typed.substr(1);
    std::string folder = home;
    // One trailing separator is dropped, so home "/home/u/" and "~/a" give "/home/u/a"; a lone "~"
    // keeps home as given.
    if (!rest.empty() && is_separator(folder.back()))
        folder.pop_back();
    return folder + rest;
}

std::string expand_typed_path(const std::string& typed)
{
    return expand_home(typed, platform_home_folder());
}
