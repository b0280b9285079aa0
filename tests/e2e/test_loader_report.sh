#!/usr/bin/env bash
# "Play" tells what happened, end to end with the real loader: a pack whose
# folder has gone is refused, and the console shows the loader's reason and
# the meaning of its status; then (where namespaces are allowed) a game that
# writes on its standard error and ends with status 3: its line goes to the
# program's standard error, not into the console, and the console says how
# it ended. Run as   bash test_loader_report.sh PROGRAM FAKE_LOADER LOADER
source "$(dirname "$0")/lib.sh" "$@"
[ -n "${3:-}" ] || e2e_fail "no loader given"
real_loader=$(realpath "$3")

# Places in the window with the built-in font (see lib.sh).
FILE_MENU="22 28"
LOAD_GAME="45 76"
FIRST_LISTED_GAME="147 79"
PACKS_MENU="61 28"
LOAD_PACK="86 75"
FIRST_LISTED_PACK="190 75"
PLAY="165 28"
NOWHERE="900 300"

stdout_has_line() {  # exact line
    grep -qxF -- "$1" "$E2E_STDOUT"
}

wait_for_line() {  # exact line
    e2e_wait_for 20 "the line '$1'" stdout_has_line "$1"
}

game="$E2E_DIR/Games/Demo"
mkdir -p "$game"
printf '#!/bin/sh\necho "the game says hello" >&2\nexit 3\n' >"$game/game.sh"
chmod +x "$game/game.sh"
mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"
cp "$real_loader" "$E2E_WORK/loader.exe"

e2e_start_display
e2e_start_program

e2e_click $FILE_MENU
e2e_click $LOAD_GAME
e2e_click $FIRST_LISTED_GAME
wait_for_line "[ INFO ] Demo (1 packs) loaded!"
e2e_click $NOWHERE
e2e_click $PACKS_MENU
e2e_click $LOAD_PACK
e2e_click $FIRST_LISTED_PACK
wait_for_line "[ INFO ] Pack Night loaded!"
e2e_click $NOWHERE

# The pack's folder goes away behind the program's back: the loader refuses.
rmdir "$mods/Night"
e2e_click $PLAY
wait_for_line "[ ERROR ] loader: refused: the mod folder \"$E2E_DATA/mods/Demo/Night\" does not exist"
wait_for_line "[ ERROR ] Loader for Demo with Night refused: a name or folder did not pass its checks (status 65)"
stdout_has_line "[ INFO ] loader: game \"Demo\", pack \"Night\": \"$game/game.sh\" in \"$game\"" ||
    e2e_fail "the loader's first line is not in the console"

# Whether this machine lets the loader use namespaces at all.
probe="$E2E_DIR/probe"
mkdir -p "$probe/game" "$probe/xdg/Quornhal/tallowick/mods/P/_global" "$probe/xdg/Quornhal/tallowick/mods/P/p"
printf '#!/bin/sh\nexit 0\n' >"$probe/game/game.sh"
chmod +x "$probe/game/game.sh"
set +e
XDG_DATA_HOME="$probe/xdg" "$real_loader" --exe "$probe/game/game.sh" --cwd "$probe/game" \
    --game P --modpack p >/dev/null 2>&1
probe_status=$?
set -e
if [ "$probe_status" != 69 ]; then
    mkdir "$mods/Night"
    e2e_click $NOWHERE  # the pointer must move for the next click
    e2e_click $PLAY
    wait_for_line "[ INFO ] Loader for Demo with Night: the game ended with status 3"
    e2e_wait_for 10 "the game's line on the program's stderr" grep -qxF "the game says hello" "$E2E_STDERR"
    if grep -qF "the game says hello" "$E2E_STDOUT"; then
        e2e_fail "the game's standard error reached the console"
    fi
else
    echo "the loader cannot use namespaces here: only the refusal was tested"
fi

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
echo "ok"
