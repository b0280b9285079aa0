#!/usr/bin/env bash
# Builds and runs every test on a Debian 12 machine, installing what is
# missing first: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, short fuzz runs of the INI store and of the
# font loading, and the Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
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
echo "== fuzz runs of the INI store and of the font loading (about two minutes)"
scripts/fuzz.sh
echo "== Windows build and its tests under Wine"
scripts/windows.sh
