#pragma once
#include <cstddef>

// An INI document in memory: the whole text in one byte buffer, split in place
// into zero-terminated items (section items start with '['; every other item
// is a key followed by its value item). No index, no per-entry allocation.
// This header stands on its own: it needs nothing else of the program.
//
// Text is bytes. Section and key names match regardless of ASCII letter case;
// values are compared exactly. Stores are created by from_text or read_file,
// owned by the caller, and freed with release.
struct IniFile {
    char* data;  // start of the buffer, owned by the store
    char* end;   // the buffer's terminating zero; the allocation is end - data + 1 bytes

    // New store holding a parsed copy of `length` bytes at `text` (the caller's
    // bytes are not changed). Null `text` gives an empty store. Returns null
    // when memory cannot be obtained.
    static IniFile* from_text(const char* text, size_t length);

    // New store with the parsed contents of the file at `path` (read as bytes,
    // in one read). A null or empty path gives an empty store. Returns null
    // when the file cannot be opened or read whole, or memory runs out.
    static IniFile* read_file(const char* path);

    // Frees the store and its buffer. Null is allowed and does nothing.
    static void release(IniFile* store);

    // The value of the first key `key` in section `section` (null: any
    // section; "": the keys before the first header), in file order, or null.
    // Points into the buffer: valid until the store is changed or released.
    const char* value(const char* section, const char* key) const;

    // Sets `key` in the first section named `section` to `value`, inserting
    // the key (as the section's first entry) or the section (at the end) when
    // missing. An empty value removes the key, and the header too when it was
    // the section's only key. Returns 1 on success, 0 when an argument is null,
    // an argument would not read back as the same item once written (a section
    // name holding ']' or a line break; a key that is empty, holds '=' or a
    // line break, has leading or trailing blanks, or starts with '[' or ';'),
    // or memory runs out; the store is unchanged on 0. Invalidates every
    // pointer value() returned.
    int put(const char* section, const char* key, const char* value);

    // Writes the written form (see to_text) to `path`, created or truncated.
    // Returns 1 when the file could be opened, else 0. Write errors are not
    // detected.
    int write_file(const char* path) const;

    // The written form as a new zero-terminated text, which the caller frees
    // with free(): a section item as "[name]" plus LF, with an empty line
    // before every section but the first; a key as `key = "value"` plus LF,
    // the value escaped (\t \n \r \" \\). Returns null when memory runs out.
    char* to_text() const;

    // Internal operations, public for the tests.
    char* next_item(char* position) const;
    int splice(char* at, const char* bytes, size_t old_length, size_t new_length);
    void split_items();
};

// Compares two texts, ASCII letters without regard to case; equal only when
// both end at the same position. Returns 0 when equal.
int compare_nocase(const char* a, const char* b);
