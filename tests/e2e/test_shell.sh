#!/usr/bin/env bash
# The shell end to end: the program starts under X, draws its first frame on
# the background colour, writes every console line to standard output, and
# ends with status 0 on SIGTERM; without a display it logs why no window can
# be shown and still ends with status 0.
source "$(dirname "$0")/lib.sh" "$@"

# A default game that does not exist gives a known start-up line.
mkdir -p "$E2E_DATA"
printf '%s\n' '[core]' 'default_game = "Ghost"' 'version = "v0.4.0-alpha"' '' \
    '[colors]' 'background_r = "30"' 'background_g = "30"' 'background_b = "30"' \
    'background_a = "255"' >"$E2E_DATA/config.ini"

e2e_start_display
e2e_start_program "30 30 30"

# The window fills the screen, borderless, at its fixed size.
geometry=$(xdotool search --name '^Tallowick$' getwindowgeometry)
e2e_assert_contains "$geometry" "Geometry: 1280x720" "window size"
# Where nothing is drawn, the clear colour shows; the console panel has a border.
e2e_assert_eq "$(e2e_pixel 640 300)" "30 30 30" "background"
e2e_assert_eq "$(e2e_pixel 20 700)" "30 30 30" "inside the console"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"

e2e_assert_file_contains "$E2E_STDOUT" \
    "[ ERROR ] Default game Ghost not loaded! Unable to find path. Resetting default game." \
    "start-up line on standard output"
if grep -vqE '^\[ (INFO|ERROR|WARNING) \] ' "$E2E_STDOUT"; then
    e2e_fail "standard output holds something other than log lines"
fi

# Starts the program without a display, SDL's video driver as given ("" for
# SDL's own choice); its status must be 0.
start_without_display() {  # driver
    : >"$E2E_STDOUT"
    set +e
    (cd "$E2E_WORK" && env -u DISPLAY -u WAYLAND_DISPLAY ${1:+SDL_VIDEODRIVER=$1} \
        XDG_DATA_HOME="$E2E_XDG" XDG_CACHE_HOME="$E2E_XDG/cache" timeout 20 "$E2E_PROGRAM") \
        >"$E2E_STDOUT" 2>"$E2E_STDERR"
    status=$?
    set -e
    e2e_assert_eq "$status" 0 "exit status without a display (driver '$1')"
}

# No display, the X11 driver asked for: SDL cannot start; its error is the
# one line, no window, status 0.
start_without_display x11
grep -qE '^\[ ERROR \] .+' "$E2E_STDOUT" || e2e_fail "no ERROR line without a display"

# A driver that draws off screen (SDL's choice without a display, where it
# has one): the hit test's line is not the only one; the line before it
# says why no window can be shown.
start_without_display dummy
e2e_assert_eq "$(head -n1 "$E2E_STDOUT")" \
    "[ ERROR ] No window can be shown: SDL's video driver is \"dummy\", which draws off screen (SDL's choice when it finds no display)." \
    "the reason without a display"
e2e_assert_contains "$(sed -n 2p "$E2E_STDOUT")" "[ ERROR ] Failed to init hit test! " "the hit test's line"
start_without_display ""
if grep -q '^\[ ERROR \] Failed to init hit test!' "$E2E_STDOUT" &&
   ! grep -qE '^\[ ERROR \] (No window can be shown|Failed to create the window)' "$E2E_STDOUT"; then
    e2e_fail "without a display the hit test's line comes without its reason: $(cat "$E2E_STDOUT")"
fi
echo "ok"
