#!/usr/bin/env bash
# Builds the Windows program on a Debian 12 machine with mingw-w64 and runs
# its tests under Wine in a private X server. The result is
# build-windows/tallowick.exe, one self-contained executable.
#   scripts/windows.sh          set up, build, test
#   scripts/windows.sh --build  set up and build only
# SDL2, FreeType and GoogleTest are built once for mingw from Debian's
# sources and kept in ~/.cache/tallowick (XDG_CACHE_HOME); nothing is written
# into the tree but build-windows/.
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

# SDL2, static, from Debian's source package: video, events and timer (and
# what they need); no audio, joystick, haptic or sensor.
sdl_dsc=$(apt-get source --print-uris libsdl2 2>/dev/null |
          grep -o "libsdl2_[^' %]*\.dsc" | head -1)
[ -n "$sdl_dsc" ] || { echo "windows: no libsdl2 source package (deb-src?)" >&2; exit 1; }
sdl_version=${sdl_dsc#libsdl2_}; sdl_version=${sdl_version%.dsc}
sdl_flags=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_CCACHE=OFF
           -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF
           -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIRECTX=OFF -DSDL_XINPUT=OFF
           -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF
           -DSDL_VULKAN=OFF)
sdl_prefix="$cache/sdl2-mingw-$sdl_version-$(compiler_tag)-$(flags_hash "${sdl_flags[@]}")"
if [ ! -f "$sdl_prefix/lib/cmake/SDL2/SDL2Config.cmake" ]; then
    echo "== SDL2 $sdl_version for mingw (once; cached in $sdl_prefix)"
    src=$(mktemp -d "$cache/.source.XXXXXX")
    (cd "$src" && apt-get source -qq --download-only libsdl2 >/dev/null 2>&1 &&
        dpkg-source -x "$sdl_dsc" sdl >/dev/null 2>&1) ||
        { echo "windows: cannot fetch the libsdl2 sources" >&2; rm -rf "$src"; exit 1; }
    build_prefix "$sdl_prefix" "$src/sdl" "${sdl_flags[@]}"
    rm -rf "$src"
fi

# FreeType, static, from Debian's source package, without the optional
# libraries (zlib, bzip2, PNG, HarfBuzz, Brotli): the fonts are plain
# TrueType and OpenType files.
ft_dsc=$(apt-get source --print-uris freetype 2>/dev/null |
         grep -o "freetype_[^' %]*\.dsc" | head -1)
[ -n "$ft_dsc" ] || { echo "windows: no freetype source package (deb-src?)" >&2; exit 1; }
ft_version=${ft_dsc#freetype_}; ft_version=${ft_version%.dsc}
ft_flags=(-DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
          -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
ft_prefix="$cache/freetype-mingw-$ft_version-$(compiler_tag)-$(flags_hash "${ft_flags[@]}")"
if [ ! -f "$ft_prefix/lib/libfreetype.a" ]; then
    echo "== FreeType $ft_version for mingw (once; cached in $ft_prefix)"
    src=$(mktemp -d "$cache/.source.XXXXXX")
    (cd "$src" && apt-get source -qq --download-only freetype >/dev/null 2>&1 &&
        dpkg-source -x "$ft_dsc" freetype >/dev/null 2>&1) ||
        { echo "windows: cannot fetch the freetype sources" >&2; rm -rf "$src"; exit 1; }
    build_prefix "$ft_prefix" "$src/freetype" "${ft_flags[@]}"
    rm -rf "$src"
fi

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
    -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DTALLOWICK_LINUX_LOADER="$root/build/loader.exe" >/dev/null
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

status=0
(cd build-windows && ctest --output-on-failure -j 1) || status=$?
if [ "$status" != 0 ]; then
    echo "windows: tests failed; last lines of Wine's log:" >&2
    tail -n 30 "$TALLOWICK_WINE_LOG" >&2 || true
fi
exit "$status"
