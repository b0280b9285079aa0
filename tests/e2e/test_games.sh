#!/usr/bin/env bash
# Games end to end, as a user does it: register a game in the New Game
# window, load it from File > Load Game, make it the default game, leave with
# File > Exit, start again (the default game is loaded), and delete it.
source "$(dirname "$0")/lib.sh" "$@"

# Places in the window with the built-in font (see lib.sh).
NEW_GAME="42 55"
FIRST_LISTED_GAME="188 78"        # first button of the Load Game submenu
OPEN_ON_STARTUP="85 135"          # with a game loaded
DELETE_GAME="53 179"              # with a game loaded
EXIT_WITH_GAME="28 246"           # with a game loaded
NAME_FIELD="650 246"              # the New Game window, at its first place
PATH_FIELD="650 269"
FINISH="813 484"

executable="$E2E_DIR/Games/Demo/demo.exe"
mkdir -p "$(dirname "$executable")"
echo "MZ" >"$executable"
game_folder="$E2E_DATA/mods/Demo"

e2e_start_display
e2e_start_program

# Register the game.
e2e_click $FILE_MENU
e2e_click $NEW_GAME
e2e_click $NAME_FIELD
e2e_type "Demo"
e2e_click $PATH_FIELD
e2e_type "$executable"
e2e_click $FINISH
e2e_wait_for_line "[ INFO ] Finished setup for Demo!"
e2e_assert_file_contains "$E2E_STDOUT" "[ INFO ] \"Demo\" created at \"$game_folder\"" "creation line"
[ -d "$game_folder/_global" ] || e2e_fail "no _global folder in $game_folder"
e2e_assert_eq "$(cat "$game_folder/config.ini")" \
    "$(printf '[game]\nPath = "%s"\nCWD = "%s/"' "$executable" "$(dirname "$executable")")" "game file"

# Load it from the menu, then make it the default game.
e2e_click $FILE_MENU
e2e_click $LOAD_GAME
e2e_click $FIRST_LISTED_GAME
e2e_wait_for_line "[ INFO ] Demo (0 packs) loaded!"
e2e_click $NOWHERE
e2e_click $FILE_MENU
e2e_click $OPEN_ON_STARTUP
e2e_wait_for 10 "the default game in the settings file" \
    grep -qxF 'default_game = "Demo"' "$E2E_DATA/config.ini"

# File > Exit ends the program (the pick above closed the menu).
e2e_click $FILE_MENU
e2e_click $EXIT_WITH_GAME
set +e
timeout 10 tail --pid="$E2E_PID" -f /dev/null
wait "$E2E_PID"
status=$?
set -e
E2E_PID=""
e2e_assert_eq "$status" 0 "exit status after File > Exit"

# The next start loads the default game.
e2e_start_program
e2e_wait_for_line "[ INFO ] Default game Demo (0 packs) loaded!"

# Delete it: the folder goes to the trash, the settings keep naming it.
e2e_click $FILE_MENU
e2e_click $DELETE_GAME
e2e_wait_for 10 "the game folder to go" test ! -e "$game_folder"
e2e_wait_for 5 "the game in the trash" test -f "$E2E_XDG/Trash/files/Demo/config.ini"
e2e_assert_file_contains "$E2E_DATA/config.ini" 'default_game = "Demo"' "default game after delete"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
