#!/usr/bin/env bash
# The Windows program under Wine: starts with an empty data directory of its
# own, shows its window (screenshot beside the program: wine-window.png),
# registers a game through the New Game wizard, finds it loaded afterwards,
# and ends with status 0 after File > Exit.
#   test_new_game.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY (an X server without a window manager) and WINEPREFIX; run by
# scripts/windows.sh through ctest.
set -euo pipefail
program=$1
build=$(dirname "$program")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-e2e.XXXXXX")
. "$(dirname "$0")/lib.sh"

# The data directory lives under the roaming application-data folder, which
# Windows takes from the user's shell-folder settings: point it at our folder.
mkdir -p "$work/run" "$work/games/Demo"
echo "stand-in" >"$work/games/Demo/demo.exe"
redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
game_exe=$(winepath -w "$work/games/Demo/demo.exe")

(cd "$work/run" && exec wine "$program" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!

wait_for_window "$pid"
import -window root "$build/wine-window.png"


# Without fonts in the data directory the interface uses ImGui's 13-pixel font:
# File > New Game opens the wizard at (440, 210), 400 x 300.
open_file_menu
click 42 55
click 650 246
xdotool type --delay 20 "Demo" 2>/dev/null
click 650 269
xdotool type --delay 20 "$game_exe" 2>/dev/null
sleep 0.3
import -window root "$build/wine-new-game.png"
click 813 484

for _ in $(seq 50); do [ -f "$data/mods/Demo/config.ini" ] && break; sleep 0.2; done
[ -f "$data/mods/Demo/config.ini" ] || fail "no game file; output: $(cat "$work/stdout.txt")"
[ -d "$data/mods/Demo/_global" ] || fail "no _global folder"
game_dir=$(winepath -w "$work/games/Demo")
expected="[game]
Path = \"${game_exe//\\/\\\\}\"
CWD = \"${game_dir//\\/\\\\}\\\\\""
actual=$(cat "$data/mods/Demo/config.ini")
[ "$actual" = "$expected" ] || fail "game file differs:
$actual
--- expected ---
$expected"
grep -qF '[ INFO ] Finished setup for Demo!' "$work/stdout.txt" ||
    fail "no completion line; output: $(cat "$work/stdout.txt")"

# The new game stays loaded: the File menu now offers "Open Demo On Startup"
# (which exists only while a game is loaded) where a menu without a game has
# nothing; it writes the default game into the settings file.
settings="$data/config.ini"
open_file_menu
click 60 135
for _ in $(seq 25); do grep -qF 'default_game = "Demo"' "$settings" 2>/dev/null && break; sleep 0.2; done
grep -qF 'default_game = "Demo"' "$settings" ||
    fail "the new game is not loaded after Finish; settings file:
$(cat "$settings" 2>/dev/null)"

# File > Exit, the last item of the menu with a game loaded: the program ends
# after that frame, with status 0, and the game is still there.
open_file_menu
click 28 246
wait_for_exit "$pid"
pid=
[ "$status" = 0 ] || fail "exit status $status"
[ -f "$data/mods/Demo/config.ini" ] || fail "the game is gone after File > Exit"
echo "PASS: game created through the wizard under Wine; exit status 0"
