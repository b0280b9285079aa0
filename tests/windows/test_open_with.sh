#!/usr/bin/env bash
# "Open with" under Wine: tallowick.exe started with an archive as its
# argument, in a folder that is not its own, opens its window as usual, and
# the archive waits for a pack with its line; the "fonts" folder of that
# working folder (the user's own there) is not moved into the data
# directory. Once a game and its pack are loaded the program offers to
# install the archive, and "Install" puts it into the pack.
#   test_open_with.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-open-with.XXXXXX")
. "$(dirname "$0")/lib.sh"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# The game's folder has a Data folder, so the archive's Data is no wrapper.
mkdir -p "$work/Downloads/fonts" "$work/Tex/Data" "$work/games/Demo/Data"
echo "the user's" >"$work/Downloads/fonts/Mine.ttf"
echo texture >"$work/Tex/Data/tex.txt"
(cd "$work/Tex" && bsdtar -a -cf "$work/Downloads/Tex.zip" Data) || fail "bsdtar could not make the archive"
redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
archive=$(winepath -w "$work/Downloads/Tex.zip")

# A game with the pack Night, as the program writes them.
mkdir -p "$data/mods/Demo/_global" "$data/mods/Demo/Night"
game_dir=$(winepath -w "$work/games/Demo")
printf '[game]\nPath = "%s\\\\demo.exe"\nCWD = "%s\\\\"\n' "${game_dir//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Demo/config.ini"

(cd "$work/Downloads" && exec wine "$program" "$archive" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!
wait_for_window "$pid"

# Lines end with CR LF on Windows.
has_line() { tr -d '\r' <"$work/stdout.txt" | grep -qxF "$1"; }
wait_for_line() {
    for _ in $(seq 50); do has_line "$1" && return 0; sleep 0.2; done
    fail "no line \"$1\"; output: $(cat "$work/stdout.txt")"
}
wait_for_line "[ INFO ] Load a pack to install \"$archive\" into it."
[ -f "$work/Downloads/fonts/Mine.ttf" ] || fail "the working folder's fonts folder was moved"
[ ! -e "$data/fonts/Mine.ttf" ] || fail "the working folder's font went into the data directory"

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

# The offer opens at (440, 210); its "Install" is the first button.
sleep 0.5
import -window root "$(dirname "$program")/wine-open-with.png"
click 476 280
wait_for_line "[ INFO ] Installed Tex into Night (1 file, 8 bytes)"
[ "$(cat "$data/mods/Demo/Night/Tex/Data/tex.txt")" = texture ] || fail "the mod is not in the pack"
[ -f "$work/Downloads/Tex.zip" ] || fail "the archive is gone"
echo "PASS: started with an archive under Wine, it waited for a pack and went into it"
