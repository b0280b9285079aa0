#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights
# uses it: a silent install into the test prefix (the program and our
# loader.exe in %LOCALAPPDATA%\Programs\Tallowick, a Start-menu shortcut,
# the fonts in the data directory), installed again as an upgrade (our
# loader replaced); the program started through the shortcut finds its
# fonts, creates a game, and Play starts the installed loader, which lays
# the pack into the game (a small test game that notes what it saw) and puts
# the folder back; a loader of the user's own then put there is what Play
# starts (from the program's folder, the shortcut's working folder), and an
# upgrade keeps it; a silent uninstall then removes everything but the
# user's data (games, settings, the user's loader); "Open with" offers the
# program for the archive types mods come in without taking over their
# defaults, and the uninstall takes those entries back.
#   test_installer.sh TALLOWICK_EXE FAKE_LOADER_EXE TEST_GAME_EXE
# The installer is tallowick-*-setup.exe beside TALLOWICK_EXE. Needs DISPLAY
# and WINEPREFIX; run by scripts/windows.sh through ctest.
set -euo pipefail
build=$(dirname "$1")
fake_loader=$2
test_game=$3
# No menu entries of the host desktop for the shortcut the installer makes.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

installer=$(ls "$build"/tallowick-*-setup.exe 2>/dev/null | head -1)
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-installer.XXXXXX")
. "$(dirname "$0")/lib.sh"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowick'
install_dir=
at_exit '[ -n "$install_dir" ] && rm -rf "$install_dir"'
at_exit 'wine reg delete "$uninstall_key" /f >/dev/null 2>&1'
classes='HKCU\Software\Classes'
open_with_types=(.zip .7z .rar .tar .gz .tgz .bz2 .xz .zst)
# The default program of .zip, which must stay the user's.
at_exit 'wine reg delete "$classes\.zip" /f >/dev/null 2>&1'
wine reg add "$classes\.zip" /ve /d "Users.Zip" /f >/dev/null 2>&1
[ -n "$installer" ] || fail "no installer beside $1 (the installer target needs Debian's nsis)"

# The roaming application-data folder (the data directory's parent) is ours.
mkdir -p "$work/games/Demo"
cp "$test_game" "$work/games/Demo/demo.exe"
printf 'settings.ini\r\n' >"$work/games/Demo/reads.txt"
echo "from the game" >"$work/games/Demo/settings.ini"
game_before=$(cd "$work/games/Demo" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
redirect_appdata "$work/appdata"
data="$work/appdata/Quornhal/tallowick"
local_appdata=$(wine cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
install_dir="$(winepath -u "$local_appdata")/Programs/Tallowick"
install_dir=${install_dir%/}
rm -rf "$install_dir"

echo "-- silent install"
wine "$installer" /S >"$work/install.txt" 2>&1 || fail "the installer failed: $(cat "$work/install.txt")"
for file in tallowick.exe uninstall.exe licenses/NotoSans-LICENSE.txt licenses/NotoSansCJK-LICENSE.txt \
            licenses/imgui-LICENSE.txt; do
    [ -f "$install_dir/$file" ] || fail "not installed: $install_dir/$file"
done
grep -q 'SIL Open Font License' "$install_dir/licenses/NotoSans-LICENSE.txt" ||
    fail "Noto Sans comes without the Open Font License"
cmp -s /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf "$data/fonts/NotoSans-Regular.ttf" ||
    fail "Noto Sans is not in the data directory"
cmp -s /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$data/fonts/NotoSansJP-Regular.ttf" ||
    fail "the Japanese font is not in the data directory"
shortcut=$(find "$work/appdata" "$WINEPREFIX/drive_c/users" -name Tallowick.lnk 2>/dev/null | head -1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
    fail "the program is not registered for uninstalling"
ours="$build/package/loader.exe"
cmp -s "$ours" "$install_dir/loader.exe" || fail "our loader.exe is not installed beside the program"

for type in "${open_with_types[@]}"; do
    wine reg query "$classes\\$type\\OpenWithProgids" /v Quornhal.Tallowick.ModArchive >/dev/null 2>&1 ||
        fail "\"Open with\" does not offer Tallowick for $type"
    wine reg query 'HKCU\Software\Classes\Applications\tallowick.exe\SupportedTypes' /v "$type" >/dev/null 2>&1 ||
        fail "Tallowick does not list $type among its supported types"
done
wine reg query 'HKCU\Software\Classes\Quornhal.Tallowick.ModArchive\shell\open\command' /ve 2>/dev/null |
    tr -d '\r' | grep -qF "\"$(winepath -w "$install_dir")\\tallowick.exe\" \"%1\"" ||
    fail "\"Open with\" does not start the installed program with the file"
wine reg query "$classes\.zip" /ve 2>/dev/null | tr -d '\r' | grep -q 'Users\.Zip' ||
    fail "the installer took over the default program of .zip"

echo "-- upgrade over our own loader"
wine "$installer" /S >"$work/install.txt" 2>&1 || fail "the upgrade failed: $(cat "$work/install.txt")"
cmp -s "$ours" "$install_dir/loader.exe" || fail "the upgrade did not keep our loader.exe in place"
wine reg query "$uninstall_key" /v InstalledLoader 2>/dev/null | grep -q 0x1 ||
    fail "the upgrade does not remember our loader as its own"

echo "-- start through the shortcut"
# "start" opens the shortcut as the desktop would and returns at once; the
# program is followed through its window.
(cd "$work" && wine start "$(winepath -w "$shortcut")" >"$work/start.txt" 2>&1) ||
    fail "the shortcut did not start: $(cat "$work/start.txt")"
wait_for_window
pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)

nowhere() { click 900 300; }

# With the installed fonts (Noto Sans, 18 pixels): File > New Game opens the
# wizard at (440, 210).
click 21 36
click 48 69
click 660 253
xdotool type --delay 20 "Demo" 2>/dev/null
click 660 281
xdotool type --delay 20 "$(winepath -w "$work/games/Demo/demo.exe")" 2>/dev/null
sleep 0.3
import -window root "$build/wine-installed-new-game.png"
# The 18-pixel font makes the menu bar 24 pixels high (the built-in one: 19).
pixel() { import -window "$window" -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | xargs; }
[ "$(pixel 640 44)" = "$(pixel 640 30)" ] && [ "$(pixel 640 30)" != "$(pixel 640 100)" ] ||
    fail "the installed fonts are not used (the menu bar is short)"
click 811 488
for _ in $(seq 50); do [ -f "$data/mods/Demo/config.ini" ] && break; sleep 0.2; done
[ -f "$data/mods/Demo/config.ini" ] || fail "no game file after Finish"

# A pack, then Play: the loader starts in the program's working folder.
mkdir -p "$data/mods/Demo/Extra/Fog"
echo "from the pack" >"$data/mods/Demo/Extra/Fog/settings.ini"
play_shown() {  # waits up to 5 s for "Play" (shown once a pack is chosen)
    for _ in $(seq 25); do
        [ "$(pixel 151 27)" != "$(pixel 640 30)" ] && return 0
        sleep 0.2
    done
    return 1
}
# Loading the game again lists the new pack. (Menus can miss a click while
# Wine is busy: the sequence is tried again.)
for attempt in 1 2 3; do
    nowhere; click 21 36; click 45 94; click 199 97   # File > Load Game > Demo
    nowhere; click 67 36; click 80 94; click 172 97   # Packs > Load Pack > Extra
    play_shown && break
    [ "$attempt" = 3 ] && fail "the pack was not loaded: no Play in the menu bar"
done
nowhere; click 164 36                                 # Play
import -window root "$build/wine-installed-play.png"
# The installed loader lays the pack in, the game notes what it saw (a new
# file, kept in the overwrite folder), and the folder is put back.
seen="$data/overwrite/Demo/Extra/seen.txt"
for _ in $(seq 100); do [ -s "$seen" ] && [ ! -e "$data/deploy/Demo/journal" ] && break; sleep 0.2; done
[ "$(tr -d '\r' <"$seen" 2>/dev/null)" = "settings.ini=from the pack" ] ||
    fail "Play with the installed loader: the game saw '$(cat "$seen" 2>/dev/null)'"
sleep 1
[ "$(cd "$work/games/Demo" && find . -type f -exec sha256sum {} + | LC_ALL=C sort)" = "$game_before" ] ||
    fail "the game folder was not put back after Play"

# A loader of the user's own, beside the program, is what Play starts.
cp "$fake_loader" "$install_dir/loader.exe"
nowhere; click 164 36                                 # Play
for _ in $(seq 50); do [ -s "$install_dir/loader-calls.txt" ] && break; sleep 0.2; done
[ -s "$install_dir/loader-calls.txt" ] ||
    fail "Play did not start loader.exe from the program's folder"
grep -qxF "arg=--modpack" "$install_dir/loader-calls.txt" || fail "the loader got no pack"

# File > Exit, the last item of the menu with a game loaded.
nowhere; click 21 36; click 25 305
for _ in $(seq 50); do
    xdotool search --name '^Tallowick' >/dev/null 2>&1 || break
    sleep 0.2
done
xdotool search --name '^Tallowick' >/dev/null 2>&1 && fail "the program did not end after File > Exit"
pid=

echo "-- upgrade over the user's loader"
wine "$installer" /S >"$work/install.txt" 2>&1 || fail "the upgrade failed: $(cat "$work/install.txt")"
cmp -s "$fake_loader" "$install_dir/loader.exe" || fail "the upgrade replaced the user's loader.exe"

echo "-- silent uninstall"
# The uninstaller copies itself away and returns at once: wait for its work.
wine "$install_dir/uninstall.exe" /S >"$work/uninstall.txt" 2>&1 || fail "the uninstaller failed"
for _ in $(seq 150); do
    [ ! -e "$install_dir/uninstall.exe" ] && ! wine reg query "$uninstall_key" >/dev/null 2>&1 && break
    sleep 0.2
done
sleep 1
left=$(cd "$install_dir" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./loader-calls.txt ./loader.exe " ] ||
    fail "the program folder should keep only the user's loader and its record, holds: $left"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
[ ! -e "$data/fonts" ] || fail "the installed fonts are still there: $(ls "$data/fonts")"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is still there"
for type in "${open_with_types[@]}"; do
    wine reg query "$classes\\$type\\OpenWithProgids" /v Quornhal.Tallowick.ModArchive >/dev/null 2>&1 &&
        fail "\"Open with\" still offers Tallowick for $type"
done
wine reg query 'HKCU\Software\Classes\Applications\tallowick.exe' >/dev/null 2>&1 &&
    fail "the application's \"Open with\" entry is still there"
wine reg query "$classes\.zip" /ve 2>/dev/null | tr -d '\r' | grep -q 'Users\.Zip' ||
    fail "the uninstaller took the default program of .zip"
[ -f "$data/config.ini" ] && [ -f "$data/mods/Demo/config.ini" ] && [ -d "$data/mods/Demo/Extra" ] ||
    fail "the user's data went with the program"
echo "PASS: installed silently, upgraded, started from the shortcut, game created, Play ran the game with its pack through our loader and then the user's, which an upgrade kept, uninstalled silently"
