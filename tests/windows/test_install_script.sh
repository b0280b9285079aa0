#!/usr/bin/env bash
# `tallowick.exe --install` of a zip with an installer script under Wine:
# the script in UTF-16 (with its byte-order mark), an option named in
# Japanese chosen through --choices; only that option's file is installed,
# the script is not, and the choice is remembered in the choices file.
#   test_install_script.sh TALLOWICK_EXE LOADER_EXE
# Needs DISPLAY, WINEPREFIX and a UTF-8 locale (LANG); run by
# scripts/windows.sh through ctest.
set -euo pipefail
program=$1
command -v bsdtar >/dev/null || { echo "bsdtar missing (libarchive-tools)"; exit 77; }
command -v iconv >/dev/null || { echo "iconv missing"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-wine-script.XXXXXX")
. "$(dirname "$0")/lib.sh"

appdata="$work/AppData"
data="$appdata/Quornhal/tallowick"
mkdir -p "$data/mods/Game/Main" "$work/game/Data" "$work/src/Sky/fomod" "$work/src/Sky/low" "$work/src/Sky/high"
redirect_appdata "$appdata"
game_dir=$(winepath -w "$work/game")
printf '[game]\nPath = "%s\\\\g.exe"\nCWD = "%s"\n' "${game_dir//\\/\\\\}" "${game_dir//\\/\\\\}" \
    >"$data/mods/Game/config.ini"
echo low >"$work/src/Sky/low/sky.txt"
echo high >"$work/src/Sky/high/sky.txt"
{
    printf '\xff\xfe'
    iconv -f UTF-8 -t UTF-16LE <<'XML'
<?xml version="1.0" encoding="UTF-16"?>
<config><moduleName>空</moduleName><installSteps><installStep name="画質">
<optionalFileGroups><group name="選択" type="SelectExactlyOne"><plugins order="Explicit">
<plugin name="標準"><description>Low</description><files><file source="low\sky.txt" destination="Data\sky.txt"/></files>
<typeDescriptor><type name="Recommended"/></typeDescriptor></plugin>
<plugin name="高画質"><description>High</description><files><file source="high\sky.txt" destination="Data\sky.txt"/></files>
<typeDescriptor><type name="Optional"/></typeDescriptor></plugin>
</plugins></group></optionalFileGroups></installStep></installSteps></config>
XML
} >"$work/src/Sky/fomod/ModuleConfig.xml"
(cd "$work/src/Sky" && bsdtar --format zip -cf "$work/Sky.zip" fomod low high)
printf '画質\t選択\t高画質\n' >"$work/choices.txt"

status=0
wine "$program" --install "$(winepath -w "$work/Sky.zip")" --game Game --pack Main \
    --choices "$(winepath -w "$work/choices.txt")" >"$work/out.txt" 2>"$work/wine.txt" || status=$?
[ "$status" = 0 ] || fail "--install exited with $status: $(cat "$work/out.txt")"
grep -q 'Installed Sky into Main (1 file, 5 bytes)' "$work/out.txt" || fail "no install line: $(cat "$work/out.txt")"
[ "$(cat "$data/mods/Game/Main/Sky/Data/sky.txt")" = high ] || fail "the chosen option was not installed"
[ ! -e "$data/mods/Game/Main/Sky/fomod" ] || fail "the script was installed"
grep -qxF "$(printf '画質\t選択\t高画質')" "$data/choices/Game/Main/Sky.txt" ||
    fail "the choice was not remembered: $(cat "$data/choices/Game/Main/Sky.txt" 2>&1)"
echo "PASS"
