/*
 * Compares folder paths as text to decide whether one lies within another, and whether a game
 * folder is one that mods must not be laid over. Paths go through path_key and lose trailing
 * separators before they are compared. With fold_case set, backslashes also count as separators
 * and a drive root such as "c:/" keeps its separator. refused_game_folder returns the first reason
 * it finds as a line, or an empty string when the folder passes.
 */
#include "modset/game_folders.h"

#include <filesystem>

#include "modset/path_key.h"

namespace {

bool separator(char c, bool fold_case)
{
    return c == '/' || (fold_case && c == '\\');
}

// `path` without separators at its end; a root keeps its own.
std::string trimmed(std::string path, bool fold_case)
{
    // With fold_case, a three-character path with ':' second is a drive root and keeps its
    // separator. "/" is kept by the size check.
    while (path.size() > 1 && separator(path.back(), fold_case) && !(fold_case && path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

}  // namespace

bool path_is_within(const std::string& inner, const std::string& outer, bool fold_case)
{
    const std::string in = trimmed(path_key(inner, fold_case), fold_case);
    const std::string out = trimmed(path_key(outer, fold_case), fold_case);
    // A folder counts as within itself.
    if (in == out)
        return true;
    // "/games/xy" is not within "/games/x": the prefix matches, but the next character is 'y', not
    // a separator.
    if (out.empty() || in.size() <= out.size() || in.compare(0, out.size(), out) != 0)
        return false;
    // Below a root ("/", "c:/") the next name starts at once.
    return separator(out.back(), fold_case) || separator(in[out.size()], fold_case);
}

std::string refused_game_folder(const std::string& folder, const KeptFolders& kept, bool fold_case)
{
    const std::string shown = trimmed(folder, fold_case);
    const std::filesystem::path path = std::filesystem::u8path(shown);
    // With fold_case, a leading '/' also counts as absolute, even where the library's is_absolute
    // also wants a drive name.
    const bool absolute = fold_case ? path.is_absolute() || (!shown.empty() && shown[0] == '/')
                                    : !shown.empty() && shown[0] == '/';
    if (!absolute)
        return "the game folder \"" + folder + "\" is not an absolute path";
    // No relative part left means a root such as "/" or "c:/".
    if (!path.has_relative_path() || shown == "/")
        return "the game folder \"" + shown + "\" is a root folder; refusing to lay mods over it (move the game "
               "into a folder of its own)";
    // Only an exact match with the home folder is refused; a folder below the home folder passes.
    const auto same = [&](const std::string& other) {
        return path_key(trimmed(other, fold_case), fold_case) == path_key(shown, fold_case);
    };
    if (!kept.home.empty() && same(kept.home))
        return "the game folder \"" + shown + "\" is the home folder (the user's profile folder); refusing to lay "
               "mods over it";
    if (!kept.windows.empty() && path_is_within(shown, kept.windows, fold_case))
        return "the game folder \"" + shown + "\" lies in the Windows folder";
    // The data directory is refused both ways: a game folder inside it, and a game folder that
    // holds it.
    if (!kept.data.empty() && path_is_within(shown, kept.data, fold_case))
        return "the game folder \"" + shown + "\" lies inside the data directory \"" +
               trimmed(kept.data, fold_case) + "\"";
    if (!kept.data.empty() && path_is_within(kept.data, shown, fold_case))
        return "the game folder \"" + shown + "\" holds the data directory \"" + trimmed(kept.data, fold_case) +
               "\"";
    return std::string();
}
