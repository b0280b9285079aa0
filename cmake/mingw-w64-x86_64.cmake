# Cross-compiles the Windows (x86-64) program on Debian with mingw-w64.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers are named explicitly: the default alternative uses the
# win32 thread model, which has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLOWICK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLOWICK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLOWICK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLOWICK_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TALLOWICK_MINGW_PREFIX}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TALLOWICK_MINGW_PREFIX}-ranlib CACHE FILEPATH "Ranlib")

# Libraries and headers come from the mingw sysroot and from the prefixes
# given on the command line (SDL2_DIR, GTest_DIR, CMAKE_PREFIX_PATH); the
# build machine's own programs are still found on its PATH.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLOWICK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# CTest runs the Windows test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
