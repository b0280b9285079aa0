# libarchive, for reading mod archives, as one target: tallowick_archive (an
# INTERFACE library; link it and include <archive.h> and <archive_entry.h>).
# Formats: zip, 7z, RAR v4 and v5, and tar with gzip, bzip2, xz or zstd.
#
# Linux: Debian's libarchive-dev, through find_package(LibArchive).
# Windows: the static libarchive scripts/windows.sh builds from Debian's
# sources, given as LibArchive_INCLUDE_DIR and LibArchive_LIBRARY, with the
# static compression libraries it was built on in TALLOWICK_ARCHIVE_LINK_LIBRARIES
# (a static library brings no record of what it needs: they are linked
# explicitly, after it). LIBARCHIVE_STATIC makes its header declare plain
# functions rather than DLL imports.
set(TALLOWICK_ARCHIVE_LINK_LIBRARIES "" CACHE STRING
    "Libraries a static libarchive needs after it (zstd, liblzma, bzip2, zlib), in link order")

find_package(LibArchive REQUIRED)

add_library(tallowick_archive INTERFACE)
target_include_directories(tallowick_archive SYSTEM INTERFACE ${LibArchive_INCLUDE_DIRS})
target_link_libraries(tallowick_archive INTERFACE ${LibArchive_LIBRARIES}
    ${TALLOWICK_ARCHIVE_LINK_LIBRARIES})
if(WIN32)
    if(NOT TALLOWICK_ARCHIVE_LINK_LIBRARIES)
        message(FATAL_ERROR "The Windows build links libarchive statically: give its compression "
            "libraries in TALLOWICK_ARCHIVE_LINK_LIBRARIES (scripts/windows.sh does)")
    endif()
    target_compile_definitions(tallowick_archive INTERFACE LIBARCHIVE_STATIC)
endif()
