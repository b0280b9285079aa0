#!/usr/bin/env bash
# The keys, sent as a tool sends them (each press and release at once): Ctrl+L
# opens the Load Order window and Escape closes it, Ctrl+I opens Install Mod,
# and Enter finishes the New Pack dialog.
source "$(dirname "$0")/lib.sh" "$@"

LOAD_ORDER_TITLE="600 69"          # the Load Order window's title bar, at its first place
BACKGROUND="30 30 30"
NEW_PACK="87 55"
PACK_NAME_FIELD="656 246"

pixel_is_not() {  # x y "R G B"
    ! e2e_pixel_is "$@"
}

executable="$E2E_DIR/Games/Demo/demo.sh"
mkdir -p "$(dirname "$executable")"
printf '#!/bin/sh\n' >"$executable"
chmod +x "$executable"
game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global" "$game_folder/Night/Trees"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
    >"$game_folder/config.ini"

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"
e2e_pixel_is $LOAD_ORDER_TITLE "$BACKGROUND" || e2e_fail "something is drawn where the Load Order window opens"

xdotool key ctrl+l
e2e_wait_for 5 "the Load Order window" pixel_is_not $LOAD_ORDER_TITLE "$BACKGROUND"
xdotool key Escape
e2e_wait_for 5 "the Load Order window to close" e2e_pixel_is $LOAD_ORDER_TITLE "$BACKGROUND"

xdotool key ctrl+i
e2e_wait_for 5 "the Install Mod window" pixel_is_not 1000 69 "$BACKGROUND"
xdotool key Escape
e2e_wait_for 5 "the Install Mod window to close" e2e_pixel_is 1000 69 "$BACKGROUND"

# New Pack: the name typed, then Enter.
e2e_click $PACKS_MENU
e2e_click $NEW_PACK
e2e_click $PACK_NAME_FIELD
e2e_type "Day"
xdotool key Return
e2e_wait_for_line "[ INFO ] Finished setup for pack Day!"
[ -d "$game_folder/Day" ] || e2e_fail "no pack folder $game_folder/Day"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
