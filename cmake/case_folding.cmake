# Writes the case folding table of the path key (src/modset/path_key.cpp)
# from Unicode's CaseFolding.txt (Debian's unicode-data): the simple
# foldings only, statuses C and S. F (full foldings: "ß" to "ss") and T
# (Turkish dotless i) are left out, as Windows and Wine compare names.
#   cmake -DINPUT=CaseFolding.txt -DOUTPUT=case_folding_table.cpp -P case_folding.cmake
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([0-9A-F]+); [CS]; ([0-9A-F]+);.*$" "    {0x\\1, 0x\\2},\n" row "${line}")
    string(APPEND rows "${row}")
    math(EXPR count "${count} + 1")
endforeach()
if(count LESS 1000)
    message(FATAL_ERROR "${INPUT} holds only ${count} simple case foldings")
endif()
set(text "// Generated from ${INPUT} by cmake/case_folding.cmake; do not edit.
#include \"modset/case_folding_table.h\"

const CaseFolding case_folding_table[] = {
${rows}};
const size_t case_folding_table_size = ${count};
")
# Unchanged text leaves the file (and what depends on it) alone.
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
