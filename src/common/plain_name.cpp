#include "common/plain_name.h"

#include <cctype>
#include <cstring>

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, also when an
// extension follows ("nul.txt").
bool is_reserved_device_name(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool is_plain_folder_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || std::strchr("/\\<>:\"|?*", c) != nullptr)
            return false;
    }
    // Windows drops trailing dots and spaces, so "a." would name the folder "a".
    const char last = name.back();
    if (last == '.' || last == ' ')
        return false;
    return !is_reserved_device_name(name);
}
