#!/usr/bin/env bash
# Builds and runs every test on a Debian 12 machine, installing what is
# missing first: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package (checked, installed, used
# and purged on this machine), short fuzz runs of the INI store and of the
# font loading, and the Windows build with its tests (the installer's too)
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --npm
# The emoji font lets the test of which font draws which character run; the
# rest of the suite does without it.
scripts/emoji-font.sh >/dev/null ||
    echo "test: no emoji font; the test that needs it is skipped" >&2
jobs=$(nproc)

run_suite() {  # build folder, extra cmake arguments...
    local dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== tests"
run_suite build
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-sanitize -DTALLOWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== packages, as the README builds them; the Debian one checked, installed, used, purged"
scripts/package.sh
if [ "$(id -u)" = 0 ]; then
    bash tests/package/test_deb.sh dist/tallowick_*.deb
else
    sudo bash tests/package/test_deb.sh dist/tallowick_*.deb
fi
echo "== fuzz runs of the INI store, the font loading and the atlas cache (about three minutes)"
scripts/fuzz.sh
echo "== Windows build and its tests under Wine"
scripts/windows.sh
