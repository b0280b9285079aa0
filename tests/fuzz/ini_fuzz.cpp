// Fuzzes the INI store with arbitrary file bytes. On every input, besides the
// sanitizers' own checks:
// - the store is consistent (zero at end, every key followed by a value);
// - the written form reads back as the same items and writes the same text;
// - a few puts derived from the input: a put that succeeds is found by value
//   (non-empty values), a refused put leaves the store as it was, a put on a
//   section and key read from the file is never refused, and the store stays
//   consistent and round-trips afterwards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "storage/ini_file.h"
#include "fuzz_check.h"

namespace {

struct Item {
    bool section;
    std::string text;
    bool operator==(const Item& other) const { return section == other.section && text == other.text; }
};

// Items walked by position; checks the store's bookkeeping on the way.
std::vector<Item> items_of(const IniFile& store)
{
    FUZZ_CHECK(store.data != nullptr && store.end >= store.data && *store.end == 0);
    std::vector<Item> result;
    char* position = store.data;
    if (*position == 0)
        position = store.next_item(position);
    while (position < store.end) {
        if (*position == '[') {
            result.push_back({true, position});
            position = store.next_item(position);
            continue;
        }
        result.push_back({false, position});
        char* value = store.next_item(position);
        FUZZ_CHECK(value < store.end);  // a key always has its value
        result.push_back({false, value});
        position = store.next_item(value);
    }
    return result;
}

void check_round_trip(const IniFile& store)
{
    std::vector<Item> items = items_of(store);
    char* text = store.to_text();
    FUZZ_CHECK(text != nullptr);
    size_t length = std::strlen(text);
    IniFile* again = IniFile::from_text(text, length);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(items_of(*again) == items);
    char* text_again = again->to_text();
    FUZZ_CHECK(text_again != nullptr && std::strcmp(text, text_again) == 0);
    std::free(text_again);
    std::free(text);
    IniFile::release(again);
}

// Reads the input as a stream of small choices and byte slices.
struct Choices {
    const uint8_t* bytes;
    size_t size;
    size_t next;

    uint8_t byte() { return size == 0 ? 0 : bytes[next++ % size]; }

    // Up to 15 input bytes from a chosen place, zero bytes left out.
    std::string slice()
    {
        std::string result;
        size_t length = byte() % 16;
        size_t start = byte();
        for (size_t i = 0; i < length && size > 0; ++i) {
            char c = static_cast<char>(bytes[(start + i) % size]);
            if (c != 0)
                result.push_back(c);
        }
        return result;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile* store = IniFile::from_text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(store != nullptr);
    check_round_trip(*store);

    // Names as the file holds them (they read back by construction).
    std::vector<std::string> sections, keys;
    std::vector<Item> items = items_of(*store);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].section) {
            sections.push_back(items[i].text.substr(1));
        } else {
            keys.push_back(items[i].text);
            ++i;  // its value
        }
    }

    Choices choices{data, size, 0};
    for (int round = 0; round < 4; ++round) {
        uint8_t mode = choices.byte();
        bool known_section = (mode & 1) && !sections.empty();
        bool known_key = (mode & 2) && !keys.empty();
        std::string section = known_section ? sections[choices.byte() % sections.size()] : choices.slice();
        std::string key = known_key ? keys[choices.byte() % keys.size()] : choices.slice();
        std::string value = (mode & 4) ? std::string() : choices.slice();

        std::vector<Item> before = items_of(*store);
        int result = store->put(section.c_str(), key.c_str(), value.c_str());
        if (result == 0) {
            FUZZ_CHECK(items_of(*store) == before);
            FUZZ_CHECK(!(known_section && known_key && !section.empty()));
        } else if (!value.empty()) {
            const char* found = store->value(section.c_str(), key.c_str());
            FUZZ_CHECK(found != nullptr && value == found);
        }
        check_round_trip(*store);
    }

    IniFile::release(store);
    return 0;
}
