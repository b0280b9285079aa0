/*
 * Supports the font atlas cache. It keys each font file by its size, its write time and a hash of
 * its first and last blocks, checksums a whole cache buffer, and names the cache file. CacheWriter
 * appends little-endian fields to a string, and CacheReader reads them back in the same order. The
 * reader's failure flag stays set once raised, so a caller can read many fields and check failed()
 * once at the end.
 */
#include "storage/atlas_cache.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/platform.h"

namespace {

// Bytes hashed from each end of a font file. A file of at most this size is hashed once, whole; up
// to twice this size, the two ranges overlap.
constexpr size_t identity_block = 64 * 1024;

}  // namespace

uint64_t fnv1a(const void* data, size_t size, uint64_t hash)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        // The multiply follows the xor, which is the FNV-1a order. The product wraps modulo 2^64.
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t cache_checksum(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Folding the length into the seed separates buffers that differ only in length.
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // memcpy reads a possibly unaligned word, and its value follows the host's byte order.
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 29;
    }
    // The 0 to 7 trailing bytes go through fnv1a, continuing from the word hash. For example, 13
    // bytes give one word, then 5 bytes.
    return fnv1a(bytes + i, size - i, hash);
}

std::string font_file_identity(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error)
        return {};
    const auto time = fs::last_write_time(path, error);
    if (error)
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // For a 20 MB file this is 65536 bytes. For a 1000-byte file it is 1000.
    std::string block(static_cast<size_t>(std::min<uintmax_t>(size, identity_block)), '\0');
    in.read(&block[0], static_cast<std::streamsize>(block.size()));
    uint64_t hash = fnv1a(block.data(), static_cast<size_t>(in.gcount()));
    if (size > identity_block) {
        // Clears any flag left by the first read so that the seek and second read can proceed.
        in.clear();
        in.seekg(static_cast<std::streamoff>(size - identity_block));
        in.read(&block[0], static_cast<std::streamsize>(identity_block));
        hash = fnv1a(block.data(), static_cast<size_t>(in.gcount()), hash);
    }
    // A short read sets failbit, so a file that shrank after file_size was read yields an empty
    // identity.
    if (!in)
        return {};
    // The time is the raw tick count of the file clock, whose unit depends on the library.
    return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count()) + " " +
           std::to_string(hash);
}

std::string atlas_cache_file()
{
    const std::string folder = platform_cache_folder();
    // The name is joined to the folder without adding a separator.
    return folder.empty() ? std::string() : folder + "font-atlas.cache";
}

void CacheWriter::u32(uint32_t value)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out_.push_back(static_cast<char>(value >> (8 * i)));
}

void CacheWriter::u64(uint64_t value)
{
    u32(static_cast<uint32_t>(value));
    // The low half goes first, which matches CacheReader::u64.
    u32(static_cast<uint32_t>(value >> 32));
}

void CacheWriter::f32(float value)
{
    uint32_t bits;
    // The bit pattern is copied as is, so NaN or infinity is written. CacheReader::f32 rejects
    // those.
    std::memcpy(&bits, &value, 4);
    u32(bits);
}

void CacheWriter::bytes(const void* data, size_t size)
{
    out_.append(static_cast<const char*>(data), size);
}

void CacheWriter::text(const std::string& value)
{
    // The length is cut to 32 bits, the width that CacheReader::text reads.
    u32(static_cast<uint32_t>(value.size()));
    bytes(value.data(), value.size());
}

const unsigned char* CacheReader::bytes(size_t size)
{
    // Comparing against remaining() rather than offset_ + size cannot overflow. Once failed, every
    // later read fails even when bytes remain.
    if (failed_ || size > remaining()) {
        failed_ = true;
        return nullptr;
    }
    const unsigned char* start = data_ + offset_;
    offset_ += size;
    return start;
}

uint32_t CacheReader::u32()
{
    const unsigned char* b = bytes(4);
    if (b == nullptr)
        return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t CacheReader::u64()
{
    // The low half is read in its own statement because the order in which the operands of | are
    // evaluated is unspecified.
    const uint64_t low = u32();
    return low | uint64_t(u32()) << 32;
}

float CacheReader::f32()
{
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value)) {
        failed_ = true;
        return 0.0f;
    }
    return value;
}

std::string CacheReader::text(size_t limit)
{
    const uint32_t size = u32();
    // The limit is checked before the bytes. A length within the limit but past the end fails in
    // bytes(). After a failed u32 the length is 0, and bytes(0) still returns null because failed_
    // is set.
    if (size > limit) {
        failed_ = true;
        return {};
    }
    const unsigned char* b = bytes(size);
    return b == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b), size);
}
