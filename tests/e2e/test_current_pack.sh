#!/usr/bin/env bash
# The current pack end to end: at start-up the default game's recorded pack
# is loaded again ("Pack %s loaded!"), a recorded pack that is gone is a
# line and no pack, and a pack picked in Load Pack is recorded for the next
# start (and for the loader's wrapper form), the settings file unchanged.
source "$(dirname "$0")/lib.sh" "$@"

game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global" "$game_folder/Night" "$E2E_DATA/current-packs"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$E2E_DIR/demo" "$E2E_DIR" >"$game_folder/config.ini"
printf '[core]\ndefault_game = "Demo"\nversion = "v0.4.0-alpha"\n\n[colors]\nbackground_r = "30"\nbackground_g = "30"\nbackground_b = "30"\nbackground_a = "255"\n' \
    >"$E2E_DATA/config.ini"
settings_before=$(cat "$E2E_DATA/config.ini")
printf 'Day\n' >"$E2E_DATA/current-packs/Demo.txt"

e2e_start_display
e2e_start_program
e2e_wait_for_line "[ INFO ] Default game Demo (1 packs) loaded!"
e2e_wait_for_line "[ ERROR ] No pack loaded for Demo: its current pack Day no longer exists."
e2e_stdout_has_line "[ INFO ] Pack Day loaded!" && e2e_fail "the pack that is gone was loaded"

e2e_click $PACKS_MENU
e2e_click $LOAD_PACK
e2e_click $FIRST_LISTED_PACK
e2e_wait_for_line "[ INFO ] Pack Night loaded!"
e2e_assert_eq "$(cat "$E2E_DATA/current-packs/Demo.txt")" "Night" "the recorded pack"
e2e_stop_program

e2e_start_program
e2e_wait_for_line "[ INFO ] Default game Demo (1 packs) loaded!"
e2e_wait_for_line "[ INFO ] Pack Night loaded!"
e2e_stop_program
e2e_assert_eq "$(cat "$E2E_DATA/config.ini")" "$settings_before" "the settings file"
echo "current pack: ok"
