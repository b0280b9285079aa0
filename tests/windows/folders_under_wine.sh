#!/usr/bin/env bash
# The Windows loader under Wine with a game shaped like the most modded ones
# (deploy_game.cpp): the executable in its root, its data in Data/, its saves
# in a Documents-like folder kept per pack. The game file's [folders] names
# the three; a pack's mods reach Data, the root through "@Root" and the
# settings through "@Settings". The game starts in its root and sees each;
# its writes in the root go to overwrite/GAME/PACK/@Root/, its save stays in
# the pack's own copy of the settings; two packs keep their own saves, the
# real settings folder never changes; the loader stopped after each journal
# step of such a Play (the swap's too), undone by the next start of the
# loader and by the program's, every folder as it was after each.
#   folders_under_wine.sh LOADER_EXE GAME_EXE TALLOWICK_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
loader=$(realpath "$1")
game_exe=$(realpath "$2")
program=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-folders.XXXXXX")
. "$(dirname "$0")/lib.sh"

redirect_appdata "$work/appdata"
redirect_profile_links "$work/profile"
data="$work/appdata/Quornhal/tallowick"
game="$work/Games/Demo"
settings="$work/profile/Documents/My Games/Demo"   # the prefix's Documents leads here
mods="$data/mods/Demo"
put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" >"$1"; }

mkdir -p "$game"
cp "$game_exe" "$game/game.exe"
put "$game/Data/a.esp" "game a"
put "$game/Data/keep.txt" "game keep"
put "$settings/Prefs.ini" "the user's prefs"
put "$mods/Night/Textures/a.esp" "pack a"
put "$mods/Night/Proxy/@Root/dinput8.dll" "the proxy"
put "$mods/Night/Proxy/@root/settings.ini" "from the pack"
put "$mods/Night/Tweaks/@Settings/Tweaks.ini" "tweaks"
mkdir -p "$mods/_global" "$mods/Day"
wgame=$(winepath -w "$game")
wsettings=$(winepath -w "$settings")
printf '%s\r\n' Data/a.esp Data/keep.txt dinput8.dll settings.ini "$wsettings\\Prefs.ini" "$wsettings\\Tweaks.ini" \
    "$wsettings\\saves\\slot1.sav" >"$game/reads.txt"
ini_path() { printf '%s' "$1" | sed 's/\\/\\\\/g'; }
printf '[game]\r\nPath = "%s\\\\game.exe"\r\nCWD = "%s"\r\n\r\n[folders]\r\nMods = "%s\\\\Data"\r\nRoot = "%s"\r\nSettings = "%s"\r\n\r\n[per_pack]\r\nSettings = "yes"\r\n' \
    "$(ini_path "$wgame")" "$(ini_path "$wgame")" "$(ini_path "$wgame")" "$(ini_path "$wgame")" \
    "$(ini_path "$wsettings")" >"$mods/config.ini"

snapshot() {  # FOLDER
    (cd "$1" && find . -printf '%y %p %s %T@\n' | sed 's/\(\.[0-9]\{7\}\)[0-9]*$/\1/' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
game_before=$(snapshot "$game")
settings_before=$(snapshot "$settings")
mods_before=$(cd "$mods" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)

status=
run_loader() {  # PACK OUT ERR [VARIABLE=VALUE...]
    local pack=$1 out=$2 err=$3
    shift 3
    set +e
    env GAME_SAVES_IN="$wsettings" "$@" wine "$loader" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo \
        --modpack "$pack" >"$out" 2>"$err"
    status=$?
    set -e
}

# Every folder as it was, the mods too, and nothing left to undo.
check_put_back() {  # LABEL
    [ "$(snapshot "$game")" = "$game_before" ] || fail "$1: the game folder is not as it was:
$(diff <(echo "$game_before") <(snapshot "$game") || true)"
    [ "$(snapshot "$settings")" = "$settings_before" ] || fail "$1: the real settings folder changed:
$(diff <(echo "$settings_before") <(snapshot "$settings") || true)"
    [ "$(cd "$mods" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)" = "$mods_before" ] ||
        fail "$1: a mod's file changed"
    [ -z "$(find "$data/deploy/Demo" -name journal -o -name swap)" ] || fail "$1: a journal is still there"
    [ ! -e "$settings.tallowick-real" ] || fail "$1: the real settings folder is still aside"
}

seen() { tr -d '\r' <"$1"; }

echo "-- a Play of Night: each folder laid in, the save in the pack's copy"
run_loader Night "$work/out.txt" "$work/err.txt"
[ "$status" = 7 ] || fail "the loader ended with $status, not the game's 7: $(cat "$work/err.txt")"
expected="Data/a.esp=pack a
Data/keep.txt=game keep
dinput8.dll=the proxy
settings.ini=from the pack
$wsettings\\Prefs.ini=the user's prefs
$wsettings\\Tweaks.ini=tweaks
$wsettings\\saves\\slot1.sav=-"
[ "$(seen "$work/out.txt")" = "$expected" ] || fail "the game saw:
$(seen "$work/out.txt")
loader: $(cat "$work/err.txt")"
check_put_back "Night's Play"
night="$data/per-pack/Demo/Night/Settings"
[ "$(tr -d '\r' <"$night/saves/slot1.sav")" = "saved by the game" ] ||
    fail "the save is not in Night's copy: $(cat "$work/err.txt")"
[ ! -e "$night/Tweaks.ini" ] || fail "the mod's file stayed in Night's copy"
[ "$(tr -d '\r' <"$data/overwrite/Demo/Night/@Root/settings.ini")" = "from the pack
edited by the game" ] || fail "the root's edited .ini is not in @Root's overwrite folder: $(cat "$work/err.txt")"
[ -f "$data/overwrite/Demo/Night/@Root/late.txt" ] || fail "the late write is not in @Root's overwrite folder"

echo "-- a Play of Day: its own settings, none of Night's"
run_loader Day "$work/out.txt" "$work/err.txt"
[ "$status" = 7 ] || fail "Day's Play ended with $status: $(cat "$work/err.txt")"
expected="Data/a.esp=game a
Data/keep.txt=game keep
dinput8.dll=-
settings.ini=-
$wsettings\\Prefs.ini=the user's prefs
$wsettings\\Tweaks.ini=-
$wsettings\\saves\\slot1.sav=-"
[ "$(seen "$work/out.txt")" = "$expected" ] || fail "Day's game saw:
$(seen "$work/out.txt")
loader: $(cat "$work/err.txt")"
check_put_back "Day's Play"
[ -f "$data/per-pack/Demo/Day/Settings/saves/slot1.sav" ] || fail "the save is not in Day's copy"

echo "-- Night again: its own save"
rm -f "$data/per-pack/Demo/Day/Settings/saves/slot1.sav"
run_loader Night "$work/out.txt" "$work/err.txt"
[ "$status" = 7 ] || fail "Night's second Play ended with $status: $(cat "$work/err.txt")"
grep -qF "slot1.sav=saved by the game" "$work/out.txt" || fail "Night's save is not seen: $(seen "$work/out.txt")"
check_put_back "Night's second Play"
[ ! -e "$data/per-pack/Demo/Day/Settings/saves/slot1.sav" ] || fail "Night's Play wrote into Day's copy"

echo "-- the loader stopped after each journal step"
step=0
while :; do
    run_loader Night "$work/out.txt" "$work/err.txt" TALLOWICK_LOADER_STOP_AFTER_STEP=$step
    if ! grep -q "stopped after journal step" "$work/err.txt"; then
        [ "$status" = 7 ] || fail "past the last step ($step): status $status: $(cat "$work/err.txt")"
        check_put_back "past the last step ($step)"
        break
    fi
    [ -n "$(find "$data/deploy/Demo" -name journal -o -name swap)" ] || fail "step $step: no journal left"
    if [ $((step % 2)) = 0 ]; then
        run_loader Night "$work/out2.txt" "$work/err2.txt"
        grep -qF "an unfinished Play of Demo with Night was undone" "$work/err2.txt" ||
            fail "step $step: the next loader did not undo the run: $(cat "$work/err2.txt")"
        [ "$status" = 7 ] || fail "step $step: the next Play ended with $status: $(cat "$work/err2.txt")"
    else
        # exec: the kill then ends the program itself, so that none is left
        # running to take the next start's place as the one program of its
        # data directory.
        (cd "$work" && exec wine "$program" >"$work/program.txt" 2>&1) &
        pid=$!
        for _ in $(seq 150); do
            grep -qF "An unfinished Play of Demo with Night was undone." "$work/program.txt" && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        sleep 0.5
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
        for _ in $(seq 50); do xdotool search --name '^Tallowick' >/dev/null 2>&1 || break; sleep 0.2; done
        grep -qF "An unfinished Play of Demo with Night was undone." "$work/program.txt" ||
            fail "step $step: the program's start did not undo the run: $(cat "$work/program.txt")"
    fi
    check_put_back "step $step"
    [ "$(tr -d '\r' <"$night/saves/slot1.sav")" = "saved by the game" ] || fail "step $step: Night's save was lost"
    [ ! -e "$night/Tweaks.ini" ] || fail "step $step: the mod's file stayed in Night's copy"
    step=$((step + 1))
    [ "$step" -lt 200 ] || fail "the loader never ran past its last step"
done
echo "PASS: three folders laid in and put back, the settings kept per pack, two packs apart, stopped runs undone ($step steps)"
