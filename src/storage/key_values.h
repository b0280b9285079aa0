#pragma once
// Steam's text files (libraryfolders.vdf, appmanifest_*.acf): nested
// "key" "value" pairs and "key" { ... } blocks. Read from memory, so a
// damaged file gives a reason and never more than the text holds.
#include <string>
#include <vector>

// One pair or block. A block has children and no value.
struct KeyValue {
    std::string key;
    std::string value;
    bool block = false;
    std::vector<KeyValue> children;
};

// Parses `text`: keys and values quoted ("a \"b\"", with the escapes \\ \"
// \n \t) or bare (up to white space, a brace or a quote), // comments to the
// end of the line, a [$CONDITION] after a pair or a block ignored, blocks
// nested up to 64 deep. On success fills `pairs` with the top level and
// returns true; otherwise returns false with `error` naming the line
// ("line 3: a block is not closed") and `pairs` untouched.
bool parse_key_values(const std::string& text, std::vector<KeyValue>& pairs, std::string& error);

// The first pair or block of `pairs` named `key` (ASCII letters matched in
// either case, as Steam does), or nullptr.
const KeyValue* find_key_value(const std::vector<KeyValue>& pairs, const std::string& key);

// The value of the pair `key` of `pairs`, or "" when there is none or it is
// a block.
std::string key_value_text(const std::vector<KeyValue>& pairs, const std::string& key);

// `pairs` written in the same format, every key and value quoted and
// escaped, one tab per level: parse_key_values reads it back as `pairs`.
std::string key_values_text(const std::vector<KeyValue>& pairs);
