#!/usr/bin/env bash
# The Windows loader under Wine with a Steam game (steam_game.cpp), which
# ends at once unless SteamAppId is set, as the Steam API's restart check
# does. From Play's command line, a game whose game file has a Steam app id
# gets SteamAppId and SteamGameId and stays in the loader's job with the
# pack; one without ends at once. Started as Steam starts a game through
# its launch option (LOADER --game G -- %command%), without --modpack:
# the current pack is laid in, the command line after "--" reaches the
# game exactly as it came (Steam's long arguments, quotes, spaces), the
# game runs in the caller's folder with the caller's variables, its status
# is the loader's, and the game folder is put back byte for byte.
#   launchers_under_wine.sh LOADER_EXE STEAM_GAME_EXE
# Needs DISPLAY and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
loader=$(realpath "$1")
game_exe=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-launchers.XXXXXX")
. "$(dirname "$0")/lib.sh"

redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
game="$work/Steam Library/steamapps/common/Demo"
mkdir -p "$game" "$data/mods/Demo/_global" "$data/mods/Demo/Night" "$work/caller"
cp "$game_exe" "$game/game.exe"
printf 'from the game\n' >"$game/settings.ini"
printf 'from the pack\n' >"$data/mods/Demo/Night/settings.ini"
wgame=$(winepath -w "$game")
escaped() { printf '%s' "$1" | sed 's/\\/\\\\/g'; }
game_file() {  # [APP_ID]
    {
        printf '[game]\nPath = "%s"\nCWD = "%s"\n' "$(escaped "$wgame\\game.exe")" "$(escaped "$wgame\\")"
        [ -z "${1:-}" ] || printf 'SteamAppId = "%s"\n' "$1"
    } >"$data/mods/Demo/config.ini"
}
snapshot() {
    (cd "$game" && find . -printf '%y %p %s\n' -type f -printf '%T@\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
before=$(snapshot)
check_put_back() {  # LABEL
    [ "$(snapshot)" = "$before" ] || fail "$1: the game folder is not as it was:
$(diff <(echo "$before") <(snapshot) || true)"
}
value() {  # FILE NAME: the value of NAME= in the record FILE
    tr -d '\r' <"$1" | sed -n "s/^$2=//p"
}
status=
run() {  # FOLDER ARGUMENTS...
    local folder=$1
    shift
    set +e
    (cd "$folder" && wine "$loader" "$@" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    set -e
}

# Play without an app id: the game "restarts through Steam" at once.
game_file
run "$work/caller" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo --modpack Night
[ "$status" = 3 ] || fail "without an app id the game ended with $status: $(cat "$work/err.txt")"
check_put_back "Play without an app id"

# Play of a game with an app id: it runs in its folder with the pack.
game_file 489830
run "$work/caller" --exe "$wgame\\game.exe" --cwd "$wgame" --game Demo --modpack Night
[ "$status" = 9 ] || fail "Play ended with $status, not the game's 9: $(cat "$work/err.txt")"
# The record is a new file of the game's: the put-back moved it into the
# overwrite folder.
record="$data/overwrite/Demo/Night/record.txt"
[ -f "$record" ] || fail "the game's record is not in the overwrite folder: $(cat "$work/err.txt")"
[ "$(value "$record" SteamAppId)" = 489830 ] || fail "SteamAppId: $(value "$record" SteamAppId)"
[ "$(value "$record" SteamGameId)" = 489830 ] || fail "SteamGameId: $(value "$record" SteamGameId)"
[ "$(value "$record" settings.ini)" = "from the pack" ] || fail "Play: the game saw $(value "$record" settings.ini)"
rm -rf "$data/overwrite/Demo/Night"
check_put_back "Play with an app id"

# As Steam starts it: the launch option's wrapper form, the current pack,
# SteamAppId from Steam itself, Steam's long command after "--".
mkdir -p "$data/current-packs"
printf 'Night\n' >"$data/current-packs/Demo.txt"
arguments=("SteamLaunch" "AppId=489830" "--" "with space" 'a"b' 'back\slash\' "\$HOME" "")
SteamAppId=489830 run "$work/caller" --game Demo -- "$wgame\\game.exe" "${arguments[@]}"
[ "$status" = 9 ] || fail "the wrapper form ended with $status, not the game's 9: $(cat "$work/err.txt")"
record="$work/caller/record.txt"
[ -f "$record" ] || fail "the game did not run in the caller's folder: $(cat "$work/err.txt")"
[ "$(value "$record" settings.ini)" = "from the pack" ] ||
    fail "the wrapper form: the game saw $(value "$record" settings.ini)"
mapfile -t seen < <(tr -d '\r' <"$record" | sed -n 's/^arg=//p')
[ "${#seen[@]}" = "${#arguments[@]}" ] || fail "the game got ${#seen[@]} arguments: ${seen[*]}"
for i in "${!arguments[@]}"; do
    [ "${seen[$i]}" = "${arguments[$i]}" ] || fail "argument $i reached the game as '${seen[$i]}'"
done
line=$(tr -d '\r' <"$work/err.txt" | sed -n 's/^loader: the command line: //p')
[ -n "$line" ] || fail "the loader did not say the command line: $(cat "$work/err.txt")"
[ "$(value "$record" line)" = "$line" ] || fail "the command line reached the game as '$(value "$record" line)', not '$line'"
rm -rf "$data/overwrite/Demo/Night"
check_put_back "the wrapper form"
echo "launchers under Wine: ok; the game got the command line: $line"
