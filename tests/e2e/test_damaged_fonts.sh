#!/usr/bin/env bash
# Damaged font files end to end: copies of the system's Noto Sans with one
# table damaged (made by the damage_font tool beside the fake loader), as the
# interface font or as the Japanese font next to good ones. Each time the
# program starts, draws its first frame, logs one line naming the damaged
# file when it dropped it, and ends with status 0.
source "$(dirname "$0")/lib.sh" "$@"

noto=/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
cjk=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
damage_font="$(dirname "$E2E_LOADER")/damage_font"
if [ ! -f "$noto" ]; then
    echo "skipped: no Noto Sans installed"
    exit 0
fi

e2e_start_display

# damage, damaged file, dropped (1) or read (0)
while read -r damage file dropped; do
    echo "-- $damage as $file"
    rm -rf "$E2E_DATA"
    mkdir -p "$E2E_DATA/fonts"
    cp "$noto" "$E2E_DATA/fonts/NotoSans-Regular.ttf"
    if [ -f "$cjk" ]; then cp "$cjk" "$E2E_DATA/fonts/NotoSansJP-Regular.ttf"; fi
    "$damage_font" "$noto" "$damage" "$E2E_DATA/fonts/$file"

    e2e_start_program
    sleep 0.5  # a few more frames
    kill -0 "$E2E_PID" || e2e_fail "$damage: the program ended"
    e2e_stop_program
    e2e_assert_eq "$E2E_STATUS" 0 "$damage: exit status"
    line="[ ERROR ] \"$E2E_DATA/fonts/$file\" could not be read as a font; it was not loaded."
    if [ "$dropped" = 1 ]; then
        e2e_assert_file_contains "$E2E_STDOUT" "$line" "$damage: the dropped font's line"
        # Only the damaged file is named, never a good one beside it.
        e2e_assert_eq "$(grep -c "could not be read" "$E2E_STDOUT")" 1 "$damage: fonts dropped"
    elif grep -q "could not be read" "$E2E_STDOUT"; then
        e2e_fail "$damage: a font was dropped: $(cat "$E2E_STDOUT")"
    fi
done <<'CASES'
GlyfRandomSeed1 NotoSans-Regular.ttf 1
HheaLineHeightOneUnit NotoSans-Regular.ttf 1
CmapMapsNothing NotoSans-Regular.ttf 1
LocaAll0xFF NotoSans-Regular.ttf 1
GlyfRandomSeed2 NotoSansJP-Regular.ttf 1
CASES
echo "ok"
