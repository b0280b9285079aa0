/*
 * Checks one name against the Windows rules for a file or folder name and returns a short reason
 * phrase, or "" when it passes. The tests run in a fixed order (empty, dot names, each character,
 * trailing dot or space, device names), so the first rule broken names the reason.
 */
#include "modset/windows_names.h"

#include <cstring>

namespace {

bool reserved_device(const std::string& name)
{
    // Windows ignores the extension (and spaces before it): "nul.txt" is NUL.
    std::string base = name.substr(0, name.find('.'));
    // Spaces before the extension go too: "aux .ini" leaves "AUX".
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices)
        if (base == device)
            return true;
    // Only one digit from 1 to 9 counts: "COM0" and "COM10" pass.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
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
        // The control check above already catches '\0', which strchr would otherwise match as the
        // string's terminator.
        if (std::strchr("<>:\"/\\|?*", c))
            return std::string("the character '") + c + "'";
    }
    if (name.back() == '.' || name.back() == ' ')
        return name.back() == '.' ? "a dot at the end" : "a space at the end";
    if (reserved_device(name))
        return "a name Windows keeps for a device";
    return "";
}

bool is_plain_folder_name(const std::string& name)
{
    return windows_name_problem(name).empty();
}
