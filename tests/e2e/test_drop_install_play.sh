#!/usr/bin/env bash
# Mods dropped on the window, end to end: load a game and a pack, show the
# mod windows, drop an archive on "Pack Mods" as a file manager would (the X
# drag-and-drop protocol, from the test's own drag source), and the pack
# holds the new mod; another dropped on "Global Mods" goes into the global
# mods; "Play" with the real loader, and the game sees both mods' files. Run as   bash test_drop_install_play.sh PROGRAM FAKE_LOADER LOADER
source "$(dirname "$0")/lib.sh" "$@"
[ -n "${3:-}" ] || e2e_fail "no loader given"
real_loader=$(realpath "$3")
# The drag source is built with the tests, beside the fake loader.
xdnd_drop="$(dirname "$E2E_LOADER")/xdnd_drop"
[ -x "$xdnd_drop" ] || { echo "SKIP: no drag source ($xdnd_drop; it needs Xlib's headers)"; exit 77; }
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# Places in the window with the built-in font (see lib.sh).
GLOBAL_MODS="235 300"             # inside Global Mods (60-410 x 60-460)
PACK_MODS="585 300"               # inside Pack Mods (410-760 x 60-460)

e2e_skip_without_namespaces "$real_loader"

# The game records what its folder shows.
game="$E2E_DIR/Games/Demo"
record="$E2E_DIR/record.txt"
mkdir -p "$game/Data"
cat >"$game/game.sh" <<GAME
#!/bin/sh
{
    echo "cwd=\$(pwd)"
    for f in Data/d.txt Data/sky.txt Data/hd.txt; do echo "\$f=\$(cat "\$f" 2>/dev/null || echo -)"; done
} >"$record.part"
mv "$record.part" "$record"
GAME
chmod +x "$game/game.sh"
echo game >"$game/Data/d.txt"

mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"
cp "$real_loader" "$E2E_WORK/loader.exe"

# The download: a zip with a wrapper folder, in a folder with a space.
mkdir -p "$E2E_DIR/src/night-sky/Data" "$E2E_DIR/My Downloads"
echo mod >"$E2E_DIR/src/night-sky/Data/d.txt"
echo stars >"$E2E_DIR/src/night-sky/Data/sky.txt"
archive="$E2E_DIR/My Downloads/night-sky.zip"
(cd "$E2E_DIR/src" && bsdtar -a -cf "$archive" night-sky)
# One without a wrapper folder, for the global mods.
mkdir -p "$E2E_DIR/src/hd/Data"
echo sharp >"$E2E_DIR/src/hd/Data/hd.txt"
global_archive="$E2E_DIR/My Downloads/hd-textures.tar.gz"
(cd "$E2E_DIR/src/hd" && bsdtar -a -cf "$global_archive" Data)

e2e_start_display
e2e_start_program

e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"
e2e_click $MODS
sleep 0.3

# The pointer goes there first, as a hand on a mouse moves it: X sends the
# window no motion during a drag, and the program asks where the pointer is.
# SDL keeps that answer until the device moves again, which a warp (xdotool
# mousemove) is not: a step of the device (mousemove_relative) follows.
point_at() {  # x y
    xdotool mousemove --sync "$1" "$2"
    xdotool mousemove_relative -- 1 0
    xdotool mousemove_relative -- -1 0
    sleep 0.2
}
point_at $PACK_MODS
"$xdnd_drop" $PACK_MODS "$archive" || e2e_fail "the drop was not taken"
e2e_wait_for 20 "the install's line" \
    e2e_stdout_has_line "[ INFO ] Installed night-sky into Night (2 files, 10 bytes)"
e2e_assert_eq "$(cat "$mods/Night/night-sky/Data/sky.txt")" "stars" "the installed mod's file"
[ ! -e "$mods/_global/night-sky" ] || e2e_fail "the mod went into the global mods"

point_at $GLOBAL_MODS
"$xdnd_drop" $GLOBAL_MODS "$global_archive" || e2e_fail "the second drop was not taken"
e2e_wait_for 20 "the second install's line" \
    e2e_stdout_has_line "[ INFO ] Installed hd-textures into the global mods (1 file, 6 bytes)"
e2e_assert_eq "$(cat "$mods/_global/hd-textures/Data/hd.txt")" "sharp" "the global mod's file"

e2e_click $NOWHERE
e2e_click $PLAY
e2e_wait_for 20 "the game's record" test -s "$record"
expected=$(printf '%s\n' "cwd=$game" "Data/d.txt=mod" "Data/sky.txt=stars" "Data/hd.txt=sharp")
e2e_assert_eq "$(cat "$record")" "$expected" "what the game saw"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
