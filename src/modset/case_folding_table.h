#pragma once
// The table of Unicode's simple case foldings (CaseFolding.txt, statuses C
// and S), in code point order; generated at build time from Debian's
// unicode-data by cmake/case_folding.cmake. Read through path_key.h.
#include <cstddef>
#include <cstdint>

struct CaseFolding {
    uint32_t from;
    uint32_t to;
};

extern const CaseFolding case_folding_table[];
extern const size_t case_folding_table_size;
