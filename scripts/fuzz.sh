#!/usr/bin/env bash
# Builds the INI store's libFuzzer target with clang in build-fuzz and runs it
# for about a minute on a copy of the seed corpus (the tree's corpus is left
# as it is). Exits non-zero when the fuzzer finds a crash or a broken property.
# Optional argument: the run time in seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTALLOWICK_FUZZ=ON -DTALLOWICK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target ini_fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/fuzz/corpus/* "$work/corpus/"

# libFuzzer exits non-zero on a crash, a sanitizer report or a failed check;
# the input that caused it is kept in build-fuzz/crashes for a re-run.
if ! build-fuzz/tests/fuzz/ini_fuzz -max_total_time="$seconds" -max_len=4096 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus"; then
    mkdir -p build-fuzz/crashes
    cp "$work"/artifacts/* build-fuzz/crashes/ 2>/dev/null || true
    echo "fuzz run failed; inputs kept in build-fuzz/crashes" >&2
    exit 1
fi
echo "fuzz run clean"
