#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, then fetches
# the Dear ImGui sources into .cache/ (git-ignored). Safe to run again: every
# step is skipped when its result is already there.
#   scripts/setup.sh            packages for building, running and testing
#   scripts/setup.sh --windows  also the mingw-w64 toolchain and Wine
set -euo pipefail
cd "$(dirname "$0")/.."

want_windows=0
[ "${1:-}" = "--windows" ] && want_windows=1

packages=(cmake g++ make pkg-config libsdl2-dev libgtest-dev googletest
          clang libclang-rt-dev dpkg-dev xvfb xdotool x11-utils imagemagick zenity xdg-utils
          fonts-noto-core fonts-noto-cjk)
if [ "$want_windows" = 1 ]; then
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine)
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
apt_updated=0
enable_deb_src() {
    local list=/etc/apt/sources.list.d/tallowick-deb-src.sources
    [ -f "$list" ] && return 0
    . /etc/os-release
    as_root tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
}

if [ "${#missing[@]}" -gt 0 ] || ! sources_ready; then
    sources_ready || enable_deb_src
    echo "setup: apt-get update" >&2
    as_root apt-get update -qq
    apt_updated=1
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Dear ImGui, from Debian's source package, unpacked once into .cache/imgui.
if [ ! -f .cache/imgui/imgui.cpp ]; then
    tmp=$(mktemp -d .cache.imgui.XXXXXX)
    (cd "$tmp" && apt-get source -qq --download-only imgui >/dev/null 2>&1 &&
        dpkg-source -x --skip-patches ./imgui_*.dsc src >/dev/null 2>&1)
    mkdir -p .cache
    rm -rf .cache/imgui
    mv "$tmp/src" .cache/imgui
    rm -rf "$tmp"
    echo "setup: Dear ImGui $(grep -m1 'define IMGUI_VERSION ' .cache/imgui/imgui.h | cut -d'"' -f2) in .cache/imgui" >&2
fi
