#!/usr/bin/env bash
# Packs, mods and "Play" end to end, as a user does it: load a game, create a
# pack in the New Pack window, show the mod windows with "Mods", delete a mod
# with its "X" button, and start the stand-in loader with "Play".
source "$(dirname "$0")/lib.sh" "$@"

# Places in the window with the built-in font (see lib.sh).
NEW_PACK="87 55"
PACK_NAME_FIELD="656 246"         # the New Pack window at its first place
FINISH_PACK="813 484"
FIRST_PACK_MOD_X="742 115"        # "X" of the first row of Pack Mods

loader_records() {
    grep -c '^end$' "$E2E_WORK/loader-calls.txt" 2>/dev/null
}

# A registered game with one global mod; the stand-in loader where "Play"
# looks for it: loader.exe in the program's working directory.
executable="$E2E_DIR/Games/Demo/demo.exe"
mkdir -p "$(dirname "$executable")"
echo "MZ" >"$executable"
game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
    >"$game_folder/config.ini"
echo "shared" >"$game_folder/_global/shared.txt"
cp "$E2E_LOADER" "$E2E_WORK/loader.exe"

e2e_start_display
e2e_start_program

e2e_click $FILE_MENU
e2e_click $LOAD_GAME
e2e_click $FIRST_LISTED_GAME
e2e_wait_for_line "[ INFO ] Demo (0 packs) loaded!"
e2e_click $NOWHERE

# Create the pack "Night".
e2e_click $PACKS_MENU
e2e_click $NEW_PACK
e2e_click $PACK_NAME_FIELD
e2e_type "Night"
e2e_click $FINISH_PACK
e2e_wait_for_line "[ INFO ] Finished setup for pack Night!"
e2e_assert_file_contains "$E2E_STDOUT" "[ WARNING ] $game_folder/Night" "pack folder line"
[ -d "$game_folder/Night" ] || e2e_fail "no pack folder $game_folder/Night"

# A mod in the pack, shown by "Mods", removed with its "X".
echo "mod" >"$game_folder/Night/remove-me.txt"
e2e_click $MODS
e2e_click $FIRST_PACK_MOD_X
e2e_wait_for 10 "the mod to be deleted" test ! -e "$game_folder/Night/remove-me.txt"
[ -e "$game_folder/_global/shared.txt" ] || e2e_fail "the global mod went too"

# "Play": the loader starts in the program's working directory with the
# game's values, the working directory without its trailing separator.
e2e_click $PLAY
e2e_wait_for 10 "the loader to record its start" test "$(loader_records)" = 1
expected=$(printf '%s\n' "cwd=$(cd "$E2E_WORK" && pwd -P)" "arg=--exe" "arg=$executable" \
    "arg=--cwd" "arg=$(dirname "$executable")" "arg=--game" "arg=Demo" \
    "arg=--modpack" "arg=Night" "end")
e2e_assert_eq "$(cat "$E2E_WORK/loader-calls.txt")" "$expected" "what the loader received"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
