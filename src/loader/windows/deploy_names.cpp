#include "loader/windows/deploy_names.h"

#include "platform/platform.h"

#include <cstring>

namespace {

std::string upper_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool reserved_device(const std::string& name)
{
    // Windows ignores the extension (and spaces before it): "nul.txt" is NUL.
    std::string base = upper_ascii(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string trimmed(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

}  // namespace

std::string windows_name_problem(const std::string& name)
{
    if (name.empty())
        return "an empty name";
    if (name == "." || name == "..")
        return "\"" + name + "\" names a folder itself";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return "a control character";
        if (std::strchr("<>:\"/\\|?*", c))
            return std::string("the character '") + c + "'";
    }
    if (name.back() == '.' || name.back() == ' ')
        return name.back() == '.' ? "a dot at the end" : "a space at the end";
    if (reserved_device(name))
        return "a name Windows keeps for a device";
    return "";
}

std::string deploy_path_key(const std::string& path)
{
    std::string slashes = path;
    for (char& c : slashes)
        if (c == '\\')
            c = '/';
    return platform_fold_case(slashes);
}

std::string ascii_lower(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool deploy_path_within(const std::string& inner, const std::string& outer, bool fold_case)
{
    std::string a = trimmed(fold_case ? deploy_path_key(inner) : inner);
    std::string b = trimmed(fold_case ? deploy_path_key(outer) : outer);
    if (a == b)
        return true;
    if (b.empty() || a.size() <= b.size() || a.compare(0, b.size(), b) != 0)
        return false;
    const char next = a[b.size()];
    return next == '/' || next == '\\' || b.back() == '/' || b.back() == '\\';
}
