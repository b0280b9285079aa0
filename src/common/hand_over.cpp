/*
 * Derives each data directory's key and application id from a hash of its path, and builds and
 * parses the hand-over message: a header with its zero byte, then zero-terminated file names.
 */
#include "common/hand_over.h"

#include <cstdint>

namespace {

const char hand_over_header[] = "tallowick-open 1";

}  // namespace

std::string data_directory_key(const std::string& data_directory)
{
    size_t length = data_directory.size();
    // Trailing separators are dropped, but at least one character is kept, so "/data/" and "/data"
    // get the same key while "/" stays "/".
    while (length > 1 && (data_directory[length - 1] == '/' || data_directory[length - 1] == '\\'))
        --length;
    // FNV-1a: a hash the standard library does not fix (std::hash may differ
    // between builds), and the key must not.
    std::uint64_t hash = 14695981039346656037ull;
    // FNV-1a order: each byte is XORed into the hash before the multiply; bytes are read as
    // unsigned so high UTF-8 bytes are not sign-extended.
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(data_directory[i]);
        hash *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string key(16, '0');
    // Digits are filled from the right, low nibble first, so the key is the hash in hex with the
    // most significant digit first, zero-padded to 16.
    for (int i = 15; i >= 0; --i) {
        key[static_cast<size_t>(i)] = digits[hash & 0xf];
        hash >>= 4;
    }
    return key;
}

std::string instance_id_for(const std::string& data_directory)
{
    return "org.quornhal.Tallowick.d" + data_directory_key(data_directory);
}

std::string hand_over_message(const std::vector<std::string>& files)
{
    // sizeof includes the literal's zero byte, so the header ends with it; the reader compares
    // against the same bytes.
    std::string message(hand_over_header, sizeof hand_over_header);  // with its zero byte
    for (const std::string& file : files) {
        message += file;
        message += '\0';
    }
    return message;
}

bool read_hand_over_message(const std::string& message, std::vector<std::string>& files)
{
    files.clear();
    const std::string header(hand_over_header, sizeof hand_over_header);
    if (message.size() > hand_over_message_limit || message.compare(0, header.size(), header) != 0)
        return false;
    std::vector<std::string> read;
    size_t start = header.size();
    while (start < message.size()) {
        const size_t end = message.find('\0', start);
        // An empty name (two zero bytes in a row) or a last name without its zero byte rejects the
        // message; `files` stays empty because names are gathered in `read` first.
        if (end == std::string::npos || end == start)
            return false;
        read.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    files.swap(read);
    return true;
}
