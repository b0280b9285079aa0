#!/usr/bin/env bash
# Builds the Windows program on a Debian 12 machine with mingw-w64 and runs
# its tests under Wine in a private X server. The result is
# build-windows/tallowick.exe, one self-contained executable.
#   scripts/windows.sh          set up, build, test
#   scripts/windows.sh --build  set up and build only
# SDL2, FreeType, GoogleTest, pugixml, and libarchive with zlib, bzip2, xz's
# liblzma and zstd are built once for mingw from Debian's sources and kept in
# ~/.cache/tallowick (XDG_CACHE_HOME); nothing is written into the tree but
# build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_only=0
[ "${1:-}" = "--build" ] && build_only=1

# No flags from the environment reach the mingw builds (the libraries' and
# the program's): CFLAGS, LDFLAGS and the like are meant for this machine's
# own compiler, and the mingw linker refuses some of them (-z relro).
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RCFLAGS

scripts/setup.sh --windows

jobs=$(nproc)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cc=x86_64-w64-mingw32-gcc-posix
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tallowick"
mkdir -p "$cache"

# A cache key for a prefix built with this compiler and these flags: the
# compiler's version and package version, and a hash of the flags and the
# toolchain file.
compiler_tag() {
    local version
    version=$($cc -dumpfullversion 2>/dev/null || $cc -dumpversion)
    echo "gcc${version}"
}
flags_hash() {  # flags...
    { printf '%s\n' "$@"; cat "$toolchain"; $cc --version | head -1
      dpkg-query -W -f='${Version}\n' gcc-mingw-w64-x86-64-posix 2>/dev/null || true
    } | sha256sum | cut -c1-12
}

# Builds into a temporary folder beside the final one, then moves it into
# place, so an interrupted build is never mistaken for a finished one.
#   build_prefix FINAL_DIR SOURCE_DIR cmake-arguments...
build_prefix() {
    local final=$1 source=$2; shift 2
    local tmp
    tmp=$(mktemp -d "$cache/.build.XXXXXX")
    if ! cmake -S "$source" -B "$tmp/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$tmp/prefix" "$@" \
            >"$tmp/configure.log" 2>&1 ||
       ! cmake --build "$tmp/build" -j "$jobs" >"$tmp/build.log" 2>&1 ||
       ! cmake --install "$tmp/build" >"$tmp/install.log" 2>&1; then
        echo "windows: building $(basename "$final") failed; logs in $tmp" >&2
        return 1
    fi
    rm -rf "$final"
    mv "$tmp/prefix" "$final"
    rm -rf "$tmp"
}

# The version of Debian's source package PACKAGE, from the name of its .dsc.
source_version() {  # PACKAGE
    local dsc
    dsc=$(apt-get source --print-uris "$1" 2>/dev/null | grep -o "$1_[^' %]*\.dsc" | head -1)
    [ -n "$dsc" ] || { echo "windows: no $1 source package (deb-src?)" >&2; return 1; }
    dsc=${dsc#"$1"_}
    echo "${dsc%.dsc}"
}

# Builds Debian's source package PACKAGE at VERSION into PREFIX with BUILDER
# (build_prefix or another with its arguments), unless PREFIX/MARKER is
# already there. SUBDIR is where the build starts inside the unpacked sources.
#   cached_build LABEL PACKAGE VERSION PREFIX MARKER SUBDIR BUILDER arguments...
cached_build() {
    local label=$1 package=$2 version=$3 prefix=$4 marker=$5 subdir=$6 builder=$7
    shift 7
    [ -f "$prefix/$marker" ] && return 0
    echo "== $label $version for mingw (once; cached in $prefix)"
    local src status=0
    src=$(mktemp -d "$cache/.source.XXXXXX")
    if ! (cd "$src" && apt-get source -qq --download-only "$package" >/dev/null 2>&1 &&
          dpkg-source -x "${package}_$version.dsc" tree >/dev/null 2>&1); then
        echo "windows: cannot fetch the $package sources" >&2
        rm -rf "$src"
        return 1
    fi
    "$builder" "$prefix" "$src/tree/$subdir" "$@" || status=$?
    rm -rf "$src"
    return "$status"
}

# SDL2, static, from Debian's source package: video, events and timer (and
# what they need); no audio, joystick, haptic or sensor.
sdl_version=$(source_version libsdl2)
sdl_flags=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_CCACHE=OFF
           -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF
           -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIRECTX=OFF -DSDL_XINPUT=OFF
           -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF
           -DSDL_VULKAN=OFF)
sdl_prefix="$cache/sdl2-mingw-$sdl_version-$(compiler_tag)-$(flags_hash "${sdl_flags[@]}")"
cached_build SDL2 libsdl2 "$sdl_version" "$sdl_prefix" lib/cmake/SDL2/SDL2Config.cmake . \
    build_prefix "${sdl_flags[@]}"

# Mod archives are read with libarchive, static, with the compression
# libraries its formats need: zlib (zip, gzip), bzip2, xz's liblzma (7z, xz)
# and zstd; RAR is libarchive's own code. Debian has none of them for mingw,
# so all are built from Debian's source packages, each as a static library
# only, without its programs and tests.
# A static C library built by hand, for sources with no CMake build (bzip2)
# or one that cannot build here (zlib's wants a DLL resource file Debian's
# sources leave out): SOURCES compiled, archived as lib/libLIBRARY.a, HEADERS
# copied to include/.
#   build_plain_library FINAL_DIR SOURCE_DIR LIBRARY "HEADERS" "SOURCES" compiler-flags...
build_plain_library() {
    local final=$1 source=$2 library=$3 headers=$4 sources=$5 tmp part
    shift 5
    tmp=$(mktemp -d "$cache/.build.XXXXXX")
    mkdir -p "$tmp/objects" "$tmp/prefix/lib" "$tmp/prefix/include"
    for part in $sources; do
        "$cc" "$@" -c "$source/$part" -o "$tmp/objects/${part%.c}.o" 2>>"$tmp/build.log" || {
            echo "windows: building $(basename "$final") failed; logs in $tmp" >&2
            return 1
        }
    done
    x86_64-w64-mingw32-ar rcs "$tmp/prefix/lib/lib$library.a" "$tmp/objects/"*.o
    for part in $headers; do cp "$source/$part" "$tmp/prefix/include/"; done
    rm -rf "$final"
    mv "$tmp/prefix" "$final"
    rm -rf "$tmp"
}

zlib_version=$(source_version zlib)
zlib_flags=(-O2)
zlib_prefix="$cache/zlib-mingw-$zlib_version-$(compiler_tag)-$(flags_hash "${zlib_flags[@]}")"
cached_build zlib zlib "$zlib_version" "$zlib_prefix" lib/libz.a . \
    build_plain_library z "zlib.h zconf.h" \
    "adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c
     inflate.c infback.c inftrees.c inffast.c trees.c uncompr.c zutil.c" "${zlib_flags[@]}"

# FreeType, static, from Debian's source package, without the optional
# libraries (bzip2, PNG, HarfBuzz, Brotli): the fonts are plain TrueType and
# OpenType files. Its gzip support uses the zlib above: with its own copy of
# zlib it would clash with that one in the program, which libarchive needs.
ft_version=$(source_version freetype)
ft_flags=(-DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$zlib_prefix/include"
          -DZLIB_LIBRARY="$zlib_prefix/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
          -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
ft_prefix="$cache/freetype-mingw-$ft_version-$(compiler_tag)-$(flags_hash "${ft_flags[@]}")"
cached_build FreeType freetype "$ft_version" "$ft_prefix" lib/libfreetype.a . \
    build_prefix "${ft_flags[@]}"

bzip2_version=$(source_version bzip2)
bzip2_flags=(-O2 -D_FILE_OFFSET_BITS=64)
bzip2_prefix="$cache/bzip2-mingw-$bzip2_version-$(compiler_tag)-$(flags_hash "${bzip2_flags[@]}")"
cached_build bzip2 bzip2 "$bzip2_version" "$bzip2_prefix" lib/libbz2.a . \
    build_plain_library bz2 bzlib.h \
    "blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c" "${bzip2_flags[@]}"

# liblzma alone: no getopt_long means no xz and xzdec programs.
xz_version=$(source_version xz-utils)
xz_flags=(-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DHAVE_GETOPT_LONG=OFF)
xz_prefix="$cache/xz-mingw-$xz_version-$(compiler_tag)-$(flags_hash "${xz_flags[@]}")"
cached_build "xz (liblzma)" xz-utils "$xz_version" "$xz_prefix" lib/liblzma.a . \
    build_prefix "${xz_flags[@]}"

# zstd, single-threaded, without the formats of its pre-1.0 versions.
zstd_version=$(source_version libzstd)
zstd_flags=(-DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF
            -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF)
zstd_prefix="$cache/zstd-mingw-$zstd_version-$(compiler_tag)-$(flags_hash "${zstd_flags[@]}")"
cached_build zstd libzstd "$zstd_version" "$zstd_prefix" lib/libzstd.a build/cmake \
    build_prefix "${zstd_flags[@]}"

# libarchive on the four above, with no crypto, XML, iconv, regular
# expressions (its programs' name patterns), ACL or extended attribute
# support and none of its programs. Its cache key holds the other four
# prefixes (in the flags), so a new one of them rebuilds it.
archive_version=$(source_version libarchive)
archive_flags=(-DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF
               -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LIBXML2=OFF
               -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE
               -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF
               -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_WERROR=OFF
               -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON
               -DZLIB_INCLUDE_DIR="$zlib_prefix/include"
               -DZLIB_LIBRARY="$zlib_prefix/lib/libz.a"
               -DZLIB_LIBRARY_RELEASE="$zlib_prefix/lib/libz.a"
               -DBZIP2_INCLUDE_DIR="$bzip2_prefix/include"
               -DBZIP2_LIBRARY_RELEASE="$bzip2_prefix/lib/libbz2.a"
               -DLIBLZMA_INCLUDE_DIR="$xz_prefix/include"
               -DLIBLZMA_LIBRARY="$xz_prefix/lib/liblzma.a"
               -DLIBLZMA_LIBRARY_RELEASE="$xz_prefix/lib/liblzma.a"
               -DZSTD_INCLUDE_DIR="$zstd_prefix/include"
               -DZSTD_LIBRARY="$zstd_prefix/lib/libzstd.a")
archive_prefix="$cache/libarchive-mingw-$archive_version-$(compiler_tag)-$(flags_hash "${archive_flags[@]}")"
cached_build libarchive libarchive "$archive_version" "$archive_prefix" lib/libarchive_static.a . \
    build_prefix "${archive_flags[@]}"

# pugixml, static, for installer scripts (stb_image needs no build: Debian's
# libstb-dev headers serve this build as they serve the Linux one).
pugixml_version=$(source_version pugixml)
pugixml_flags=(-DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF)
pugixml_prefix="$cache/pugixml-mingw-$pugixml_version-$(compiler_tag)-$(flags_hash "${pugixml_flags[@]}")"
cached_build pugixml pugixml "$pugixml_version" "$pugixml_prefix" lib/libpugixml.a . \
    build_prefix "${pugixml_flags[@]}"

# GoogleTest and GoogleMock from Debian's sources in /usr/src/googletest, with
# GoogleTest's Win32 locking rather than pthreads.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest_flags=(-Dgtest_disable_pthreads=ON -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON)
gtest_prefix="$cache/gtest-mingw-$gtest_version-$(compiler_tag)-$(flags_hash "${gtest_flags[@]}")"
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest $gtest_version for mingw (once; cached in $gtest_prefix)"
    build_prefix "$gtest_prefix" /usr/src/googletest "${gtest_flags[@]}"
fi

# The Linux loader runs Windows games under Wine: its Wine test belongs to
# this stage, so build it (in the normal build folder) first.
echo "== Linux loader (build)"
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target loader

echo "== Windows build (build-windows)"
# CMake takes the environment's flags into its cache when the folder is
# first configured and keeps them. This script passes none, so a cache that
# holds some was made with flags from elsewhere (an earlier package build's,
# say): it is not reused, the folder is configured and built afresh.
foreign_flags=$(grep -E '^CMAKE_(C|CXX|RC|EXE_LINKER|SHARED_LINKER|MODULE_LINKER|STATIC_LINKER)_FLAGS:[A-Z]+=.+' \
                    build-windows/CMakeCache.txt 2>/dev/null | tr '\n' ' ' || true)
if [ -n "$foreign_flags" ]; then
    echo "windows: build-windows was configured with flags from elsewhere (${foreign_flags% }); configuring it afresh"
    rm -rf build-windows/CMakeCache.txt build-windows/CMakeFiles
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
    -DFREETYPE_LIBRARY="$ft_prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$ft_prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$ft_prefix/include/freetype2" \
    -DTALLOWICK_FREETYPE_LINK_LIBRARIES="$zlib_prefix/lib/libz.a" \
    -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DLibArchive_INCLUDE_DIR="$archive_prefix/include" \
    -DLibArchive_LIBRARY="$archive_prefix/lib/libarchive_static.a" \
    -DPUGIXML_INCLUDE_DIR="$pugixml_prefix/include" \
    -DPUGIXML_LIBRARY="$pugixml_prefix/lib/libpugixml.a" \
    -DTALLOWICK_ARCHIVE_LINK_LIBRARIES="$zstd_prefix/lib/libzstd.a;$xz_prefix/lib/liblzma.a;$bzip2_prefix/lib/libbz2.a;$zlib_prefix/lib/libz.a" \
    -DTALLOWICK_LINUX_LOADER="$root/build/loader.exe" -DTALLOWICK_BENCHMARKS=ON >/dev/null
cmake --build build-windows -j "$jobs"
[ "$build_only" = 1 ] && exit 0

echo "== Windows tests under Wine"
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine.XXXXXX")
xvfb_pid=
cleanup() {
    WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server; -displayfd picks a free display number without races.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# A fresh 64-bit Wine prefix, quiet, with one wineserver kept running so each
# test does not pay for a cold start. Wine's own chatter goes to a file.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko install prompts
# Wine turns narrow text into file names with the Unix side's locale: UTF-8,
# as the program's manifest declares. Its recycle bin is the freedesktop
# trash below XDG_DATA_HOME: a private one, not the user's.
export LANG=C.UTF-8 XDG_DATA_HOME="$work/xdg-data"
mkdir -p "$XDG_DATA_HOME"
export TALLOWICK_WINE_LOG="$work/wine.log"
wineserver -p >>"$TALLOWICK_WINE_LOG" 2>&1 || true
wineboot --init >>"$TALLOWICK_WINE_LOG" 2>&1
# Wine links the prefix's profile folders (Documents, Desktop and the rest)
# to the real home; every test here points them into the run's own folder,
# so nothing a test moves, deletes or undoes can reach the user's files.
. tests/windows/profile_links.sh
point_profile_links "$work/profile"

status=0
(cd build-windows && ctest --output-on-failure -j 1) || status=$?
if [ "$status" != 0 ]; then
    echo "windows: tests failed; last lines of Wine's log:" >&2
    tail -n 30 "$TALLOWICK_WINE_LOG" >&2 || true
fi
exit "$status"
