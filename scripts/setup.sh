#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, then fetches
# the Dear ImGui sources into .cache/ (git-ignored). Safe to run again: every
# step is skipped when its result is already there.
#   scripts/setup.sh            packages for building, running and testing
#   scripts/setup.sh --windows  also the mingw-w64 toolchain and Wine
#   scripts/setup.sh --npm      also npm, when there is none (scripts/run.sh
#                               fetches the emoji font with it)
set -euo pipefail
cd "$(dirname "$0")/.."

want_windows=0
want_npm=0
for option in "$@"; do
    case "$option" in
        --windows) want_windows=1 ;;
        --npm) want_npm=1 ;;
    esac
done

packages=(cmake g++ make pkg-config libsdl2-dev libgtest-dev googletest
          clang libclang-rt-dev dpkg-dev xvfb xdotool x11-utils imagemagick zenity xdg-utils xdg-user-dirs
          libfreetype-dev libglib2.0-dev libarchive-dev libarchive-tools libpugixml-dev libstb-dev fonts-noto-core fonts-noto-cjk
          librsvg2-bin lintian desktop-file-utils appstream apparmor unicode-data bubblewrap dbus)
if [ "$want_windows" = 1 ]; then
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis)
fi
# Any npm on PATH serves; otherwise Debian's.
if [ "$want_npm" = 1 ] && ! command -v npm >/dev/null; then
    packages+=(npm)
fi

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done

# Source packages need deb-src entries for the system's own suites.
sources_ready() { apt-get source --print-uris imgui >/dev/null 2>&1; }
# The mirror is the one the machine already uses for its own suite, read from
# its apt sources (deb822 files or one-line entries), so no host is named here.
system_mirror() {
    local suite=$1 f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '
            /^[[:space:]]*$/ { if (deb && hit && uri != "") { print uri; exit } deb = hit = 0; uri = ""; next }
            tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
            END { if (deb && hit && uri != "") print uri }' "$f"
    done | head -n 1 | grep . && return 0
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk -v suite="$suite" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
                                             if ($(i + 1) == suite) { print $i; exit } }' | grep .
}

enable_deb_src() {
    local list=/etc/apt/sources.list.d/tallowick-deb-src.sources mirror
    [ -f "$list" ] && return 0
    . /etc/os-release
    mirror=$(system_mirror "$VERSION_CODENAME") || {
        echo "setup: no apt source serves $VERSION_CODENAME; add a deb-src entry for it by hand" >&2
        return 1
    }
    as_root tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: $mirror
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
}

if [ "${#missing[@]}" -gt 0 ] || ! sources_ready; then
    sources_ready || enable_deb_src
    echo "setup: apt-get update" >&2
    as_root apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Dear ImGui, from Debian's source package, unpacked once into .cache/imgui.
if [ ! -f .cache/imgui/imgui.cpp ]; then
    tmp=$(mktemp -d .cache.imgui.XXXXXX)
    if ! (cd "$tmp" && apt-get source -qq --download-only imgui >"../$tmp.log" 2>&1 &&
          dpkg-source -x --skip-patches ./imgui_*.dsc src >>"../$tmp.log" 2>&1); then
        echo "setup: could not fetch Dear ImGui's source package:" >&2
        cat "$tmp.log" >&2
        rm -rf "$tmp" "$tmp.log"
        exit 1
    fi
    rm -f "$tmp.log"
    mkdir -p .cache
    rm -rf .cache/imgui
    mv "$tmp/src" .cache/imgui
    rm -rf "$tmp"
    echo "setup: Dear ImGui $(grep -m1 'define IMGUI_VERSION ' .cache/imgui/imgui.h | cut -d'"' -f2) in .cache/imgui" >&2
fi
