#pragma once
// The size a zip declares for its files, read from its central directory
// alone: the install judges a zip by it before writing anything, without
// a pass of libarchive over every entry's header.
#include <cstdint>
#include <string>

// Sums the uncompressed sizes the central directory of the zip at `archive`
// gives its entries (zip64 sizes included) into `bytes`. False when the
// file holds no central directory this reads (not a zip, a damaged or an
// unusual one): the caller then reads the entries' headers instead. The
// sizes are the archive's word only; the extraction still counts the
// bytes it writes.
bool zip_declared_size(const std::string& archive, uint64_t& bytes);
