#!/usr/bin/env bash
# `tallowick.exe --install` under Wine, into a data directory made here: a
# zip (one name outside ASCII) lands in the pack with status 0 and its line
# on the output; started from a console (a terminal, as from cmd.exe), the
# windowed program's lines reach that console, an install into the global
# mods gives 0 and a damaged archive 74.
#   test_install_command.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY, WINEPREFIX and a UTF-8 locale (LANG); run by
# scripts/windows.sh through ctest.
set -euo pipefail
program=$1
command -v bsdtar >/dev/null || { echo "bsdtar missing (libarchive-tools)"; exit 77; }
command -v script >/dev/null || { echo "script missing (bsdutils)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-install.XXXXXX")
. "$(dirname "$0")/lib.sh"

appdata="$work/AppData"
data="$appdata/Quornhal/tallowick"
mkdir -p "$data/mods/Game/Main" "$work/game/Data" "$work/src/Tex/Data" "$work/src/Other/Textures"
redirect_appdata "$appdata"
game_dir=$(winepath -w "$work/game")
printf '[game]\nPath = "%s\\\\g.exe"\nCWD = "%s"\n' "${game_dir//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Game/config.ini"
echo hello >"$work/src/Tex/Data/a.txt"
printf 'u' >"$work/src/Tex/Data/文字.txt"
echo other >"$work/src/Other/Textures/b.dds"
(cd "$work/src" && bsdtar --format zip -cf "$work/Tex.zip" Tex && bsdtar --format zip -cf "$work/Other.zip" Other)
head -c 200 "$work/Tex.zip" >"$work/Cut.zip"

# Output redirected to a file: the program keeps it.
status=0
wine "$program" --install "$(winepath -w "$work/Tex.zip")" --game Game --pack Main \
    >"$work/out.txt" 2>"$work/wine.txt" || status=$?
[ "$status" = 0 ] || fail "--install exited with $status: $(cat "$work/out.txt")"
grep -q 'Installed Tex into Main (2 files, 7 bytes)' "$work/out.txt" ||
    fail "no install line: $(cat "$work/out.txt")"
[ "$(cat "$data/mods/Game/Main/Tex/Data/a.txt")" = hello ] || fail "Data/a.txt not installed"
[ "$(cat "$data/mods/Game/Main/Tex/Data/文字.txt")" = u ] || fail "Data/文字.txt not installed"

# From a terminal: Wine's console. It draws spaces as cursor moves, so the
# lines are compared without escape sequences and blanks.
console() {  # expected-status expected-line arguments...
    local want=$1 line=$2 command="wine '$program'" argument
    shift 2
    for argument in "$@"; do command+=" '$argument'"; done
    status=0
    timeout 120 script -qec "$command" /dev/null >"$work/console.txt" 2>&1 </dev/null || status=$?
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.txt" | tr -d ' \r\n' >"$work/console-text.txt"
    [ "$status" = "$want" ] || fail "$* exited with $status, not $want: $(cat "$work/console-text.txt")"
    grep -qF "${line// /}" "$work/console-text.txt" ||
        fail "the console did not show \"$line\": $(cat "$work/console-text.txt")"
}
console 0 'Installed Other into the global mods (1 file, 6 bytes)' \
    --install "$(winepath -w "$work/Other.zip")" --game Game --global
[ "$(cat "$data/mods/Game/_global/Other/Textures/b.dds")" = other ] || fail "Other not installed"
console 74 'the archive is damaged' --install "$(winepath -w "$work/Cut.zip")" --game Game --pack Main
[ ! -e "$data/mods/Game/Main/Cut" ] || fail "a damaged archive left a mod"
echo "PASS"
