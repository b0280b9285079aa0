#!/usr/bin/env bash
# The Windows program under Wine finds the Steam games of this machine: the
# Steam folder the registry names (HKEY_CURRENT_USER\Software\Valve\Steam,
# SteamPath, with forward slashes as Steam writes it), a second library its
# libraryfolders.vdf lists (a Windows path, escaped), a damaged manifest (a
# line, the rest listed). New Game's "Installed Steam games" lists them;
# picking the second library's game and choosing its executable registers
# it with its name, its folder as the one the mods go over and its app id.
#   test_steam_games.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY (an X server without a window manager) and WINEPREFIX; run by
# scripts/windows.sh through ctest.
set -euo pipefail
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-steam.XXXXXX")
. "$(dirname "$0")/lib.sh"

steam_key='HKCU\Software\Valve\Steam'
at_exit "wine reg delete '$steam_key' /f >/dev/null 2>&1"
redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
steam="$work/Steam"
library="$work/Library Two"
mkdir -p "$work/run" "$steam/steamapps/common/FNV" "$library/steamapps/common/Skyrim Special Edition"
echo "stand-in" >"$library/steamapps/common/Skyrim Special Edition/SkyrimSE.exe"
manifest() {  # FILE APP_ID NAME INSTALLDIR
    printf '"AppState"\r\n{\r\n\t"appid"\t\t"%s"\r\n\t"name"\t\t"%s"\r\n\t"installdir"\t\t"%s"\r\n}\r\n' \
        "$2" "$3" "$4" >"$1"
}
manifest "$steam/steamapps/appmanifest_22380.acf" 22380 "Fallout: New Vegas" FNV
manifest "$library/steamapps/appmanifest_489830.acf" 489830 "The Elder Scrolls V: Skyrim Anniversary Edition" \
    "Skyrim Special Edition"
printf '"AppState"\r\n{\r\n\t"appid"\t\t"1' >"$steam/steamapps/appmanifest_1.acf"
wlibrary=$(winepath -w "$library")
printf '"libraryfolders"\r\n{\r\n\t"0"\r\n\t{\r\n\t\t"path"\t\t"%s"\r\n\t}\r\n\t"1"\r\n\t{\r\n\t\t"path"\t\t"%s"\r\n\t}\r\n}\r\n' \
    "$(winepath -w "$steam" | sed 's/\\/\\\\/g')" "$(printf '%s' "$wlibrary" | sed 's/\\/\\\\/g')" \
    >"$steam/steamapps/libraryfolders.vdf"
wine reg add "$steam_key" /v SteamPath /t REG_SZ /d "$(winepath -w "$steam" | tr '\\' '/')" /f >/dev/null 2>&1

(cd "$work/run" && exec wine "$program" >"$work/stdout.txt" 2>"$work/wine.txt") &
pid=$!
wait_for_window "$pid"

# ImGui's 13-pixel font: File > New Game opens the wizard at (440, 210);
# "Installed Steam games" below Browse, its list below it, sorted by name.
open_file_menu
click 42 55
click 525 333
click 520 378
click 650 269
xdotool type --delay 20 "$wlibrary\\steamapps\\common\\Skyrim Special Edition\\SkyrimSE.exe" 2>/dev/null
sleep 0.3
click 813 484

name="The Elder Scrolls V Skyrim Anni"
file="$data/mods/$name/config.ini"
for _ in $(seq 50); do [ -f "$file" ] && break; sleep 0.2; done
[ -f "$file" ] || fail "no game \"$name\"; output: $(cat "$work/stdout.txt")"
folder="$wlibrary\\steamapps\\common\\Skyrim Special Edition\\"
grep -qF "CWD = \"${folder//\\/\\\\}\"" "$file" || fail "the game's folder is not the Steam game's:
$(cat "$file")"
grep -qF 'SteamAppId = "489830"' "$file" || fail "no app id in the game file:
$(cat "$file")"
grep -qF "appmanifest_1.acf\" was not read: line 3: a quoted text is not closed." "$work/stdout.txt" ||
    fail "no line for the damaged manifest; output: $(cat "$work/stdout.txt")"

open_file_menu
click 28 246
wait_for_exit "$pid"
pid=
echo "PASS: Steam games found through the registry under Wine"
