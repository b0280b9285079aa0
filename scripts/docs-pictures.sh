#!/usr/bin/env bash
# Takes the pictures in docs/ from the real program on a private X display,
# with the fonts users have: Noto Sans and the Noto Sans CJK collection as
# Debian installs them (fonts-noto-core, fonts-noto-cjk; the package's
# launcher and the Windows installer provide the same two), and the emoji
# font where scripts/emoji-font.sh provides it, as scripts/run.sh does.
#   docs/main-window.png  the main window with a game, its pack and both mod
#                         windows;
#   docs/fonts.png        emoji, kanji, kana and Latin letters in mod names.
# Needs Xvfb, xdotool and ImageMagick (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
docs=$PWD/docs

noto_sans=/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
noto_cjk=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
for font in "$noto_sans" "$noto_cjk"; do
    [ -f "$font" ] || { echo "docs-pictures: $font is missing (scripts/setup.sh)" >&2; exit 1; }
done
emoji_folder=$(scripts/emoji-font.sh) || { echo "docs-pictures: no emoji font" >&2; exit 1; }

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target tallowick fake_loader >/dev/null

# The end-to-end helpers: a private display, the program started in a
# temporary data directory, clicks, screenshots.
source tests/e2e/lib.sh build/tallowick build/tests/loader.exe

# Places in the window with the program's fonts (see tests/e2e/lib.sh).
PACKS_MENU="67 36"
LOAD_PACK="80 94"
FIRST_PACK="172 97"
MODS="118 36"
NOWHERE="1000 300"

# A fresh data directory with the fonts, the game `game` as the default game,
# its pack `pack`, and these mod entries: a name ending in "/" is a folder.
prepare_data() {  # game pack "global entries" "pack entries" (one a line)
    local game=$1 pack=$2 global=$3 pack_entries=$4
    rm -rf "$E2E_XDG"
    mkdir -p "$E2E_DATA/fonts"
    cp "$noto_sans" "$E2E_DATA/fonts/NotoSans-Regular.ttf"
    cp "$noto_cjk" "$E2E_DATA/fonts/NotoSansJP-Regular.ttf"
    cp "$emoji_folder/NotoEmoji-Regular.ttf" "$E2E_DATA/fonts/NotoEmoji-Regular.ttf"
    printf '%s\n' '[core]' "default_game = \"$game\"" 'version = "v0.4.0-alpha"' '' \
        '[colors]' 'background_r = "30"' 'background_g = "30"' 'background_b = "30"' \
        'background_a = "255"' >"$E2E_DATA/config.ini"
    local executable="$E2E_DIR/Games/$game/game.exe"
    mkdir -p "$(dirname "$executable")"
    echo "MZ" >"$executable"
    local game_folder="$E2E_DATA/mods/$game"
    mkdir -p "$game_folder/_global" "$game_folder/$pack"
    printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
        >"$game_folder/config.ini"
    local folder entry entries
    for folder in _global "$pack"; do
        if [ "$folder" = _global ]; then entries=$global; else entries=$pack_entries; fi
        while IFS= read -r entry; do
            case "$entry" in
                "") ;;
                */) mkdir -p "$game_folder/$folder/$entry" ;;
                *) echo "mod" >"$game_folder/$folder/$entry" ;;
            esac
        done <<<"$entries"
    done
}

# Starts the program, loads the default game's one pack, opens the mod
# windows and saves the screen as `file`; then stops the program.
picture() {  # file
    e2e_start_program
    e2e_click $PACKS_MENU
    e2e_click $LOAD_PACK
    e2e_click $FIRST_PACK
    e2e_click $NOWHERE
    e2e_click $MODS
    xdotool mousemove --sync $NOWHERE
    sleep 0.5
    e2e_screenshot "$1"
    e2e_stop_program
}

e2e_start_display

prepare_data Demo Extra $'Textures/\nreadme.txt\nsettings.ini' $'Maps/\nTweaks.INI\nゲーム.pak\ntweaks.cfg'
picture "$E2E_DIR/main-window.png"
convert "$E2E_DIR/main-window.png" -strip "$docs/main-window.png"

prepare_data Demo "⚔ 旅の仲間 Fellowship ⚔" \
    $'🎮 剣と魔法 Sword & Sorcery 2.1/\n日本語化パッチ Japanese patch ©.pak\nQuality of Life - Ünicode ®.ini' \
    $'⭐ 星空 Starry Sky 1.0 ☀.cfg\n🐉 竜の谷 Dragon Valley #3.pak'
picture "$E2E_DIR/fonts.png"
convert "$E2E_DIR/fonts.png" -crop 780x250+0+0 +repage -strip "$docs/fonts.png"
echo "docs-pictures: docs/main-window.png and docs/fonts.png written"
