#!/usr/bin/env bash
# One program per data directory, end to end on a session bus of the test's
# own: a second start with an archive hands it to the first (which offers to
# install it into its loaded pack) and ends with 0; a second start without
# files ends with 0 and the first one stays; one that gets no answer runs on
# its own after a few seconds; `--install` is no such start and
# installs itself; a start with another data directory runs a program of its
# own; without a session bus the program runs on its own with one line.
# Run as   bash test_one_program.sh PROGRAM FAKE_LOADER [LOADER]
if [ -z "${TALLOWICK_E2E_OWN_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session missing"; exit 77; }
    TALLOWICK_E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$@"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# The line of a program that runs on its own, up to its reason.
ON_ITS_OWN="[ INFO ] This program runs on its own: a later start opens a program of its own rather than "
ON_ITS_OWN+="handing it its files "

# Places in the window with the built-in font (see lib.sh).
OFFER_INSTALL="476 280"           # "Install" of the offer, which opens at (440, 210)

downloads="$E2E_DIR/Downloads"
mkdir -p "$downloads" "$E2E_DIR/src/Data" "$E2E_DIR/Games/Demo/Data"
echo texture >"$E2E_DIR/src/Data/tex.txt"
(cd "$E2E_DIR/src" && bsdtar -a -cf "$downloads/Tex.7z" Data && bsdtar -a -cf "$downloads/Sky.zip" Data)
mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$E2E_DIR/Games/Demo/game.sh" "$E2E_DIR/Games/Demo" >"$mods/config.ini"

# A later start of the program in `folder` with `data` as XDG_DATA_HOME and
# ARGS, which must end by itself; its status in `later_status`, its output
# in $E2E_DIR/later.txt.
later_start() {  # folder data ARGS...
    local folder=$1 data=$2
    shift 2
    set +e
    (cd "$folder" && exec env XDG_DATA_HOME="$data" XDG_CACHE_HOME="$data/cache" timeout 20 "$E2E_PROGRAM" "$@") \
        >"$E2E_DIR/later.txt" 2>&1
    later_status=$?
    set -e
}

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

# With an archive (a relative path): handed over, the first offers it.
later_start "$downloads" "$E2E_XDG" Tex.7z
e2e_assert_eq "$later_status" 0 "exit status of the start that handed its file over"
e2e_assert_file_contains "$E2E_DIR/later.txt" \
    "[ INFO ] Handed 1 file to the program already running for this data directory." "the later start's line"
e2e_wait_for_line "[ INFO ] Another start of the program opened \"$downloads/Tex.7z\"."
[ "$(xdotool search --name '^Tallowick$' | wc -l)" = 1 ] || e2e_fail "a second window opened"
sleep 0.3
e2e_click $OFFER_INSTALL
e2e_wait_for_line "[ INFO ] Installed Tex into Night (1 file, 8 bytes)"
e2e_assert_eq "$(cat "$mods/Night/Tex/Data/tex.txt")" "texture" "the handed-over mod's file"

# Without files: the first is raised and stays.
later_start "$E2E_WORK" "$E2E_XDG"
e2e_assert_eq "$later_status" 0 "exit status of the start without files"
e2e_assert_file_contains "$E2E_DIR/later.txt" \
    "[ INFO ] The program already runs for this data directory: its window was raised." "the raise's line"
sleep 0.5
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the first program ended"

# A first program that does not answer (stopped, as in a debugger): the
# later start waits a few seconds at most, then runs on its own with a line.
kill -STOP "$E2E_PID"
(cd "$downloads" && exec env XDG_DATA_HOME="$E2E_XDG" XDG_CACHE_HOME="$E2E_XDG/cache" "$E2E_PROGRAM" Tex.7z) \
    >"$E2E_DIR/stuck.txt" 2>&1 &
stuck_pid=$!
E2E_CLEANUP_FIRST="kill -KILL $stuck_pid"
e2e_wait_for 15 "the line of the start that got no answer" grep -qxF \
    "$ON_ITS_OWN(the program running for this data directory did not answer)." "$E2E_DIR/stuck.txt"
kill -0 "$stuck_pid" 2>/dev/null || e2e_fail "the start that got no answer ended"
kill -TERM "$stuck_pid"
wait "$stuck_pid" || e2e_fail "the start that got no answer did not end well"
E2E_CLEANUP_FIRST=""
kill -CONT "$E2E_PID"

# --install needs no window: it installs itself, nothing is handed over.
later_start "$E2E_WORK" "$E2E_XDG" --install "$downloads/Sky.zip" --game Demo --pack Night
e2e_assert_eq "$later_status" 0 "exit status of --install while the program runs"
e2e_assert_eq "$(cat "$mods/Night/Sky/Data/tex.txt")" "texture" "the command line's mod"
e2e_assert_eq "$(grep -c 'Another start of the program' "$E2E_STDOUT")" 1 "hand-overs the first program took"

# Another data directory: a program of its own, whose files stay its own.
other="$E2E_DIR/other-xdg"
mkdir -p "$other"
(cd "$downloads" && exec env XDG_DATA_HOME="$other" XDG_CACHE_HOME="$other/cache" "$E2E_PROGRAM" Tex.7z) \
    >"$E2E_DIR/other.txt" 2>&1 &
other_pid=$!
E2E_CLEANUP_FIRST="kill -KILL $other_pid"
e2e_wait_for 20 "the other data directory's program" \
    grep -qxF "[ INFO ] Load a pack to install \"$downloads/Tex.7z\" into it." "$E2E_DIR/other.txt"
kill -0 "$other_pid" 2>/dev/null || e2e_fail "the other data directory's program ended"
kill -TERM "$other_pid"
wait "$other_pid" || e2e_fail "the other data directory's program did not end well"
E2E_CLEANUP_FIRST=""
e2e_assert_eq "$(grep -c 'Another start of the program' "$E2E_STDOUT")" 1 "hand-overs after the other start"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi

# No session bus to be found: the program runs on its own, with one line.
DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" e2e_start_program
e2e_wait_for 10 "the line for the missing session bus" grep -qF "$ON_ITS_OWN(" "$E2E_STDOUT"
e2e_assert_eq "$(grep -c 'runs on its own' "$E2E_STDOUT")" 1 "lines for the missing session bus"
e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status without a session bus"
echo "ok"
