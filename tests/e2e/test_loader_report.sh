#!/usr/bin/env bash
# "Play" tells what happened, end to end with the real loader: a pack whose
# folder has gone is refused, and the console shows the loader's reason and
# the meaning of its status; then (where namespaces are allowed) a game that
# writes on its standard error and ends with status 3: its line goes to the
# program's standard error, not into the console, and the console says how
# it ended; and a game still running when the program is closed goes on to
# its end, as does its loader. Run as   bash test_loader_report.sh PROGRAM FAKE_LOADER LOADER
source "$(dirname "$0")/lib.sh" "$@"
[ -n "${3:-}" ] || e2e_fail "no loader given"
real_loader=$(realpath "$3")

loader_results_are() {  # count
    [ "$(grep -c 'result: exit status 3' "$E2E_DATA/logs/loader.log")" = "$1" ]
}

game="$E2E_DIR/Games/Demo"
mkdir -p "$game"
# The game: says a line on its standard error; while the file "hold" exists
# it says it is running and waits, then says so again and records its end.
cat >"$game/game.sh" <<EOF
#!/bin/sh
echo "the game says hello" >&2
if [ -e "$E2E_DIR/hold" ]; then
    : >"$E2E_DIR/running"
    while [ -e "$E2E_DIR/hold" ]; do sleep 0.05; done
    echo "the game outlived the program" >&2
    : >"$E2E_DIR/ended"
fi
exit 3
EOF
chmod +x "$game/game.sh"
mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"
cp "$real_loader" "$E2E_WORK/loader.exe"

e2e_start_display
e2e_start_program

e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

# The pack's folder goes away behind the program's back: the loader refuses.
rmdir "$mods/Night"
e2e_click $PLAY
e2e_wait_for_line "[ ERROR ] loader: refused: the mod folder \"$E2E_DATA/mods/Demo/Night\" does not exist"
e2e_wait_for_line "[ ERROR ] Loader for Demo with Night refused: a name or folder did not pass its checks (status 65)"
e2e_stdout_has_line "[ INFO ] loader: game \"Demo\", pack \"Night\": \"$game/game.sh\" in \"$game\"" ||
    e2e_fail "the loader's first line is not in the console"

# The rest needs a game started (skipped, after the refusal above, where
# the loader cannot use namespaces).
e2e_skip_without_namespaces "$real_loader"
mkdir "$mods/Night"
e2e_click $NOWHERE  # the pointer must move for the next click
e2e_click $PLAY
e2e_wait_for_line "[ INFO ] Loader for Demo with Night: the game ended with status 3"
e2e_wait_for 10 "the game's line on the program's stderr" grep -qxF "the game says hello" "$E2E_STDERR"
if grep -qF "the game says hello" "$E2E_STDOUT"; then
    e2e_fail "the game's standard error reached the console"
fi

# A loader killed while its game runs says nothing of its end: the console
# says the Play was cut short, whatever the status.
: >"$E2E_DIR/hold"
e2e_click $NOWHERE
e2e_click $PLAY
e2e_wait_for 20 "the game to run" test -e "$E2E_DIR/running"
loader_pid=$(pgrep -P "$E2E_PID" -x loader.exe | head -1)
[ -n "$loader_pid" ] || e2e_fail "no loader started by the program"
kill -KILL "$loader_pid"
e2e_wait_for 10 "the line saying the Play was cut short" \
    grep -qF "[ ERROR ] Loader for Demo with Night: the Play was cut short (status" "$E2E_STDOUT"
rm "$E2E_DIR/hold" "$E2E_DIR/running"  # the game's namespace ended with its loader

# Closing the program while a game runs ends neither the game nor its
# loader, and the loader's last lines (into a pipe nobody reads) do not
# stop it.
: >"$E2E_DIR/hold"
e2e_click $NOWHERE
e2e_click $PLAY
e2e_wait_for 20 "the game to run" test -e "$E2E_DIR/running"
e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
rm "$E2E_DIR/hold"
e2e_wait_for 20 "the game's end" test -e "$E2E_DIR/ended"
e2e_wait_for 20 "the loader's second result" loader_results_are 2
e2e_wait_for 10 "the game's last line on the program's stderr" \
    grep -qxF "the game outlived the program" "$E2E_STDERR"
echo "ok"
