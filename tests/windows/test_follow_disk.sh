#!/usr/bin/env bash
# The open mod windows follow the disk under Wine (ReadDirectoryChangesW): a
# mod installed by a second tallowick.exe with --install shows in Pack Mods
# without a click, and leaves it when removed outside the program.
#   test_follow_disk.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-follow.XXXXXX")
. "$(dirname "$0")/lib.sh"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

mkdir -p "$work/Tex/Data" "$work/games/Demo/Data"
echo texture >"$work/Tex/Data/tex.txt"
(cd "$work" && bsdtar -a -cf "$work/Tex.zip" Tex) || fail "bsdtar could not make the archive"
redirect_appdata "$work/appdata"
redirect_profile_links "$work/profile"
data="$work/appdata/Quornhal/tallowick"
archive=$(winepath -w "$work/Tex.zip")
mkdir -p "$data/mods/Demo/_global" "$data/mods/Demo/Night"
game_dir=$(winepath -w "$work/games/Demo")
printf '[game]\nPath = "%s\\\\demo.exe"\nCWD = "%s\\\\"\n' "${game_dir//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Demo/config.ini"

(cd "$work" && exec wine "$program" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!
wait_for_window "$pid"

has_line() { tr -d '\r' <"$work/stdout.txt" | grep -qxF "$1"; }
# With ImGui's built-in font: File > Load Game > Demo, Packs > Load Pack >
# Night. (Menus can miss a click while Wine is busy: tried again.)
for attempt in 1 2 3; do
    click 600 400; click 22 28; click 45 76; click 147 79
    has_line "[ INFO ] Demo (1 packs) loaded!" && break
    [ "$attempt" = 3 ] && fail "the game was not loaded; output: $(cat "$work/stdout.txt")"
done
for attempt in 1 2 3; do
    click 600 400; click 61 28; click 86 75; click 190 75
    has_line "[ INFO ] Pack Night loaded!" && break
    [ "$attempt" = 3 ] && fail "the pack was not loaded; output: $(cat "$work/stdout.txt")"
done
click 600 400; click 117 28; click 900 600
sleep 1

# The first row of Pack Mods, beside Global Mods at their first place.
row_picture() { import -window "$window" -crop 345x14+412+108 -depth 8 rgb:- 2>/dev/null | md5sum; }
empty_row=$(row_picture)

wine "$program" --install "$archive" --game Demo --pack Night >"$work/install.txt" 2>&1 ||
    fail "--install failed: $(cat "$work/install.txt")"
[ -f "$data/mods/Demo/Night/Tex/Data/tex.txt" ] || fail "the mod was not installed"
shown=0
for _ in $(seq 50); do
    [ "$(row_picture)" != "$empty_row" ] && { shown=1; break; }
    sleep 0.2
done
[ "$shown" = 1 ] || fail "the installed mod did not show in Pack Mods"

rm -rf "$data/mods/Demo/Night/Tex"
gone=0
for _ in $(seq 50); do
    [ "$(row_picture)" = "$empty_row" ] && { gone=1; break; }
    sleep 0.2
done
[ "$gone" = 1 ] || fail "the removed mod stayed in Pack Mods"
echo "PASS: the open mod windows followed an install from the command line and a removal"
