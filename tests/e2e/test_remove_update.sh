#!/usr/bin/env bash
# Keeping a pack, end to end: a new version installed through Install Mod
# (Ctrl+I, the path typed, Enter) updates the old one, which keeps its place
# and its off state in the order file and goes to the trash; a folder mod's
# "X" in Global Mods takes it, with all it holds, to the trash.
source "$(dirname "$0")/lib.sh" "$@"

# Places in the window with the built-in font (see lib.sh).
INSTALL_PATH_FIELD="850 113"      # the Install Mod window at its first place
FIRST_GLOBAL_FOLDER_X="398 115"   # "X" of a folder row, the first of Global Mods

executable="$E2E_DIR/Games/Demo/demo.sh"
mkdir -p "$(dirname "$executable")"
printf '#!/bin/sh\n' >"$executable"
chmod +x "$executable"
game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global/Old Textures/textures/sky" "$game_folder/Night/RedMenu-1.2" "$game_folder/Night/Trees"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
    >"$game_folder/config.ini"
echo old >"$game_folder/Night/RedMenu-1.2/menu.txt"
echo trees >"$game_folder/Night/Trees/trees.txt"
echo sky >"$game_folder/_global/Old Textures/textures/sky/sky.dds"
mkdir -p "$E2E_DATA/order/Demo"
printf -- '-RedMenu-1.2\n+Trees\n' >"$E2E_DATA/order/Demo/Night.txt"
# The new version as downloaded: two entries at its top, so no wrapper.
download="$E2E_DIR/Downloads/RedMenu-1.3"
mkdir -p "$download/Data"
echo new >"$download/menu.txt"
echo dds >"$download/Data/menu.dds"

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

xdotool key ctrl+i
sleep 0.3
e2e_click $INSTALL_PATH_FIELD
e2e_type "$download"
xdotool key Return
e2e_wait_for 20 "the update's line" grep -qF \
    "[ INFO ] Updated RedMenu-1.2 to RedMenu-1.3 in Night (2 files, 8 bytes): the old one went to the trash." \
    "$E2E_STDOUT"
e2e_assert_eq "$(cat "$E2E_DATA/order/Demo/Night.txt")" "$(printf -- '-RedMenu-1.3\n+Trees')" \
    "the order file: the new version in the old one's place, off as it was"
[ -e "$game_folder/Night/RedMenu-1.3/menu.txt" ] || e2e_fail "the new version is not installed"
[ ! -e "$game_folder/Night/RedMenu-1.2" ] || e2e_fail "the old version is still installed"
e2e_assert_eq "$(cat "$E2E_XDG/Trash/files/RedMenu-1.2/menu.txt")" old "the old version in the trash"
xdotool key Escape

# "Mods", then the X of the global folder mod.
e2e_click $MODS
e2e_click $FIRST_GLOBAL_FOLDER_X
e2e_wait_for_line "[ INFO ] Removed Old Textures from the global mods: it went to the trash."
[ ! -e "$game_folder/_global/Old Textures" ] || e2e_fail "the folder mod is still there"
e2e_assert_eq "$(cat "$E2E_XDG/Trash/files/Old Textures/textures/sky/sky.dds")" sky \
    "the folder mod, with all it held, in the trash"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
