/*
 * Turns archive and folder names into mod names, and checks, splits and re-encodes the paths of
 * archive entries. mod_name_for_archive strips one known archive suffix and hands the rest to
 * mod_name_for_folder, which swaps refused characters for '_'. entry_path_problem returns the
 * reason a path must not be written, or an empty string if it may be, and uses entry_path_parts to
 * split it on '/'. utf8_or_cp437 keeps names that are already valid UTF-8 and otherwise reads each
 * byte as code page 437.
 */
#include "install/install_names.h"

#include <cctype>
#include <cstring>

#include "common/format_text.h"
#include "modset/windows_names.h"
#include "modset/path_key.h"

namespace {

// Only the tail of `text` is lowercased, so `suffix` must already be lowercase; "Mod.ZIP" matches
// ".zip".
bool ends_with_nocase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])));
        if (a != suffix[i])
            return false;
    }
    return true;
}

// Bytes 0x80 and above pass, so non-ASCII names are kept as they are.
bool refused_in_pack_name(unsigned char c)
{
    return c < 0x20 || c == 0x7f || std::strchr("/\\<>:\"|?*", c) != nullptr;
}

// Reads the count of continuation bytes from each lead byte, then rebuilds the code point six bits
// at a time so it can be range-checked.
bool valid_utf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            more = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // i + more is the index of the sequence's last byte, so a sequence cut off at the end of
        // the string is refused.
        if (i + more >= text.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past Unicode's end.
        static const unsigned int least[] = {0, 0x80, 0x800, 0x10000};
        // least[more] is the smallest value that needs that many continuation bytes: C0 80 decodes
        // to 0, below 0x80, and is refused as overlong.
        if (code < least[more] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;
        i += more + 1;
    }
    return true;
}

// Code page 437's upper half, as Unicode code points.
const unsigned short cp437_high[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee,
    0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
    0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa,
    0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514,
    0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c,
    0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0};

// Writes at most three bytes, which covers every value it gets here: bytes below 0x80 and table
// entries, all below 0x10000.
void append_utf8(std::string& out, unsigned int code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

}  // namespace

std::string mod_name_for_archive(const std::string& file_name)
{
    static const char* const suffixes[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tgz",
                                           ".zip",    ".7z",      ".rar",    ".tar"};
    std::string name = file_name;
    for (const char* suffix : suffixes) {
        // The strict > keeps a name that is nothing but a suffix, so ".zip" is not emptied and
        // comes back from mod_name_for_folder as "_zip".
        if (name.size() > std::strlen(suffix) && ends_with_nocase(name, suffix)) {
            name.resize(name.size() - std::strlen(suffix));
            // Only the first matching suffix is removed, so "a.zip.zip" becomes "a.zip".
            break;
        }
    }
    return mod_name_for_folder(name);
}

std::string mod_name_for_folder(const std::string& folder_name)
{
    std::string name = folder_name;
    for (size_t i = 0; i < name.size(); ++i) {
        // A '#' is replaced only when the character before it is still '#'; since replacement
        // happens in place, "a###b" becomes "a#_#b".
        if (refused_in_pack_name(static_cast<unsigned char>(name[i])) || (i == 0 && name[i] == '.') ||
            (i > 0 && name[i] == '#' && name[i - 1] == '#'))
            name[i] = '_';
    }
    return name;
}

std::string entry_path_problem(const char* path, size_t length)
{
    const std::string text(path, length);
    // The checks run in order and the first one that fails gives the reason, so a NUL byte is
    // reported ahead of any other fault.
    if (text.find('\0') != std::string::npos)
        return "its name holds a NUL byte";
    if (text.empty())
        return "its name is empty";
    if (text[0] == '/')
        return "its path is absolute";
    if (text.find('\\') != std::string::npos)
        return "its path holds a backslash";
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        return "its path starts with a drive letter";
    const std::vector<std::string> parts = entry_path_parts(text);
    // Reached for paths made only of separators and "." parts, such as "./.".
    if (parts.empty())
        return "its name is empty";
    for (const std::string& part : parts) {
        if (part == "..")
            return "its path climbs out with \"..\"";
        if (!is_plain_folder_name(part))
            return format_text("\"%s\" is not a name Windows allows", part.c_str());
    }
    return std::string();
}

std::vector<std::string> entry_path_parts(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Using <= still visits the segment after the last '/'; empty and "." parts are dropped, so
    // "a//./b/" gives {"a", "b"}, while ".." parts are kept for the caller to refuse.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string utf8_or_cp437(const std::string& name)
{
    if (valid_utf8(name))
        return name;
    std::string out;
    for (unsigned char c : name)
        append_utf8(out, c < 0x80 ? c : cp437_high[c - 0x80]);
    return out;
}

std::string folded_path(const std::string& path)
{
    return path_key(path, true);
}
