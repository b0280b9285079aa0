/*
 * Escapes byte by byte: printable bytes, including UTF-8's high bytes, are copied, and the rest
 * get a short or a hex escape.
 */
#include "common/one_line.h"

std::string escape_control_characters(const std::string& line)
{
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(line.size());
    for (const char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\r') {
            escaped += "\\r";
        } else {
            escaped += "\\x";
            // High nibble first, then the low one: byte 0x1b becomes "\x1b".
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        }
    }
    return escaped;
}
