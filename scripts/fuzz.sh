#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each on a
# copy of its seed corpus (the tree is left as it is):
#   ini_fuzz   the INI store, seeds in tests/fuzz/corpus;
#   font_fuzz  the font-loading path (the file check, then FreeType through
#              ImGui's atlas build), seeded with the system's Noto fonts
#              (Noto Sans, the Noto Sans CJK collection) and the emoji font
#              when scripts/emoji-font.sh has fetched it;
#   atlas_cache_fuzz  the reader of the font atlas cache, seeded with a real
#              cache file that the fuzzer itself writes from Noto Sans;
#   order_fuzz the reader of load order files, seeds in tests/fuzz/order-corpus;
#   key_values_fuzz  the reader of Steam's library and manifest files, seeds
#              in tests/fuzz/steam-corpus.
# Exits non-zero when a fuzzer finds a crash or a broken property.
# Optional arguments: the run time of each in seconds (defaults 40, 55, 30,
# 15 and 15: the whole stage, builds included, stays near three minutes).
set -euo pipefail
cd "$(dirname "$0")/.."

ini_seconds=${1:-40}
font_seconds=${2:-55}
atlas_seconds=${3:-30}
order_seconds=${4:-15}
steam_seconds=${5:-15}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTALLOWICK_FUZZ=ON -DTALLOWICK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target ini_fuzz font_fuzz atlas_cache_fuzz order_fuzz key_values_fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_fuzzer() {  # name seconds corpus-folder libFuzzer-options...
    local name=$1 seconds=$2 corpus=$3
    shift 3
    mkdir -p "$work/$name-artifacts"
    echo "== $name for $seconds s ($(ls "$corpus" | wc -l) seeds)"
    # libFuzzer exits non-zero on a crash, a sanitizer report or a failed
    # check; the input that caused it is kept in build-fuzz/crashes.
    if ! "build-fuzz/tests/fuzz/$name" -max_total_time="$seconds" \
            -artifact_prefix="$work/$name-artifacts/" -print_final_stats=1 "$@" "$corpus"; then
        mkdir -p build-fuzz/crashes
        cp "$work/$name-artifacts"/* build-fuzz/crashes/ 2>/dev/null || true
        echo "$name: fuzz run failed; inputs kept in build-fuzz/crashes" >&2
        exit 1
    fi
}

mkdir -p "$work/ini-corpus"
cp tests/fuzz/corpus/* "$work/ini-corpus/"
run_fuzzer ini_fuzz "$ini_seconds" "$work/ini-corpus" -max_len=4096

# The real fonts as seeds, taken from the system at run time (some 20 MB,
# not kept in the tree). Inputs made from them stay under 1 MB, libFuzzer's
# default; the CJK collection runs whole as a seed. The program's log lines
# go to standard output, which the fuzzer closes (-close_fd_mask=1).
mkdir -p "$work/font-corpus"
for font in /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf \
            /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
            "${XDG_CACHE_HOME:-$HOME/.cache}"/tallowick/noto-emoji-*/NotoEmoji-Regular.ttf; do
    [ -f "$font" ] && cp "$font" "$work/font-corpus/"
done
run_fuzzer font_fuzz "$font_seconds" "$work/font-corpus" -close_fd_mask=1

# The seed is written by the fuzzer at start-up (a run of no inputs).
mkdir -p "$work/atlas-corpus"
TALLOWICK_FUZZ_SEED_FOLDER="$work/atlas-corpus" build-fuzz/tests/fuzz/atlas_cache_fuzz -runs=0 \
    "$work/atlas-corpus" >/dev/null 2>&1
run_fuzzer atlas_cache_fuzz "$atlas_seconds" "$work/atlas-corpus" -close_fd_mask=1

mkdir -p "$work/order-corpus"
cp tests/fuzz/order-corpus/* "$work/order-corpus/"
run_fuzzer order_fuzz "$order_seconds" "$work/order-corpus" -max_len=4096

mkdir -p "$work/steam-corpus"
cp tests/fuzz/steam-corpus/* "$work/steam-corpus/"
run_fuzzer key_values_fuzz "$steam_seconds" "$work/steam-corpus" -max_len=4096
echo "fuzz runs clean"
