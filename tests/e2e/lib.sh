#!/usr/bin/env bash
# Helpers for the end-to-end tests: the real program on a private Xvfb
# display, driven with xdotool and looked at with ImageMagick's import.
#
# A test script is run as   bash test_x.sh PROGRAM FAKE_LOADER   and starts with
#     source "$(dirname "$0")/lib.sh" "$@"
# which sets E2E_PROGRAM, E2E_LOADER and E2E_DIR (a fresh temporary folder,
# removed on exit together with the X server and the program). Then:
#     e2e_start_display        Xvfb on a free display, 1280x720x24 (DISPLAY set)
#     e2e_start_program        the program, working directory $E2E_WORK, data in
#                              $E2E_DATA (the program's data directory), stdout in
#                              $E2E_STDOUT; waits for the window and the first frame
#     e2e_click X Y            move, press and release the left button at X,Y
#     e2e_type TEXT            type text into the focused field
#     e2e_pixel X Y            prints "R G B" of the screen at X,Y
#     e2e_screenshot FILE      the whole screen as PNG
#     e2e_wait_for_line LINE   waits (10 s at most) for LINE, whole, on the program's stdout
#     e2e_skip_without_namespaces LOADER
#                              exits 77 (skipped) when the real loader says it
#                              cannot use namespaces on this machine
#     e2e_stop_program         SIGTERM, then wait; sets E2E_STATUS (exit status)
#     e2e_stdout_has_line LINE the program's standard output holds LINE exactly
#     e2e_wait_for_line LINE   waits up to 10 s for that line; fails without it
#     e2e_assert_eq / e2e_assert_contains / e2e_assert_file_contains / e2e_fail
#
# Screen coordinates. The 1280x720 window fills the 1280x720 screen at (0,0).
# Without font files (the default for these tests: the data directory starts
# empty) ImGui's built-in 13-pixel font is used:
#     title bar        y 0-18 (the draggable strip is y 0-20)
#     menu bar         y 19-37; click its items at y 28:
#       "File" (26, 28), "Packs" (73, 28) with a game loaded,
#       "Mods" (121, 28) and "Play" (165, 28) with a pack chosen too
#     "Packs" popup    "New Pack" (86, 55), "Load Pack" (86, 75); the Load Pack
#                      submenu opens to its right, first entry near (190, 75)
#     console panel    x 5-1274, y 510-709; first line at y 518-531
#     nothing drawn    e.g. (640, 300): the background colour shows
# With the program's fonts (Noto Sans 18 px, run.sh) everything is taller:
# title bar y 0-23, menu bar y 24-47: "File" (21, 36), "Packs" (67, 36),
# "Mods" (118, 36), "Play" (164, 36); in "Packs": "New Pack" (82, 69),
# "Load Pack" (80, 94), its first pack (172, 97), "Delete %s" (90, 145).
set -euo pipefail

E2E_PROGRAM=$(realpath "$1")
E2E_LOADER=$(realpath "$2")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-e2e.XXXXXX")
E2E_WORK="$E2E_DIR/work"
E2E_XDG="$E2E_DIR/xdg"
E2E_DATA="$E2E_XDG/Quornhal/tallowick"
E2E_STDOUT="$E2E_DIR/stdout.txt"
E2E_STDERR="$E2E_DIR/stderr.txt"
E2E_XVFB_PID=""
E2E_PID=""
E2E_STATUS=""
# A command the clean-up runs before it ends the program and the X server
# (the package test purges its package there).
E2E_CLEANUP_FIRST=""
mkdir -p "$E2E_WORK" "$E2E_XDG"
# In the sanitizer build, leaks of the system libraries SDL loads are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan-system-libraries.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

e2e_cleanup() {
    local status=$?
    # Every step runs whatever an earlier one met: the processes this test
    # started must not outlive it.
    set +e
    [ -n "$E2E_CLEANUP_FIRST" ] && $E2E_CLEANUP_FIRST
    if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
        kill -KILL "$E2E_PID" 2>/dev/null || true
        wait "$E2E_PID" 2>/dev/null || true
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill -TERM "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    if [ "$status" -ne 0 ] && [ -f "$E2E_STDOUT" ]; then
        echo "--- program stdout" >&2; cat "$E2E_STDOUT" >&2 || true
        echo "--- program stderr" >&2; cat "$E2E_STDERR" >&2 || true
    fi
    rm -rf "$E2E_DIR"
    exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

e2e_assert_eq() {  # actual expected what
    [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"
}

e2e_assert_contains() {  # text needle what
    case "$1" in
        *"$2"*) ;;
        *) e2e_fail "$3: '$2' not in '$1'" ;;
    esac
}

e2e_assert_file_contains() {  # file exact-line what
    grep -qxF -- "$2" "$1" || e2e_fail "$3: line '$2' not in $1"
}

e2e_stdout_has_line() {  # exact line
    grep -qxF -- "$1" "$E2E_STDOUT"
}

e2e_wait_for_line() {  # exact line
    e2e_wait_for 10 "the line '$1'" e2e_stdout_has_line "$1"
}

# Polls `command...` every 0.1 s for up to `seconds`; fails when it never succeeds.
e2e_wait_for() {  # seconds what command...
    local seconds=$1 what=$2
    shift 2
    local tries=$((seconds * 10))
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || e2e_fail "timed out waiting for $what"
        sleep 0.1
    done
}

e2e_start_display() {
    # -displayfd lets the server pick a free display itself: no races with
    # other X servers started at the same time.
    local number_file="$E2E_DIR/display"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$number_file" \
        >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    e2e_wait_for 10 "Xvfb" test -s "$number_file"
    export DISPLAY=":$(head -n1 "$number_file")"
    e2e_wait_for 10 "the X display" xdpyinfo
}

e2e_pixel() {  # x y -> "R G B"
    import -window root -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | xargs
}

e2e_screenshot() {  # file
    import -window root "$1"
}

e2e_pixel_is() {  # x y "R G B"
    [ "$(e2e_pixel "$1" "$2")" = "$3" ]
}

# Starts the program in $E2E_WORK with the temporary data directory and waits
# until its window exists and shows its first frame (the window is mapped a
# few hundred milliseconds before it is first drawn). `background` is the
# colour expected where nothing is drawn ("30 30 30" by default).
e2e_start_program() {  # [background]
    local background=${1:-30 30 30}
    (cd "$E2E_WORK" && exec env XDG_DATA_HOME="$E2E_XDG" XDG_CACHE_HOME="$E2E_XDG/cache" "$E2E_PROGRAM") \
        >"$E2E_STDOUT" 2>"$E2E_STDERR" &
    E2E_PID=$!
    timeout 20 xdotool search --sync --name '^Tallowick$' >/dev/null ||
        e2e_fail "the window did not appear"
    e2e_wait_for 20 "the first frame" e2e_pixel_is 640 300 "$background"
}

e2e_click() {  # x y
    # ImGui needs a frame with the mouse over an item before the press, and
    # the press and the release in frames of their own.
    xdotool mousemove --sync "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.15
}

e2e_type() {  # text
    xdotool type --delay 40 -- "$1"
    sleep 0.15
}

# The menu bar's places in the window with the built-in font, the same in
# every script; a script sets its own where its names make a menu wider.
FILE_MENU="22 28"
LOAD_GAME="45 76"
FIRST_LISTED_GAME="147 79"        # first button of the Load Game submenu
PACKS_MENU="61 28"
LOAD_PACK="86 75"
FIRST_LISTED_PACK="190 75"        # first button of the Load Pack submenu
MODS="117 28"
PLAY="165 28"
NOWHERE="900 300"                 # a click here closes every open menu

# Loads the first game of File > Load Game and the pack at `pack_item` of
# Packs > Load Pack, waiting for each one's line, through the places above.
e2e_load_game_and_pack() {  # "GAME (N packs)" PACK pack_item
    e2e_click $FILE_MENU
    e2e_click $LOAD_GAME
    e2e_click $FIRST_LISTED_GAME
    e2e_wait_for_line "[ INFO ] $1 loaded!"
    e2e_click $NOWHERE
    e2e_click $PACKS_MENU
    e2e_click $LOAD_PACK
    e2e_click $3
    e2e_wait_for_line "[ INFO ] Pack $2 loaded!"
    e2e_click $NOWHERE
}

# The loader itself tells (exit 69) whether this machine lets it use
# namespaces at all, on a trivial game of its own.
e2e_skip_without_namespaces() {  # loader
    local probe="$E2E_DIR/probe"
    mkdir -p "$probe/game" "$probe/xdg/Quornhal/tallowick/mods/P/_global" "$probe/xdg/Quornhal/tallowick/mods/P/p"
    printf '#!/bin/sh\nexit 0\n' >"$probe/game/game.sh"
    chmod +x "$probe/game/game.sh"
    local line status
    set +e
    line=$(XDG_DATA_HOME="$probe/xdg" "$1" --exe "$probe/game/game.sh" --cwd "$probe/game" \
        --game P --modpack p 2>&1 >/dev/null)
    status=$?
    set -e
    if [ "$status" = 69 ]; then
        echo "SKIP: the loader cannot use namespaces here: $line"
        exit 77
    fi
}

e2e_stop_program() {
    kill -TERM "$E2E_PID"
    set +e
    wait "$E2E_PID"
    E2E_STATUS=$?
    set -e
    E2E_PID=""
}
