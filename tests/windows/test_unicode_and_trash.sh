#!/usr/bin/env bash
# The Windows program under Wine with a data directory whose path holds "é"
# and "日本" (as in C:\Users\José): it reads its settings and the default game
# from there, File > Delete puts the game into the recycle bin (Wine keeps it
# in $XDG_DATA_HOME/Trash on the Unix side), and File > Exit ends it with
# status 0.
#   test_unicode_and_trash.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY, WINEPREFIX, XDG_DATA_HOME and a UTF-8 locale (LANG); run by
# scripts/windows.sh through ctest.
set -euo pipefail
program=$1
: "${XDG_DATA_HOME:?needs XDG_DATA_HOME, where Wine keeps its trash}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-unicode.XXXXXX")
. "$(dirname "$0")/lib.sh"

appdata="$work/José 日本/AppData"
data="$appdata/Quornhal/tallowick"
mkdir -p "$data/mods/Demo/_global" "$work/run" "$work/games/Demo"
echo "stand-in" >"$work/games/Demo/demo.exe"
redirect_appdata "$appdata"
game_exe=$(winepath -w "$work/games/Demo/demo.exe")
game_dir=$(winepath -w "$work/games/Demo")
printf '[game]\nPath = "%s"\nCWD = "%s\\\\"\n' "${game_exe//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Demo/config.ini"
printf '[core]\ndefault_game = "Demo"\nversion = "v0.4.0-alpha"\n\n[colors]\nbackground_r = "30"\nbackground_g = "30"\nbackground_b = "30"\nbackground_a = "255"\n' \
    >"$data/config.ini"

(cd "$work/run" && exec wine "$program" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!

wait_for_window "$pid"

# Read through the path with "é" and "日本": the default game is loaded.
grep -qF '[ INFO ] Default game Demo (0 packs) loaded!' "$work/stdout.txt" ||
    fail "the default game was not loaded from the data directory; output: $(cat "$work/stdout.txt")"


# ImGui's 13-pixel font (no fonts installed): with a game loaded the File
# menu's "Delete Demo" sits below "Open Demo On Startup".
open_file_menu
click 60 179
for _ in $(seq 50); do [ -e "$data/mods/Demo" ] || break; sleep 0.2; done
[ -e "$data/mods/Demo" ] && fail "the game folder is still there; output: $(cat "$work/stdout.txt")"
[ -f "$XDG_DATA_HOME/Trash/files/Demo/config.ini" ] ||
    fail "the game is not in the trash: $(ls -R "$XDG_DATA_HOME/Trash" 2>&1 | head -20)"
grep -qF 'deleted for good' "$work/stdout.txt" && fail "the recycle bin refused the game"

# File > Exit, without a game loaded the last item, right under "Minimize".
open_file_menu
click 28 179
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS: data directory under \"José 日本\" read; the deleted game is in the trash; exit status 0"
