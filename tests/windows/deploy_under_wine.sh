#!/usr/bin/env bash
# The Windows loader under Wine, with a tiny game (deploy_game.cpp): the
# global set and a pack laid into the game folder, the game sees the winning
# files (paths compared without regard to case), its save and its edit of a
# mod's .ini end in the overwrite folder, the mod's own file is unchanged and
# the folder ends as it was; the same with the copy path forced; a second
# Play of the game refused while one runs, which the program's start leaves
# alone; the loader killed while the game runs (the job ends the game); the
# loader stopped after each journal step (the test switch), undone by the
# next start of the loader and by the program's start, the folder as it was
# after each (folders' times too); a journal left for a folder that is no
# longer the game's (the prefix's Documents, holding files), which neither
# start touches; and a FIFO in the journal's place, which stops neither.
#   deploy_under_wine.sh LOADER_EXE GAME_EXE TALLOWICK_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
loader=$(realpath "$1")
game_exe=$(realpath "$2")
program=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-deploy.XXXXXX")
. "$(dirname "$0")/lib.sh"

redirect_appdata "$work/appdata"
redirect_profile_links "$work/profile"
data="$work/appdata/Quornhal/tallowick"
game="$work/Spiele Ü/Demo"   # beyond ASCII: paths reach the loader as UTF-8
mods="$data/mods/Demo"
put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" >"$1"; }

mkdir -p "$game"
cp "$game_exe" "$game/game.exe"
printf '%s\r\n' settings.ini Data/a.esp Data/b.esp Data/c.esp Data/keep.txt Data/global-only.esp >"$game/reads.txt"
put "$game/settings.ini" "from the game"
put "$game/Data/a.esp" "game a"
put "$game/Data/keep.txt" "game keep"
put "$mods/_global/Base/Data/a.esp" "global a"
put "$mods/_global/Base/Data/b.esp" "global b"
put "$mods/_global/Base/Data/global-only.esp" "global only"
# The pack's mods in byte order: Fog below Rain. Each name differs from the
# game's and the other mods' in letter case only.
put "$mods/Night/Fog/settings.ini" "from the pack"
put "$mods/Night/Fog/data/A.ESP" "fog a"
put "$mods/Night/Fog/Data/c.esp" "fog c"
put "$mods/Night/Rain/DATA/C.esp" "rain c"
put "$mods/Night/Rain/Data/B.ESP" "rain b"
# The game file names the game's folder: the only one the loader lays into
# and puts back.
game_file() {  # FOLDER
    printf '[game]\r\nPath = %s\\game.exe\r\nCWD = %s\r\n' "$(winepath -w "$1")" "$(winepath -w "$1")" \
        >"$mods/config.ini"
}
game_file "$game"
expected_seen="settings.ini=from the pack
Data/a.esp=fog a
Data/b.esp=rain b
Data/c.esp=rain c
Data/keep.txt=game keep
Data/global-only.esp=global only"
mods_before=$(cd "$mods" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)

# The game folder as the user sees it: names, sizes, contents, the times of
# files and folders (to Windows' 100 ns).
snapshot() {
    (cd "${1:-$game}" && find . -printf '%y %p %s %T@\n' | sed 's/\(\.[0-9]\{7\}\)[0-9]*$/\1/' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
before=$(snapshot)
overwrite="$data/overwrite/Demo/Night"
wgame=$(winepath -w "$game")

status=
run_loader() {  # OUT ERR [VARIABLE=VALUE...]
    local out=$1 err=$2
    shift 2
    set +e
    env "$@" wine "$loader" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo --modpack Night >"$out" 2>"$err"
    status=$?
    set -e
}

# The game folder is as it was, the mods too, and nothing is left to undo.
check_put_back() {  # LABEL
    [ "$(snapshot)" = "$before" ] || fail "$1: the game folder is not as it was:
$(diff <(echo "$before") <(snapshot) || true)"
    [ "$(cd "$mods" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)" = "$mods_before" ] ||
        fail "$1: a mod's file changed"
    [ ! -e "$data/deploy/Demo/journal" ] || fail "$1: the journal is still there"
}

# A whole Play: the game's status, what it saw, where its writes went. With
# "kept", the overwrite folder held the writes of an earlier run, which the
# game then sees above the pack: what it saw is not compared.
check_play() {  # LABEL OUT ERR [kept]
    [ "$status" = 7 ] || fail "$1: the loader ended with $status, not the game's 7: $(cat "$3")"
    [ "${4:-}" = kept ] || [ "$(tr -d '\r' <"$2")" = "$expected_seen" ] || fail "$1: the game saw:
$(tr -d '\r' <"$2")
loader: $(cat "$3")"
    [ "$(tr -d '\r' <"$overwrite/saves/slot1.sav")" = "saved by the game" ] ||
        fail "$1: the save is not in the overwrite folder: $(cat "$3")"
    [ "${4:-}" = kept ] || [ "$(tr -d '\r' <"$overwrite/settings.ini")" = "from the pack
edited by the game" ] || fail "$1: the edited .ini is not in the overwrite folder: $(cat "$3")"
    [ -f "$overwrite/late.txt" ] ||
        fail "$1: the loader did not wait for the game's last process: $(cat "$3")"
    check_put_back "$1"
    rm -rf "$overwrite"
}

# Starts the program, waits for its window or for LINE in its output, ends
# it; its output is left in $work/program.txt. Started with exec, so that the
# kill ends the program itself: one left running would take the next start's
# place, as the one program of its data directory.
start_program_until() {  # LINE (empty: the window)
    (cd "$work" && exec wine "$program" >"$work/program.txt" 2>&1) &
    pid=$!
    for _ in $(seq 150); do
        if [ -n "$1" ]; then grep -qF "$1" "$work/program.txt" && break
        else xdotool search --name '^Tallowick' >/dev/null 2>&1 && break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    sleep 0.5
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    for _ in $(seq 50); do xdotool search --name '^Tallowick' >/dev/null 2>&1 || break; sleep 0.2; done
}

echo "-- a Play: links, case-only collisions, a save, an edited .ini, a late process"
run_loader "$work/out.txt" "$work/err.txt"
check_play "a Play" "$work/out.txt" "$work/err.txt"
grep -q "(0 linked" "$work/err.txt" && fail "nothing was linked on one volume: $(cat "$work/err.txt")"

echo "-- the copy path, forced"
run_loader "$work/out.txt" "$work/err.txt" TALLOWICK_LOADER_FORCE_COPY=1
check_play "the copy path" "$work/out.txt" "$work/err.txt"
grep -q "(0 linked" "$work/err.txt" || fail "the copy path linked files: $(cat "$work/err.txt")"

echo "-- a second Play while one runs; the program's start leaves the live one alone"
(run_loader "$work/live-out.txt" "$work/live-err.txt" GAME_SLEEP_MS=12000;
 echo "$status" >"$work/live-status.txt") &
live=$!
for _ in $(seq 100); do grep -q "laid into" "$work/live-err.txt" 2>/dev/null && break; sleep 0.1; done
run_loader "$work/out.txt" "$work/err.txt"
[ "$status" = 75 ] || fail "a second Play ended with $status, not 75: $(cat "$work/err.txt")"
grep -q "another Play of game \"Demo\" is running" "$work/err.txt" || fail "no line for the busy game: $(cat "$work/err.txt")"
start_program_until ""
kill -0 "$live" 2>/dev/null || fail "the live Play ended before the program had started"
grep -q "unfinished Play" "$work/program.txt" && fail "the program undid a live Play"
wait "$live"
status=$(cat "$work/live-status.txt")
check_play "the live Play" "$work/live-out.txt" "$work/live-err.txt"

echo "-- the loader killed while the game runs"
(cd "$work" && GAME_SLEEP_MS=30000 exec wine "$loader" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo \
    --modpack Night >"$work/out.txt" 2>"$work/err.txt") &
killed=$!
for _ in $(seq 100); do grep -q "laid into" "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
sleep 1
game_pattern="$(basename "$work").Spiele.*Demo.game\.exe"
pgrep -f "$game_pattern" >/dev/null || fail "the game is not running under the loader: $(cat "$work/err.txt")"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
for _ in $(seq 50); do pgrep -f "$game_pattern" >/dev/null || break; sleep 0.2; done
pgrep -f "$game_pattern" >/dev/null && fail "the game outlived the killed loader"
[ -f "$data/deploy/Demo/journal" ] || fail "the killed loader left no journal"
start_program_until "An unfinished Play of Demo with Night was undone."
grep -qF "An unfinished Play of Demo with Night was undone." "$work/program.txt" ||
    fail "the program's start did not undo the killed Play: $(cat "$work/program.txt")"
check_put_back "after the killed loader"
rm -rf "$overwrite"

echo "-- the loader stopped after each journal step"
step=0
while :; do
    run_loader "$work/out.txt" "$work/err.txt" TALLOWICK_LOADER_STOP_AFTER_STEP=$step
    if ! grep -q "stopped after journal step" "$work/err.txt"; then
        check_play "past the last step ($step)" "$work/out.txt" "$work/err.txt"
        break
    fi
    [ -f "$data/deploy/Demo/journal" ] || fail "step $step: no journal left"
    ran=0
    grep -q "=" "$work/out.txt" && ran=1
    if [ $((step % 2)) = 0 ]; then
        run_loader "$work/out.txt" "$work/err.txt"
        grep -qF "an unfinished Play of Demo with Night was undone" "$work/err.txt" ||
            fail "step $step: the next loader did not undo the run: $(cat "$work/err.txt")"
        check_play "step $step, undone by the loader" "$work/out.txt" "$work/err.txt" \
            "$([ "$ran" = 1 ] && echo kept)"
    else
        start_program_until "An unfinished Play of Demo with Night was undone."
        grep -qF "An unfinished Play of Demo with Night was undone." "$work/program.txt" ||
            fail "step $step: the program's start did not undo the run: $(cat "$work/program.txt")"
        check_put_back "step $step, undone by the program"
        if [ "$ran" = 1 ]; then
            [ -f "$overwrite/saves/slot1.sav" ] || fail "step $step: the game's save was lost"
        fi
        rm -rf "$overwrite"
    fi
    step=$((step + 1))
    [ "$step" -lt 300 ] || fail "the loader never ran past its last step"
done

echo "-- a journal left for a folder that is no longer the game's"
documents="$work/profile/Documents"   # where the prefix's Documents now leads
put "$documents/letter.txt" "dear"
put "$documents/Data/a.esp" "a file of the user's"
game_file "$documents"
wdocuments=$(winepath -w "$documents")
set +e
TALLOWICK_LOADER_STOP_AFTER_STEP=4 wine "$loader" --exe "$wdocuments\\game.exe" --cwd "$wdocuments" --game Demo \
    --modpack Night >"$work/out.txt" 2>"$work/err.txt"
set -e
grep -q "stopped after journal step" "$work/err.txt" || fail "the loader did not stop in Documents: $(cat "$work/err.txt")"
game_file "$game"
documents_left=$(snapshot "$documents")
run_loader "$work/out.txt" "$work/err.txt"
[ "$status" = 65 ] || fail "a Play over a journal for another folder ended with $status: $(cat "$work/err.txt")"
grep -q "which is not the game's folder" "$work/err.txt" || fail "no line for the other folder: $(cat "$work/err.txt")"
start_program_until "which is not the game's folder"
grep -q "which is not the game's folder" "$work/program.txt" ||
    fail "the program's start said nothing of the other folder: $(cat "$work/program.txt")"
[ "$(snapshot "$documents")" = "$documents_left" ] || fail "a journal for another folder changed it"
[ "$(snapshot)" = "$before" ] || fail "a journal for another folder changed the game's"
[ -f "$data/deploy/Demo/journal" ] || fail "the journal for another folder is gone"
rm -rf "$data/deploy/Demo/journal" "$data/deploy/Demo/listing" "$data/deploy/Demo/backup"

echo "-- a FIFO in the journal's place"
mkfifo "$data/deploy/Demo/journal"
set +e
timeout 120 wine "$loader" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo --modpack Night \
    >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
[ "$status" = 65 ] || fail "a Play over a FIFO journal ended with $status (124: it waited): $(cat "$work/err.txt")"
# Wine shows the program no FIFO at all: its start goes on, its window shows.
(cd "$work" && exec wine "$program" >"$work/program.txt" 2>&1) &
pid=$!
for _ in $(seq 150); do xdotool search --name '^Tallowick' >/dev/null 2>&1 && break; sleep 0.2; done
xdotool search --name '^Tallowick' >/dev/null 2>&1 || fail "the program's start stopped at the FIFO journal"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
for _ in $(seq 50); do xdotool search --name '^Tallowick' >/dev/null 2>&1 || break; sleep 0.2; done
[ -p "$data/deploy/Demo/journal" ] || fail "the FIFO journal is gone"
rm -f "$data/deploy/Demo/journal"
[ "$(snapshot)" = "$before" ] || fail "the FIFO journal changed the game folder"
echo "PASS: laid in and put back, copies forced, busy refused, killed and stopped runs undone ($step steps), journals for another folder and FIFOs left alone"
