#!/usr/bin/env bash
# The real program's `--install`: it needs no display (no window opens), prints
# the install line and exits with the documented statuses.
#   bash test_install.sh PROGRAM
set -u
program=$1
command -v bsdtar >/dev/null || { echo "bsdtar missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
unset DISPLAY WAYLAND_DISPLAY
data="$XDG_DATA_HOME/Quornhal/tallowick"
mkdir -p "$data/mods/Game/Main" "$work/game/Data" "$work/src/Tex/Data"
printf '[game]\nPath = "%s"\nCWD = "%s"\n' "$work/game/g.exe" "$work/game" >"$data/mods/Game/config.ini"
echo hello >"$work/src/Tex/Data/a.txt"
(cd "$work/src" && bsdtar -czf "$work/Tex.tar.gz" Tex)

fail=0
check() {  # expected-status description command...
    local want=$1 what=$2
    shift 2
    "$@" >"$work/out" 2>&1
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL: $what: exit $got, expected $want"; cat "$work/out"; fail=1
    fi
}
check 0 "install" "$program" --install "$work/Tex.tar.gz" --game Game --pack Main
grep -q 'Installed Tex into Main (1 file, 6 bytes)' "$work/out" || { echo "FAIL: no install line"; cat "$work/out"; fail=1; }
[ "$(cat "$data/mods/Game/Main/Tex/Data/a.txt")" = hello ] || { echo "FAIL: not installed"; fail=1; }
check 65 "taken name" "$program" --install "$work/Tex.tar.gz" --game Game --pack Main
check 64 "usage" "$program" --install "$work/Tex.tar.gz" --game Game
check 65 "no such game" "$program" --install "$work/Tex.tar.gz" --game Nope --global
# A name that would forge a line and set the terminal's title prints as one
# escaped line.
forged=$'x\n[ INFO ] Installed Fake into Main (1 file, 1 byte)\e]0;owned\a'
mkdir -p "$work/src/Forged/Data"
echo a >"$work/src/Forged/Data/a.txt"
ln -s a.txt "$work/src/Forged/Data/$forged"
(cd "$work/src" && bsdtar -cf "$work/Forged.tar" Forged)
check 65 "forged name" "$program" --install "$work/Forged.tar" --game Game --pack Main
if grep -q '^\[ INFO \] Installed Fake' "$work/out" || grep -q $'\e' "$work/out" ||
    ! grep -q 'x\\n\[ INFO \] Installed Fake into Main (1 file, 1 byte)\\x1b\]0;owned\\x07' "$work/out"; then
    echo "FAIL: a name reached the output raw"; cat -A "$work/out"; fail=1
fi
# Across file systems: the pack, then the installs folder, on a tmpfs of its
# own (a mount namespace; skipped where none can be made). A plain install
# and a Replace both land whole; the old mod goes to a trash, never lost.
mkdir -p "$work/src2/Tex/Data"
echo new >"$work/src2/Tex/Data/a.txt"
mkdir -p "$work/new"
(cd "$work/src2" && bsdtar -czf "$work/new/Tex.tar.gz" Tex)
if unshare --user --map-root-user --mount true 2>/dev/null; then
    for mounted in "mods/Game/Main" "installing"; do
        rm -rf "$data/mods/Game/Main/Tex" "$data/trash"
        mkdir -p "$data/$mounted"
        unshare --user --map-root-user --mount sh -c '
            mount -t tmpfs none "$1/$2" || exit 77
            mkdir -p "$1/mods/Game/Main"
            "$3" --install "$4" --game Game --pack Main || exit 1
            [ "$(cat "$1/mods/Game/Main/Tex/Data/a.txt")" = hello ] || { echo "plain install missing"; exit 1; }
            "$3" --install "$5" --game Game --pack Main --replace || exit 1
            [ "$(cat "$1/mods/Game/Main/Tex/Data/a.txt")" = new ] || { echo "replace missing"; exit 1; }
            ls -A "$1/mods/Game/Main" | grep -q "^\.installing-\|^\.replaced-" && { echo "temporaries left"; exit 1; }
            found=$(find "$1/trash" "$1/mods/Game/Main/.Trash-0" "$XDG_DATA_HOME/Trash" -path "*Tex/Data/a.txt" 2>/dev/null)
            [ -n "$found" ] && [ "$(cat $found | head -1)" = hello ] || { echo "the old mod is in no trash"; exit 1; }
        ' sh "$data" "$mounted" "$program" "$work/Tex.tar.gz" "$work/new/Tex.tar.gz" >"$work/out" 2>&1
        got=$?
        if [ "$got" = 77 ]; then
            echo "skipped: no tmpfs mount in a namespace"
        elif [ "$got" != 0 ]; then
            echo "FAIL: install with $mounted on another file system: exit $got"; cat "$work/out"; fail=1
        fi
    done
else
    echo "skipped: no mount namespace for the installs across file systems"
fi
# A FIFO given as an archive is named as such (and never opened).
mkfifo "$work/Pipe.zip"
check 65 "a FIFO" "$program" --install "$work/Pipe.zip" --game Game --pack Main
grep -qF "Refused \"$work/Pipe.zip\": it is a FIFO (a named pipe), not an archive or a folder." "$work/out" ||
    { echo "FAIL: the FIFO's line"; cat "$work/out"; fail=1; }
# A write the system refuses (here a file size limit, as a full disk would)
# gives the system's reason.
mkdir -p "$work/src3/Huge/Data"
head -c 300000 /dev/zero >"$work/src3/Huge/Data/big.bin"
(cd "$work/src3" && bsdtar -czf "$work/Huge.tar.gz" Huge)
check 73 "a write refused" bash -c 'trap "" XFSZ; ulimit -f 100; exec "$@"' sh \
    "$program" --install "$work/Huge.tar.gz" --game Game --pack Main
grep -qE 'cannot write ".*big.bin": File too large\.' "$work/out" ||
    { echo "FAIL: no reason for the refused write"; cat "$work/out"; fail=1; }
head -c 100 "$work/Tex.tar.gz" >"$work/Cut.tar.gz"
check 74 "damaged" "$program" --install "$work/Cut.tar.gz" --game Game --global
exit $fail
