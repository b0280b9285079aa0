/*
 * Builds a case-insensitive key for names and paths. ASCII letters are lowered directly; other
 * UTF-8 characters are decoded, looked up in the sorted case-folding table and encoded again;
 * bytes that form no valid sequence are copied unchanged. path_key also turns backslashes into
 * slashes before folding, and returns the path as it is when case is not folded.
 */
#include "modset/path_key.h"

#include <algorithm>

#include "modset/case_folding_table.h"

uint32_t fold_code_point(uint32_t code_point)
{
    if (code_point < 0x80)
        return code_point >= 'A' && code_point <= 'Z' ? code_point - 'A' + 'a' : code_point;
    const CaseFolding* end = case_folding_table + case_folding_table_size;
    // lower_bound relies on case_folding_table being sorted by from; a code point missing from the
    // table folds to itself.
    const CaseFolding* found = std::lower_bound(
        case_folding_table, end, code_point, [](const CaseFolding& row, uint32_t c) { return row.from < c; });
    return found != end && found->from == code_point ? found->to : code_point;
}

namespace {

// The code point of the valid UTF-8 sequence at `text[i]` and its length, or
// a length of 0 when the bytes there are not one.
uint32_t decode(const std::string& text, size_t i, size_t& length)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    length = 0;
    size_t needed;
    uint32_t code;
    uint32_t smallest;
    // Lead bytes 0xc0, 0xc1, 0xf5 and above, and continuation bytes used as leads all reach the
    // else branch and are refused at once.
    if (lead >= 0xc2 && lead <= 0xdf) {
        needed = 2, code = lead & 0x1f, smallest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        needed = 3, code = lead & 0x0f, smallest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        needed = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // Callers pass i < text.size(), so the subtraction cannot wrap; a sequence cut off at the end
    // of the text is refused.
    if (text.size() - i < needed)
        return 0;
    for (size_t k = 1; k < needed; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    // This catches overlong forms that pass the lead check (E0 80 80 builds 0, below 0x800),
    // values past U+10FFFF, and surrogates.
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    length = needed;
    return code;
}

void encode(uint32_t code, std::string& out)
{
    // Each branch writes the shortest UTF-8 form for its range of code points.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

}  // namespace

std::string fold_letter_case(const std::string& text)
{
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            folded += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
            ++i;
            continue;
        }
        size_t length = 0;
        const uint32_t code = decode(text, i, length);
        // An invalid byte is copied alone and the scan resumes at the very next byte, so a bad
        // sequence never swallows a valid character after it.
        if (length == 0) {
            folded += text[i];
            ++i;
            continue;
        }
        encode(fold_code_point(code), folded);
        i += length;
    }
    return folded;
}

std::string path_key(const std::string& path, bool fold_case)
{
    if (!fold_case)
        return path;
    std::string slashes = path;
    // Backslashes are replaced only on the folding path; without fold_case they stay letters of
    // the name.
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return fold_letter_case(slashes);
}
