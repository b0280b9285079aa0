#!/usr/bin/env bash
# Builds what users install, into dist/:
#   - the Debian package (dist/tallowick_VERSION_ARCH.deb), with Debian's
#     hardening flags, in build-package;
#   - the Windows installer (dist/tallowick-VERSION-setup.exe), from the
#     Windows build (scripts/windows.sh --build, build-windows).
#   scripts/package.sh           both
#   scripts/package.sh --deb     the Debian package only
#   scripts/package.sh --windows the Windows installer only
set -euo pipefail
cd "$(dirname "$0")/.."

want_deb=1 want_windows=1
case "${1:-}" in
    --deb) want_windows=0 ;;
    --windows) want_deb=0 ;;
    "") ;;
    *) echo "usage: scripts/package.sh [--deb|--windows]" >&2; exit 64 ;;
esac
mkdir -p dist

if [ "$want_deb" = 1 ]; then
    scripts/setup.sh
    echo "== Debian package (build-package)"
    # The flags Debian builds its own packages with (hardening included),
    # for this build only: they are read into variables and passed to CMake,
    # never exported, so the Windows stage's compilers never see them.
    deb_flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    deb_cflags=$(deb_flag CFLAGS) deb_cxxflags=$(deb_flag CXXFLAGS)
    deb_cppflags=$(deb_flag CPPFLAGS) deb_ldflags=$(deb_flag LDFLAGS)
    # Passed on every run (CMake reads the environment's flags only once);
    # CPPFLAGS (_FORTIFY_SOURCE) joins the compile flags.
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_C_FLAGS="$deb_cflags $deb_cppflags" -DCMAKE_CXX_FLAGS="$deb_cxxflags $deb_cppflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$deb_ldflags" \
        -DTALLOWICK_PACKAGE=ON -DTALLOWICK_TESTS=OFF >/dev/null
    cmake --build build-package -j "$(nproc)"
    rm -rf build-package/dist
    (cd build-package && cpack -G DEB >/dev/null)
    rm -f dist/tallowick_*.deb
    cp build-package/dist/tallowick_*.deb dist/
    ls dist/tallowick_*.deb
fi

if [ "$want_windows" = 1 ]; then
    scripts/windows.sh --build
    rm -f dist/tallowick-*-setup.exe
    cp build-windows/tallowick-*-setup.exe dist/
    ls dist/tallowick-*-setup.exe
fi
