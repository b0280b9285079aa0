#!/usr/bin/env bash
# The Windows loader under Wine with a game folder and mod files whose paths
# are longer than Windows' old limit of 260 characters, as a game deep in a
# library folder has: the pack is laid in, the game (deploy_game.cpp) starts
# in its folder and sees the mods' files, its save lands in the overwrite
# folder and the folder ends as it was, the copies forced too; a Play
# stopped after a journal step is undone by the next start of the loader,
# the folder again as it was; the lines name each path with backslashes
# only. Wine (8) starts no program whose own path is that long (it loses
# the name while making it long again), so the game's program lies in a
# short folder and only its working folder is deep.
#   long_paths_under_wine.sh LOADER_EXE GAME_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
loader=$(realpath "$1")
game_exe=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-long.XXXXXX")
. "$(dirname "$0")/lib.sh"

# Folders of 40 characters each: the data directory four deep (it must fit
# the old limit itself, as SDL's folder must), the game folder seven.
deep="$work"
for letter in a b c d; do deep="$deep/$(printf "$letter%.0s" $(seq 40))"; done
appdata="$deep/appdata"
for letter in e f g; do deep="$deep/$(printf "$letter%.0s" $(seq 40))"; done
# Wine's form of the absolute path $1 on its drive for the root (winepath
# cuts a path at 260 characters).
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
mkdir -p "$appdata"
wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ /d "$(windows_path "$appdata")" /f >/dev/null 2>&1
redirect_profile_links "$work/profile"
data="$appdata/Quornhal/tallowick"
game="$deep/Games/Demo"
mods="$data/mods/Demo"
put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" >"$1"; }

mkdir -p "$game" "$work/bin"
cp "$game_exe" "$work/bin/game.exe"
printf '%s\r\n' settings.ini Data/a.esp Data/b.esp Data/keep.txt >"$game/reads.txt"
put "$game/settings.ini" "from the game"
put "$game/Data/a.esp" "game a"
put "$game/Data/keep.txt" "game keep"
# Mods whose files lie past the old limit below the data directory.
base="Base of the global set with a long name"
fog="Fog over the valley, a mod with a long name"
put "$mods/_global/$base/Data/b.esp" "global b"
put "$mods/Night/$fog/settings.ini" "from the pack"
put "$mods/Night/$fog/data/A.ESP" "fog a"
wgame=$(windows_path "$game")
[ "${#wgame}" -gt 260 ] || fail "the game folder's path is only ${#wgame} characters long"
wfile=$(windows_path "$mods/Night/$fog/data/A.ESP")
[ "${#wfile}" -gt 260 ] || fail "a mod's file's path is only ${#wfile} characters long"
wexe=$(windows_path "$work/bin/game.exe")
printf '[game]\r\nPath = %s\r\nCWD = %s\r\n' "$wexe" "$wgame" >"$mods/config.ini"
expected_seen="settings.ini=from the pack
Data/a.esp=fog a
Data/b.esp=global b
Data/keep.txt=game keep"
overwrite="$data/overwrite/Demo/Night"

snapshot() {
    (cd "$game" && find . -printf '%y %p %s %T@\n' | sed 's/\(\.[0-9]\{7\}\)[0-9]*$/\1/' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
before=$(snapshot)

status=
run_loader() {  # [VARIABLE=VALUE...]
    set +e
    env "$@" wine "$loader" --exe "$wexe" --cwd "$wgame" --game Demo --modpack Night \
        >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    set -e
}

check_put_back() {  # LABEL
    [ "$(snapshot)" = "$before" ] || fail "$1: the game folder is not as it was:
$(diff <(echo "$before") <(snapshot) || true)
loader: $(cat "$work/err.txt")"
    [ ! -e "$data/deploy/Demo/journal" ] || fail "$1: the journal is still there: $(cat "$work/err.txt")"
}

check_play() {  # LABEL
    [ "$status" = 7 ] || fail "$1: the loader ended with $status, not the game's 7: $(cat "$work/err.txt")"
    [ "$(tr -d '\r' <"$work/out.txt")" = "$expected_seen" ] || fail "$1: the game saw:
$(tr -d '\r' <"$work/out.txt")
loader: $(cat "$work/err.txt")"
    [ "$(tr -d '\r' <"$overwrite/saves/slot1.sav")" = "saved by the game" ] ||
        fail "$1: the save is not in the overwrite folder: $(cat "$work/err.txt")"
    [ "$(tr -d '\r' <"$overwrite/settings.ini")" = "from the pack
edited by the game" ] || fail "$1: the edited .ini is not in the overwrite folder: $(cat "$work/err.txt")"
    [ -f "$overwrite/late.txt" ] || fail "$1: the game's late process wrote nothing: $(cat "$work/err.txt")"
    check_put_back "$1"
    rm -rf "$overwrite"
}

echo "-- a Play in a game folder of ${#wgame} characters"
run_loader
check_play "a Play"
# The loader's lines show each path with one kind of separator.
grep -qF 'tallowick\overwrite\Demo\Night"' "$work/err.txt" ||
    fail "the overwrite folder is not named with backslashes only: $(cat "$work/err.txt")"

echo "-- the copy path, forced"
run_loader TALLOWICK_LOADER_FORCE_COPY=1
check_play "the copy path"
grep -q "(0 linked" "$work/err.txt" || fail "the copy path linked files: $(cat "$work/err.txt")"

echo "-- stopped after journal steps, undone by the next start"
for step in 2 5 8; do
    run_loader TALLOWICK_LOADER_STOP_AFTER_STEP=$step
    grep -q "stopped after journal step" "$work/err.txt" || fail "step $step: the loader did not stop: $(cat "$work/err.txt")"
    ran=0
    grep -q "=" "$work/out.txt" && ran=1
    run_loader
    grep -qF "an unfinished Play of Demo with Night was undone" "$work/err.txt" ||
        fail "step $step: the next loader did not undo the run: $(cat "$work/err.txt")"
    [ "$ran" = 1 ] || check_play "step $step, undone by the loader"
    [ "$ran" = 0 ] || { check_put_back "step $step, undone by the loader"; rm -rf "$overwrite"; }
done
echo "PASS: a game folder and mod files past 260 characters: laid in, played, put back, copies forced, stopped runs undone"
