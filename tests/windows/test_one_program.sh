#!/usr/bin/env bash
# One program per data directory under Wine: a second tallowick.exe started
# with an archive while the first runs hands it to the first (through the
# data directory's named mutex and a message to the first's hidden window)
# and ends with 0; the first offers to install it into its loaded pack. A
# second start without files ends with 0 too, and the first stays.
#   test_one_program.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-one-program.XXXXXX")
. "$(dirname "$0")/lib.sh"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

mkdir -p "$work/Downloads" "$work/Tex/Data" "$work/games/Demo/Data"
echo texture >"$work/Tex/Data/tex.txt"
(cd "$work/Tex" && bsdtar -a -cf "$work/Downloads/Tex.zip" Data) || fail "bsdtar could not make the archive"
redirect_profile_links "$work/profile"
redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
archive=$(winepath -w "$work/Downloads/Tex.zip")

mkdir -p "$data/mods/Demo/_global" "$data/mods/Demo/Night"
game_dir=$(winepath -w "$work/games/Demo")
printf '[game]\nPath = "%s\\\\demo.exe"\nCWD = "%s\\\\"\n' "${game_dir//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Demo/config.ini"

(cd "$work" && exec wine "$program" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!
wait_for_window "$pid"

# Lines end with CR LF on Windows.
has_line() { tr -d '\r' <"$1" | grep -qxF "$2"; }
wait_for_line() {
    for _ in $(seq 50); do has_line "$work/stdout.txt" "$1" && return 0; sleep 0.2; done
    fail "no line \"$1\"; output: $(cat "$work/stdout.txt")"
}

for attempt in 1 2 3; do
    click 600 400; click 22 28; click 45 76; click 147 79
    has_line "$work/stdout.txt" "[ INFO ] Demo (1 packs) loaded!" && break
    [ "$attempt" = 3 ] && fail "the game was not loaded; output: $(cat "$work/stdout.txt")"
done
for attempt in 1 2 3; do
    click 600 400; click 61 28; click 86 75; click 190 75
    has_line "$work/stdout.txt" "[ INFO ] Pack Night loaded!" && break
    [ "$attempt" = 3 ] && fail "the pack was not loaded; output: $(cat "$work/stdout.txt")"
done

# A later start: it must end by itself, with 0.
later_start() {  # ARGS...
    set +e
    (cd "$work/Downloads" && exec timeout 60 wine "$program" "$@" >"$work/later.txt" 2>>"$work/wine.txt")
    later_status=$?
    set -e
}

later_start "$archive"
[ "$later_status" = 0 ] || fail "the start with an archive ended with $later_status; output: $(cat "$work/later.txt")"
has_line "$work/later.txt" "[ INFO ] Handed 1 file to the program already running for this data directory." ||
    fail "the later start's line is missing: $(cat "$work/later.txt")"
wait_for_line "[ INFO ] Another start of the program opened \"$archive\"."
sleep 0.5
click 476 280
wait_for_line "[ INFO ] Installed Tex into Night (1 file, 8 bytes)"
[ "$(cat "$data/mods/Demo/Night/Tex/Data/tex.txt")" = texture ] || fail "the mod is not in the pack"

later_start
[ "$later_status" = 0 ] || fail "the start without files ended with $later_status; output: $(cat "$work/later.txt")"
has_line "$work/later.txt" "[ INFO ] The program already runs for this data directory: its window was raised." ||
    fail "the raise's line is missing: $(cat "$work/later.txt")"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the first program ended"
echo "PASS: under Wine a second start handed its archive to the first and ended, one without files raised it"
