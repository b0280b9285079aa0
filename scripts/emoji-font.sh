#!/usr/bin/env bash
# Prints the folder that holds the emoji font under the program's name,
# NotoEmoji-Regular.ttf, with its licence, NotoEmoji-OFL.txt. The font is
# Google's monochrome Noto Emoji (SIL Open Font License 1.1) as the npm
# package @expo-google-fonts/noto-emoji carries it; Debian has no monochrome
# Noto Emoji. It is fetched once with `npm pack` (from the registry npm is
# configured with), checked against the hash below, and kept in
# ~/.cache/tallowick (XDG_CACHE_HOME). Needs npm (scripts/setup.sh --npm).
set -euo pipefail

package=@expo-google-fonts/noto-emoji
version=0.4.7
font_in_package=400Regular/NotoEmoji_400Regular.ttf
font_sha256=24aaa2a20c9c06ffe9bf04284bfd1f14376a329d10122f902abe2770817eb504

cache="${XDG_CACHE_HOME:-$HOME/.cache}/tallowick"
final="$cache/noto-emoji-$version"
if [ ! -f "$final/NotoEmoji-Regular.ttf" ]; then
    command -v npm >/dev/null || { echo "emoji-font: needs npm (scripts/setup.sh --npm)" >&2; exit 1; }
    mkdir -p "$cache"
    # Fetched and checked in a temporary folder, then moved into place.
    tmp=$(mktemp -d "$cache/.noto-emoji.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    if ! (cd "$tmp" && npm pack --silent "$package@$version" >npm.log 2>&1); then
        echo "emoji-font: npm pack $package@$version failed:" >&2
        cat "$tmp/npm.log" >&2
        exit 1
    fi
    tar -xzf "$tmp"/*.tgz -C "$tmp" "package/$font_in_package" package/LICENSE_FONT
    if ! echo "$font_sha256  $tmp/package/$font_in_package" | sha256sum --check --quiet; then
        echo "emoji-font: $font_in_package of $package@$version does not have the expected hash" >&2
        exit 1
    fi
    mkdir "$tmp/font"
    mv "$tmp/package/$font_in_package" "$tmp/font/NotoEmoji-Regular.ttf"
    mv "$tmp/package/LICENSE_FONT" "$tmp/font/NotoEmoji-OFL.txt"
    rm -rf "$final"
    mv "$tmp/font" "$final"
fi
echo "$final"
