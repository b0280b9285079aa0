#!/usr/bin/env bash
# "Open with", end to end: the program started with an archive (a relative
# path) in a folder of the user's opens its window as usual, the archive
# waits for a pack with its line, and that folder's "fonts" folder stays
# where it is. Once a game and its pack are loaded the program offers to
# install the archive; "Install" puts it into the pack.
# Run as   bash test_open_with.sh PROGRAM FAKE_LOADER [LOADER]
source "$(dirname "$0")/lib.sh" "$@"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# Places in the window with the built-in font (see lib.sh).
OFFER_INSTALL="476 280"           # "Install" of the offer, which opens at (440, 210)

downloads="$E2E_DIR/Downloads"
mkdir -p "$downloads/fonts" "$E2E_DIR/src/Data" "$E2E_DIR/Games/Demo/Data"
echo "the user's" >"$downloads/fonts/Mine.ttf"
echo texture >"$E2E_DIR/src/Data/tex.txt"
(cd "$E2E_DIR/src" && bsdtar -a -cf "$downloads/Tex.7z" Data)
mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$E2E_DIR/Games/Demo/game.sh" "$E2E_DIR/Games/Demo" >"$mods/config.ini"

e2e_start_display
(cd "$downloads" && exec env XDG_DATA_HOME="$E2E_XDG" XDG_CACHE_HOME="$E2E_XDG/cache" "$E2E_PROGRAM" Tex.7z) \
    >"$E2E_STDOUT" 2>"$E2E_STDERR" &
E2E_PID=$!
timeout 20 xdotool search --sync --name '^Tallowick$' >/dev/null || e2e_fail "the window did not appear"
e2e_wait_for 20 "the first frame" e2e_pixel_is 640 300 "30 30 30"

e2e_wait_for_line "[ INFO ] Load a pack to install \"$downloads/Tex.7z\" into it."
[ -f "$downloads/fonts/Mine.ttf" ] || e2e_fail "the working folder's fonts folder was moved"
[ ! -e "$E2E_DATA/fonts" ] || e2e_fail "a fonts folder went into the data directory"

e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"
sleep 0.3
e2e_click $OFFER_INSTALL
e2e_wait_for_line "[ INFO ] Installed Tex into Night (1 file, 8 bytes)"
e2e_assert_eq "$(cat "$mods/Night/Tex/Data/tex.txt")" "texture" "the installed mod's file"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
