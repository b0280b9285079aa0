#!/usr/bin/env bash
# While a Play runs, "Play" for that game is disabled and the menu bar says
# what runs; once its loader has ended, Play starts the next one. The stand-in
# loader plays the running game: it waits while a file exists.
source "$(dirname "$0")/lib.sh" "$@"

loader_records() {
    grep -c '^end$' "$E2E_WORK/loader-calls.txt" 2>/dev/null
}

executable="$E2E_DIR/Games/Demo/demo.sh"
mkdir -p "$(dirname "$executable")"
printf '#!/bin/sh\n' >"$executable"
chmod +x "$executable"
game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global" "$game_folder/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
    >"$game_folder/config.ini"
cp "$E2E_LOADER" "$E2E_WORK/loader.exe"
hold="$E2E_DIR/hold"
: >"$hold"
export FAKE_LOADER_HOLD="$hold"

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

e2e_click $PLAY
e2e_wait_for 10 "the loader to start" test "$(loader_records)" = 1

# Pressed again while the first runs: nothing starts, and nothing is refused
# either, since the button is disabled.
e2e_click $NOWHERE
e2e_click $PLAY
sleep 1
e2e_assert_eq "$(loader_records)" 1 "loaders started while one runs"
if grep -qF "Play refused" "$E2E_STDOUT"; then
    e2e_fail "the disabled Play was pressed"
fi

# The game ends: Play is back.
rm "$hold"
e2e_wait_for_line "[ INFO ] Loader for Demo with Night: the game ended with status 0"
e2e_click $NOWHERE
e2e_click $PLAY
e2e_wait_for 10 "the second loader to start" test "$(loader_records)" = 2
e2e_wait_for_line "[ INFO ] Loader for Demo with Night: the game ended with status 0"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
