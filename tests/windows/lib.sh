# Shared steps of the scripts that drive the Windows program under Wine.
# Source it after setting `work` (a temporary folder of the script's own);
# it sets the EXIT trap (extend it through at_exit).
#   fail MESSAGE               ends the script with "FAIL: MESSAGE"
#   at_exit COMMAND            runs COMMAND at exit, once the program is ended
#   redirect_appdata FOLDER    makes FOLDER Windows' roaming application-data
#                              folder (the data directory's parent) until exit
#   redirect_profile_links FOLDER  points the prefix's profile links
#                              (Documents, Desktop and the rest, which lead
#                              to the real home) into FOLDER until exit
#   wait_for_window [PID]      sets `window` once the program's window shows
#                              (fails early when PID has ended)
#   click X Y                  a click at window coordinates, then a pause
#   open_file_menu             opens the File menu (ImGui's built-in font)
#   wait_for_exit PID          waits for the program to end: sets `status`
: "${DISPLAY:?needs an X display}" "${WINEPREFIX:?needs a Wine prefix}"
export WINEDEBUG=-all

shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
pid=
window=
exit_steps=()

fail() { echo "FAIL: $*" >&2; exit 1; }
at_exit() { exit_steps+=("$1"); }

cleanup() {
    local step
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    for step in "${exit_steps[@]}"; do eval "$step" || true; done
    # Wine's own default for the roaming folder.
    wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ \
        /d '%USERPROFILE%\AppData\Roaming' /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

redirect_appdata() {
    mkdir -p "$1"
    wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ \
        /d "$(winepath -w "$1")" /f >/dev/null 2>&1
}

redirect_profile_links() {
    local users link name was
    users="$WINEPREFIX/drive_c/users/$(id -un)"
    for name in Desktop Documents Downloads Music Pictures Templates Videos; do
        link="$users/$name"
        [ -L "$link" ] || continue
        was=$(readlink "$link")
        mkdir -p "$1/$name"
        ln -sfn "$1/$name" "$link"
        at_exit "ln -sfn '$was' '$link'"
    done
}

wait_for_window() {
    for _ in $(seq 150); do
        window=$(xdotool search --name '^Tallowick' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        if [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null; then
            fail "the program ended before showing its window; output: $(cat "$work/stdout.txt" 2>/dev/null)"
        fi
        sleep 0.2
    done
    [ -n "$window" ] || fail "no window appeared"
    sleep 1
}

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.4
}

# Menus open on a click on "File"; a click on the empty body closes any first.
open_file_menu() { click 600 400; click 25 28; }

wait_for_exit() {
    status=
    for _ in $(seq 50); do
        if ! kill -0 "$1" 2>/dev/null; then
            status=0; wait "$1" || status=$?
            return 0
        fi
        sleep 0.2
    done
    fail "the program did not end after File > Exit"
}
