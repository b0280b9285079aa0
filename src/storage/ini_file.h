#pragma once
#include <cstddef>
#include <memory>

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
                 // (more only after a shrinking edit that could not give memory back)

    // New store holding a parsed copy of `length` bytes at `text` (the caller's
    // bytes are not changed). Null `text` gives an empty store. Returns null
    // when memory cannot be obtained. A line whose key is empty ("= v") is
    // ignored, and a zero byte inside the text ends its line's content (a
    // header's name ends there, a key line without '=' before it is ignored,
    // a value ends there), so every key is always followed by its value.
    static IniFile* from_text(const char* text, size_t length);

    // New store with the parsed contents of the file at `path` (read as bytes,
    // in one read; a leading UTF-8 byte-order mark is skipped). A null or empty path gives an empty store. Returns null
    // when the file cannot be opened or read whole, or memory runs out.
    static IniFile* read_file(const char* path);

    // Frees the store and its buffer. Null is allowed and does nothing.
    static void release(IniFile* store);

    // The value of the first key `key` in section `section` (null: any
    // section; "": the keys before the first header), in file order, or null.
    // Points into the buffer: valid until the store is changed or released.
    const char* value(const char* section, const char* key) const;

    // The `n`-th key (counted from 0, in file order) of the sections named
    // `section` (null: any section; "": the keys before the first header),
    // with its value in `*value` when `value` is not null; null when there
    // are fewer keys. Points into the buffer, as value() does.
    const char* key_at(const char* section, size_t n, const char** value) const;

    // Sets `key` in the first section named `section` to `value`, inserting
    // the key (as the section's first entry) or the section (at the end) when
    // missing. An empty value removes the key, and the header too when it was
    // the section's only key; removing a missing key does nothing and gives 1.
    // Returns 1 on success, 0 when an argument is null, an argument would not
    // read back as the same item once written, or memory runs out; the store
    // is unchanged on 0. Refused: an empty section name (the keys before the
    // first header answer to it too), a section name holding ']' or LF; a key
    // that is empty, holds '=' or LF, starts with '[' or ';', or starts or
    // ends with SPACE, TAB or CR. Any value is accepted: values are written
    // quoted and escaped. `value` may point into this store. Invalidates every
    // pointer value() returned.
    int put(const char* section, const char* key, const char* value);

    // Writes the written form (see to_text) to `path`, created or truncated.
    // Returns 1 when the file could be opened, else 0 (also when the text
    // cannot be made for want of memory: the file is then not touched).
    // Write errors are not detected.
    int write_file(const char* path) const;

    // The written form as a new zero-terminated text, which the caller frees
    // with free(): a section item as "[name]" plus LF, with an empty line
    // before every section but the first; a key as `key = "value"` plus LF,
    // the value escaped (\t \n \r \" \\). Returns null when memory runs out.
    char* to_text() const;

    // Internal operations, public for the tests.
    // The start of the item after the one at `position`, or `end`.
    char* next_item(char* position) const;
    // Replaces `old_length` bytes at `at` by `new_length` bytes from `bytes`,
    // resizing the buffer to fit. Returns 0 when a growing buffer cannot be
    // enlarged (store unchanged); a shrinking one that cannot be reduced keeps
    // its larger allocation with the new content and returns 1.
    int splice(char* at, const char* bytes, size_t old_length, size_t new_length);
    // Splits the buffer in place into items (the parser); allocates nothing.
    void split_items();
};

// Compares two texts, ASCII letters without regard to case; equal only when
// both end at the same position. Returns 0 when equal.
int compare_nocase(const char* a, const char* b);

// Releases a store; the deleter of IniFileHandle.
struct IniFileRelease {
    void operator()(IniFile* store) const { IniFile::release(store); }
};

// Owns a store and releases it when it goes out of scope, so neither a
// return nor a raised error can leak it. Null when it holds none.
using IniFileHandle = std::unique_ptr<IniFile, IniFileRelease>;
