#!/usr/bin/env bash
# Builds the program and runs it on a Debian 12 machine, installing what is
# missing first. The fonts: Noto Sans (Debian's fonts-noto-core) as the
# interface font, Google's monochrome Noto Emoji (scripts/emoji-font.sh: the
# npm package @expo-google-fonts/noto-emoji, pinned and checked, with its
# licence) as the emoji font, and the Noto Sans CJK collection (Debian's
# fonts-noto-cjk, whose first face is the Japanese one) as the Japanese font.
# They are put in a "fonts" folder of the run folder, from where the program
# moves them into its data directory at start-up.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --npm
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target tallowick loader

run_folder=build/run
mkdir -p "$run_folder"

# The program's data directory, as SDL_GetPrefPath("Quornhal", "tallowick") has it.
data_folder="${XDG_DATA_HOME:-$HOME/.local/share}/Quornhal/tallowick"

provide_font() {  # system file, the program's name for it
    if [ ! -f "$data_folder/fonts/$2" ] && [ -f "$1" ]; then
        mkdir -p "$run_folder/fonts"
        cp "$1" "$run_folder/fonts/$2"
    fi
}
provide_font /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf NotoSans-Regular.ttf
provide_font /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc NotoSansJP-Regular.ttf
# The emoji font is optional: without it (no network) the program still runs.
if emoji_folder=$(scripts/emoji-font.sh); then
    provide_font "$emoji_folder/NotoEmoji-Regular.ttf" NotoEmoji-Regular.ttf
    provide_font "$emoji_folder/NotoEmoji-OFL.txt" NotoEmoji-OFL.txt
else
    echo "run: no emoji font; starting without it" >&2
fi

# "Play" starts loader.exe from the program's working directory (Linux).
cp build/loader.exe "$run_folder/loader.exe"

cd "$run_folder"
exec ../tallowick
