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
head -c 100 "$work/Tex.tar.gz" >"$work/Cut.tar.gz"
check 74 "damaged" "$program" --install "$work/Cut.tar.gz" --game Game --global
exit $fail
