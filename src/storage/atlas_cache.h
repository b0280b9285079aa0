#pragma once
// The font atlas cache: the parts that need no ImGui. The key that says
// which font files (and how they were read) an atlas was built from, a
// bounds-checked reader and a writer of the cache file's fields, and where
// the file lives.
#include <cstddef>
#include <cstdint>
#include <string>

// What identifies a font file's bytes without reading all of them: its size,
// its modification time, and a 64-bit FNV-1a hash of its first and last 64 KiB
// (the whole file when smaller). Size and time catch every ordinary change;
// the hash catches a copy over the file that keeps both, at the cost of two
// short reads (whole-file hashing would read the 20 MB CJK font at each start,
// which is what the cache is there to avoid). Empty when the file cannot be
// read.
std::string font_file_identity(const std::string& path);

// 64-bit FNV-1a over `size` bytes, continuing from `hash` (the offset basis
// by default).
uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);

// A fast 64-bit check sum of a whole cache file's contents (8 bytes at a time,
// multiply and rotate): a torn or damaged file does not pass.
uint64_t cache_checksum(const void* data, size_t size);

// The cache file of the font atlas: "font-atlas.cache" in the user's cache
// folder; empty when there is no cache folder.
std::string atlas_cache_file();

// Appends fixed-size little-endian fields to a byte string.
class CacheWriter {
public:
    void u32(uint32_t value);
    void u64(uint64_t value);
    void f32(float value);
    void bytes(const void* data, size_t size);
    void text(const std::string& value);  // length, then the bytes
    std::string& result() { return out_; }

private:
    std::string out_;
};

// Reads the fields CacheWriter wrote. Every read is checked against the end
// of the data: a read past it returns zero (or nothing) and sets failed(),
// which stays set. Counts are checked by the caller against limits and
// against what is left (`remaining`).
class CacheReader {
public:
    CacheReader(const void* data, size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    uint32_t u32();
    uint64_t u64();
    float f32();  // also fails on a value that is not finite
    // Points at the next `size` bytes and skips them; null on failure.
    const unsigned char* bytes(size_t size);
    std::string text(size_t limit);
    size_t remaining() const { return size_ - offset_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

private:
    const unsigned char* data_;
    size_t size_;
    size_t offset_ = 0;
    bool failed_ = false;
};
