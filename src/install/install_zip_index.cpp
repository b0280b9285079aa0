/*
 * Works out the total uncompressed size a zip archive declares, from its central directory alone
 * and without decompressing anything. zip_declared_size finds the end record in the file's tail
 * and, when its fields are full, follows the zip64 locator to the zip64 end record. It then reads
 * the whole central directory at once. sum_central_directory adds up each record's size, taking it
 * from the zip64 extra field when the 32-bit field is full. Any truncated, malformed or oversized
 * structure, or an exception, gives false.
 */
#include "install/install_zip_index.h"

#include <exception>
#include <fstream>
#include <vector>

#include "storage/filesystem.h"

namespace {

// Bytes are taken as little-endian, the last one highest: 50 4b 05 06 gives 0x06054b50.
uint64_t little_endian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool read_at(std::ifstream& in, uint64_t offset, size_t count, std::vector<unsigned char>& bytes)
{
    bytes.resize(count);
    // clear resets the eof or fail state a previous short read left, which would otherwise make
    // the seek and read fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A short read, for example past the end of the file, gives false.
    return in.gcount() == static_cast<std::streamsize>(count);
}

constexpr uint32_t end_signature = 0x06054b50;
constexpr uint32_t zip64_locator_signature = 0x07064b50;
constexpr uint32_t zip64_end_signature = 0x06064b50;
constexpr uint32_t central_signature = 0x02014b50;
constexpr size_t end_size = 22;
constexpr size_t most_comment = 0xffff;
// A central directory larger than this is left to libarchive's reading.
constexpr uint64_t most_directory = 256ull * 1024 * 1024;

// The sizes in the `count` central directory records of `directory`.
bool sum_central_directory(const std::vector<unsigned char>& directory, uint64_t count, uint64_t& bytes)
{
    size_t at = 0;
    for (uint64_t entry = 0; entry < count; ++entry) {
        // Each record needs its 46 fixed bytes; at never passes the size, so the subtraction
        // cannot wrap.
        if (directory.size() - at < 46 || little_endian(&directory[at], 4) != central_signature)
            return false;
        const unsigned char* record = &directory[at];
        uint64_t size = little_endian(record + 24, 4);
        // A full 32-bit field, 0xffffffff, means the real size is in the zip64 extra field.
        const bool size_in_zip64 = size == 0xffffffff;
        const size_t name = little_endian(record + 28, 2);
        const size_t extra = little_endian(record + 30, 2);
        const size_t comment = little_endian(record + 32, 2);
        // The name, extra field and comment must all fit in the directory before any of them is
        // read.
        if (directory.size() - at - 46 < name + extra + comment)
            return false;
        if (size_in_zip64) {
            // The zip64 field holds the uncompressed size first, then the
            // compressed one, each only when its own field is full.
            bool found = false;
            size_t field = at + 46 + name;
            const size_t end = field + extra;
            // Walks the extra field's blocks of id, length and data until the zip64 block (id 1)
            // is found; a block that runs past the field's end fails.
            while (!found && end - field >= 4) {
                const size_t id = little_endian(&directory[field], 2);
                const size_t length = little_endian(&directory[field + 2], 2);
                if (end - field - 4 < length)
                    return false;
                if (id == 0x0001 && length >= 8) {
                    // Only the uncompressed size is taken, from the first 8 bytes of the block.
                    size = little_endian(&directory[field + 4], 8);
                    found = true;
                }
                field += 4 + length;
            }
            if (!found)
                return false;
        }
        bytes += size;
        at += 46 + name + extra + comment;
    }
    return true;
}

}  // namespace

bool zip_declared_size(const std::string& archive, uint64_t& bytes)
{
    bytes = 0;
    try {
        std::ifstream in(native_path(archive), std::ios::binary);
        if (!in)
            return false;
        in.seekg(0, std::ios::end);
        const uint64_t file_size = static_cast<uint64_t>(in.tellg());
        if (file_size < end_size)
            return false;
        // The end record: the last one in the file's tail, which a comment
        // of up to 65,535 bytes may follow.
        const uint64_t tail_start = file_size > end_size + most_comment ? file_size - end_size - most_comment : 0;
        std::vector<unsigned char> tail;
        if (!read_at(in, tail_start, static_cast<size_t>(file_size - tail_start), tail))
            return false;
        // Searches backwards from the last place a 22-byte record fits, so the signature nearest
        // the end wins.
        size_t end = tail.size() - end_size + 1;
        do {
            --end;
        } while (end > 0 && little_endian(&tail[end], 4) != end_signature);
        // The loop stops at 0 without testing that offset, so it is tested here.
        if (little_endian(&tail[end], 4) != end_signature)
            return false;
        uint64_t count = little_endian(&tail[end + 10], 2);
        uint64_t directory_size = little_endian(&tail[end + 12], 4);
        uint64_t directory_offset = little_endian(&tail[end + 16], 4);
        const uint64_t end_offset = tail_start + end;
        if (count == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) {
            // Zip64: a locator just before the end record names the zip64
            // end record, which holds the full figures.
            std::vector<unsigned char> record;
            // The locator is the 20 bytes right before the end record; its bytes 8 to 15 give the
            // zip64 end record's offset.
            if (end_offset < 20 || !read_at(in, end_offset - 20, 20, record) ||
                little_endian(record.data(), 4) != zip64_locator_signature)
                return false;
            const uint64_t zip64_end = little_endian(&record[8], 8);
            if (!read_at(in, zip64_end, 56, record) || little_endian(record.data(), 4) != zip64_end_signature)
                return false;
            count = little_endian(&record[32], 8);
            directory_size = little_endian(&record[40], 8);
            directory_offset = little_endian(&record[48], 8);
        }
        // Checked before allocating: no more than 256 MiB, no more than the file, and no more
        // records than 46-byte minimums allow; a 460-byte directory allows at most 10.
        if (directory_size > most_directory || directory_size > file_size || count > directory_size / 46)
            return false;
        std::vector<unsigned char> directory;
        if (!read_at(in, directory_offset, static_cast<size_t>(directory_size), directory))
            return false;
        return sum_central_directory(directory, count, bytes);
    } catch (const std::exception&) {
        return false;
    }
}
