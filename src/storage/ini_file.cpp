#include "storage/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Zeroes every byte from `from` up to the next LF (or `end`); returns the LF's
// position, or `end`.
char* zero_to_line_end(char* from, char* end)
{
    while (from < end && *from != '\n')
        *from++ = 0;
    return from;
}

// Bytes a stored value needs in the written form: escaped bytes take two.
const char* escape_of(char c)
{
    switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// True when `key` would be read back as the same key item once written: the
// parser trims blanks around a key, ends it at '=' or a line break, reads a
// leading '[' as a header and ';' as a comment, and drops a line with no key.
bool key_reads_back(const char* key)
{
    size_t length = std::strlen(key);
    if (length == 0 || key[0] == '[' || key[0] == ';')
        return false;
    if (is_blank(key[0]) || is_blank(key[length - 1]))
        return false;
    return std::strpbrk(key, "=\n") == nullptr;
}

// True when `section` would be read back as the same section item: a header
// ends at ']' or a line break. The empty name is refused as well, because the
// keys before the first header also answer to it, so a put there would not
// be what a later lookup finds.
bool section_reads_back(const char* section)
{
    return section[0] != 0 && std::strpbrk(section, "]\n") == nullptr;
}

}  // namespace

int compare_nocase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

IniFile* IniFile::from_text(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    IniFile* store = static_cast<IniFile*>(std::malloc(sizeof(IniFile)));
    if (store == nullptr)
        return nullptr;
    store->data = static_cast<char*>(std::malloc(length + 1));
    if (store->data == nullptr) {
        std::free(store);
        return nullptr;
    }
    if (length > 0)
        std::memcpy(store->data, text, length);
    store->data[length] = 0;
    store->end = store->data + length;
    store->split_items();
    return store;
}

IniFile* IniFile::read_file(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return from_text(nullptr, 0);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    IniFile* store = nullptr;
    char* buffer = nullptr;
    // A folder opens on POSIX and reports a meaningless size, but cannot be
    // read: probe one byte before trusting the size.
    std::fgetc(file);
    bool readable = !std::ferror(file);
    long size = -1;
    if (readable && std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        size_t length = static_cast<size_t>(size);
        buffer = static_cast<char*>(std::malloc(length > 0 ? length : 1));
        if (buffer != nullptr && std::fread(buffer, 1, length, file) == length) {
            // Some Windows editors start a UTF-8 file with a byte-order mark;
            // it would otherwise become part of the first line.
            const size_t mark = length >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
            store = from_text(buffer + mark, length - mark);
        }
    }
    std::free(buffer);
    std::fclose(file);
    return store;
}

void IniFile::release(IniFile* store)
{
    if (store == nullptr)
        return;
    std::free(store->data);
    std::free(store);
}

char* IniFile::next_item(char* position) const
{
    while (position < end && *position != 0)
        ++position;
    while (position < end && *position == 0)
        ++position;
    return position;
}

const char* IniFile::value(const char* section, const char* key) const
{
    if (key == nullptr)
        return nullptr;
    const char* current_section = "";
    char* position = data;
    if (*position == 0)
        position = next_item(position);
    while (position < end) {
        if (*position == '[') {
            current_section = position + 1;
            position = next_item(position);
            continue;
        }
        char* item_value = next_item(position);
        bool section_differs = section != nullptr && compare_nocase(section, current_section) != 0;
        if (!section_differs && compare_nocase(key, position) == 0)
            return item_value;
        position = next_item(item_value);
    }
    return nullptr;
}

const char* IniFile::key_at(const char* section, size_t n, const char** value) const
{
    const char* current_section = "";
    char* position = data;
    if (*position == 0)
        position = next_item(position);
    while (position < end) {
        if (*position == '[') {
            current_section = position + 1;
            position = next_item(position);
            continue;
        }
        char* item_value = next_item(position);
        if (section == nullptr || compare_nocase(section, current_section) == 0) {
            if (n == 0) {
                if (value != nullptr)
                    *value = item_value;
                return position;
            }
            --n;
        }
        position = next_item(item_value);
    }
    return nullptr;
}

int IniFile::splice(char* at, const char* bytes, size_t old_length, size_t new_length)
{
    size_t offset = static_cast<size_t>(at - data);
    size_t old_size = static_cast<size_t>(end - data) + 1;
    // The tail runs from the replaced bytes through the terminating zero.
    size_t tail = old_size - offset - old_length;
    size_t new_size = old_size - old_length + new_length;

    if (new_length > old_length) {
        char* grown = static_cast<char*>(std::realloc(data, new_size));
        if (grown == nullptr)
            return 0;
        data = grown;
        at = data + offset;
        std::memmove(at + new_length, at + old_length, tail);
        if (new_length > 0)
            std::memmove(at, bytes, new_length);
    } else {
        if (new_length < old_length)
            std::memmove(at + new_length, at + old_length, tail);
        if (new_length > 0)
            std::memmove(at, bytes, new_length);
        if (new_length < old_length) {
            // When the buffer cannot be reduced, the larger one stays: the
            // content is already in place and ends with its zero.
            char* shrunk = static_cast<char*>(std::realloc(data, new_size));
            if (shrunk != nullptr)
                data = shrunk;
        }
    }
    end = data + new_size - 1;
    return 1;
}

int IniFile::put(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr || value == nullptr)
        return 0;
    if (!section_reads_back(section) || !key_reads_back(key))
        return 0;
    size_t section_length = std::strlen(section);
    size_t key_length = std::strlen(key);
    size_t value_length = std::strlen(value);

    // Find the first section of that name, then the key inside it only.
    char* header = nullptr;
    char* found_key = nullptr;
    char* found_value = nullptr;
    char* position = data;
    if (*position == 0)
        position = next_item(position);
    while (position < end) {
        if (*position == '[') {
            if (header != nullptr)
                break;
            if (compare_nocase(position + 1, section) == 0)
                header = position;
            position = next_item(position);
            continue;
        }
        char* item_value = next_item(position);
        if (header != nullptr && compare_nocase(position, key) == 0) {
            found_key = position;
            found_value = item_value;
            break;
        }
        position = next_item(item_value);
    }

    if (found_key != nullptr && value_length == 0) {
        char* next = next_item(found_value);
        bool only_key = next_item(header) == found_key && (next == end || *next == '[');
        char* from = only_key ? header : found_key;
        return splice(from, nullptr, static_cast<size_t>(next - from), 0);
    }
    if (found_key == nullptr && value_length == 0)
        return 1;

    // The new bytes go through a block of their own, so a value that points
    // into this store stays readable while the buffer moves.
    char* at;
    size_t old_length = 0;
    size_t block_length = 0;
    bool separate = false;
    if (found_key != nullptr) {
        at = found_value;
        old_length = std::strlen(found_value) + 1;
        block_length = value_length + 1;
    } else {
        at = header != nullptr ? next_item(header) : end;
        block_length = key_length + 1 + value_length + 1;
        if (header == nullptr)
            block_length += 1 + section_length + 1;
        separate = at == end && end > data && end[-1] != 0;
        if (separate)
            block_length += 1;
    }
    char* block = static_cast<char*>(std::malloc(block_length));
    if (block == nullptr)
        return 0;
    char* fill = block;
    if (separate)
        *fill++ = 0;
    if (found_key == nullptr && header == nullptr) {
        *fill++ = '[';
        std::memcpy(fill, section, section_length + 1);
        fill += section_length + 1;
    }
    if (found_key == nullptr) {
        std::memcpy(fill, key, key_length + 1);
        fill += key_length + 1;
    }
    std::memcpy(fill, value, value_length + 1);
    int result = splice(at, block, old_length, block_length);
    std::free(block);
    return result;
}

char* IniFile::to_text() const
{
    // Two walks with the same rules: the first measures, the second fills.
    size_t length = 0;
    char* text = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        char* out = text;
        auto emit = [&](const char* bytes, size_t count) {
            if (out != nullptr) {
                std::memcpy(out, bytes, count);
                out += count;
            } else {
                length += count;
            }
        };
        bool section_written = false;
        char* position = data;
        if (*position == 0)
            position = next_item(position);
        while (position < end) {
            size_t item_length = std::strlen(position);
            if (*position == '[') {
                if (section_written)
                    emit("\n", 1);
                section_written = true;
                emit(position, item_length);
                emit("]\n", 2);
                position = next_item(position);
                continue;
            }
            emit(position, item_length);
            emit(" = \"", 4);
            char* item_value = next_item(position);
            for (const char* byte = item_value; byte < end && *byte != 0; ++byte) {
                const char* escape = escape_of(*byte);
                if (escape != nullptr)
                    emit(escape, 2);
                else
                    emit(byte, 1);
            }
            emit("\"\n", 2);
            position = next_item(item_value);
        }
        if (pass == 0) {
            text = static_cast<char*>(std::malloc(length + 1));
            if (text == nullptr)
                return nullptr;
        } else {
            *out = 0;
        }
    }
    return text;
}

int IniFile::write_file(const char* path) const
{
    if (path == nullptr)
        return 0;
    // The text is made first, so a failure leaves the file untouched.
    char* text = to_text();
    if (text == nullptr)
        return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::free(text);
        return 0;
    }
    std::fwrite(text, 1, std::strlen(text), file);
    std::fclose(file);
    std::free(text);
    return 1;
}

void IniFile::split_items()
{
    char* position = data;
    while (position < end) {
        char c = *position;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            *position++ = 0;
            continue;
        }
        if (c == 0) {
            ++position;
            continue;
        }
        if (c == ';') {
            position = zero_to_line_end(position, end);
            continue;
        }
        if (c == '[') {
            // A zero byte inside the text ends the name as ']' would; the
            // rest is scanned as a new line.
            char* close = position + 1;
            while (close < end && *close != ']' && *close != '\n' && *close != 0)
                ++close;
            *close = 0;  // at `end` this is the terminating zero already
            position = close + 1;
            continue;
        }

        char* line = position;
        char* equals = line;
        while (equals < end && *equals != '=' && *equals != '\n' && *equals != 0)
            ++equals;
        // No '=' (a zero byte in the text counts as a line end here), or no
        // key before it: the line is dropped whole, so that every remaining
        // key keeps its value right after it.
        if (*equals != '=' || equals == line) {
            position = zero_to_line_end(line, end);
            continue;
        }
        for (char* blank = equals; blank > line && is_blank(blank[-1]);)
            *--blank = 0;
        *equals = 0;
        char* start = equals + 1;
        while (start < end && is_blank(*start))
            *start++ = 0;
        if (*start == '\n' || *start == 0) {
            position = zero_to_line_end(line, end);
            continue;
        }

        if (*start == '"') {
            char* write = start;
            char* read = start + 1;
            while (read < end) {
                char byte = *read;
                if (byte == '"' || byte == '\r' || byte == '\n' || byte == 0)
                    break;
                if (byte == '\\') {
                    char escaped = read[1];  // read + 1 <= end, which holds a zero
                    if (escaped == 0 || escaped == '\n' || escaped == '\r')
                        break;
                    *write++ = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
                    read += 2;
                    continue;
                }
                *write++ = byte;
                ++read;
            }
            position = zero_to_line_end(write == start ? line : write, end);
            continue;
        }

        // Unquoted: up to the line end (or a zero byte in the text, after
        // which the rest of the line is ignored), trailing blanks cut.
        char* stop = start;
        while (stop < end && *stop != '\n' && *stop != 0)
            ++stop;
        for (char* blank = stop; blank > start && is_blank(blank[-1]);)
            *--blank = 0;
        position = zero_to_line_end(stop, end);
    }
}
