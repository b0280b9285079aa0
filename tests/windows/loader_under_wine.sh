#!/usr/bin/env bash
# The Linux loader with a Windows game: a tiny Windows program that reads a
# file a mod overrides runs through the loader under Wine, in a Wine prefix
# of its own. It sees the mod's file, its write lands in the overwrite
# folder, its exit status comes back, and a wineserver that stays running
# for the prefix outside the loader is refused (after the loader's 10 s wait);
# the same game started as Steam starts it, through the wrapper form and a
# Proton-like command running Wine on it. Then, with a game that reads the
# files it is told to (READING_GAME), mods whose folders and files differ
# from the game's and each other's in letter case only: the game sees every
# mod file, each path's winner, through one folder per name.
#   loader_under_wine.sh LINUX_LOADER WINDOWS_PROGRAM [READING_GAME]
# Run by scripts/windows.sh through ctest (the Windows build registers it
# when it is given the Linux loader). Exit 77: skipped.
set -euo pipefail
loader=$(realpath "$1")
program=$(realpath "$2")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-loader-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

data="$work/xdg/Quornhal/tallowick"
game="$work/Games/Demo"
mkdir -p "$game" "$data/mods/Demo/_global" "$data/mods/Demo/Night"
cp "$program" "$game/game.exe"
echo "from the game" >"$game/settings.ini"
echo "from the pack" >"$data/mods/Demo/Night/settings.ini"
game_before=$(cd "$game" && find . -type f -exec sha256sum {} + | sort)

run_loader() {  # stdout file
    XDG_DATA_HOME="$work/xdg" "$loader" --exe "$game/game.exe" --cwd "$game" --game Demo --modpack Night \
        >"$1" 2>"$work/stderr.txt"
}

# Probe: can the loader use namespaces here at all?
mkdir -p "$work/probe/game" "$work/probe/xdg/Quornhal/tallowick/mods/P/_global" \
    "$work/probe/xdg/Quornhal/tallowick/mods/P/p"
printf '#!/bin/sh\nexit 0\n' >"$work/probe/game/g.sh"
chmod +x "$work/probe/game/g.sh"
set +e
XDG_DATA_HOME="$work/probe/xdg" "$loader" --exe "$work/probe/game/g.sh" --cwd "$work/probe/game" \
    --game P --modpack p 2>"$work/probe.txt"
status=$?
set -e
if [ "$status" = 69 ]; then
    echo "SKIP: the loader cannot use namespaces here: $(cat "$work/probe.txt")"
    exit 77
fi

# The prefix, then a server for it that stays up (persistent), so the loader
# must refuse to start the game beside it once it has waited 10 s. The
# server is started after wineboot, whose first run of a prefix restarts
# the server with the usual short linger.
wineboot --init >"$work/wineboot.txt" 2>&1 || fail "wineboot failed: $(tail -5 "$work/wineboot.txt")"
# Its profile folders lead into this run's folder, not to the real home.
. "$(dirname "$0")/profile_links.sh"
point_profile_links "$work/profile" || fail "the prefix's profile folders lead out of the test's folder"
wineserver -w
wineserver -p >>"$work/wineboot.txt" 2>&1 || fail "no persistent wineserver: $(tail -5 "$work/wineboot.txt")"
set +e
run_loader "$work/refused.txt"
status=$?
set -e
[ "$status" = 75 ] || fail "with a wineserver running the loader ended with $status: $(cat "$work/stderr.txt")"
grep -q "wineserver" "$work/stderr.txt" || fail "no line about the wineserver: $(cat "$work/stderr.txt")"
[ ! -e "$data/overwrite/Demo/Night/saved.txt" ] || fail "the game ran beside the outer wineserver"
wineserver -k || true
wineserver -w

# The game through the loader: the pack's file, its own status, its write.
set +e
run_loader "$work/out.txt"
status=$?
set -e
[ "$status" = 7 ] || fail "the loader ended with $status, not the game's 7: $(cat "$work/stderr.txt")"
grep -q "Windows program" "$work/stderr.txt" || fail "Wine was not used: $(cat "$work/stderr.txt")"
seen=$(tr -d '\r' <"$work/out.txt")
[ "$seen" = "settings.ini=from the pack" ] || fail "the game saw '$seen'"
[ "$(tr -d '\r' <"$data/overwrite/Demo/Night/saved.txt")" = "saved by the game" ] ||
    fail "the game's write is not in the overwrite folder"
[ "$(cd "$game" && find . -type f -exec sha256sum {} + | sort)" = "$game_before" ] ||
    fail "the game folder changed on disk"

# As Steam starts a Windows game on Linux: the wrapper form, with a
# Proton-like command that runs Wine in its own prefix on the game in the
# game folder, which Steam makes the working folder. No Wine of the
# loader's: the command is whatever the launcher runs.
rm -rf "$data/overwrite/Demo/Night"
mkdir -p "$work/compatdata"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.exe" "$game" >"$data/mods/Demo/config.ini"
cat >"$work/proton" <<'PROTON'
#!/bin/sh
[ "$1" = waitforexitandrun ] || exit 2
shift
export WINEPREFIX="$STEAM_COMPAT_DATA_PATH/pfx"
wine "$@"
status=$?
wineserver -w
exit $status
PROTON
chmod +x "$work/proton"
ln -s "$WINEPREFIX" "$work/compatdata/pfx"
set +e
(cd "$game" && STEAM_COMPAT_DATA_PATH="$work/compatdata" XDG_DATA_HOME="$work/xdg" \
    "$loader" --game Demo --modpack Night -- "$work/proton" waitforexitandrun "$game/game.exe" \
    >"$work/wrapped.txt" 2>"$work/stderr.txt")
status=$?
set -e
[ "$status" = 7 ] || fail "the wrapper form ended with $status, not the game's 7: $(cat "$work/stderr.txt")"
grep -q "Windows program" "$work/stderr.txt" && fail "the loader chose Wine itself: $(cat "$work/stderr.txt")"
seen=$(tr -d '\r' <"$work/wrapped.txt")
[ "$seen" = "settings.ini=from the pack" ] || fail "through the Proton-like command the game saw '$seen'"
[ "$(tr -d '\r' <"$data/overwrite/Demo/Night/saved.txt")" = "saved by the game" ] ||
    fail "the wrapped game's write is not in the overwrite folder"
[ "$(cd "$game" && find . -type f -exec sha256sum {} + | sort)" = "$game_before" ] ||
    fail "the game folder changed on disk"

if [ -n "${3:-}" ]; then
    # Letter case: a Windows game, so names meet whatever their case.
    put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" >"$1"; }
    spiel="$work/Games/Spiel"
    mods="$data/mods/Spiel"
    mkdir -p "$spiel" "$mods/_global" "$mods/Night"
    cp "$(realpath "$3")" "$spiel/game.exe"
    printf '%s\r\n' 'Data\Textures\a.dds' 'Data\Textures\b.dds' 'data\TEXTURES\c.dds' 'DATA\Sounds\d.wav' \
        'Data\e.esp' >"$spiel/reads.txt"
    put "$spiel/Data/Textures/a.dds" "game a"
    put "$spiel/Data/e.esp" "game e"
    put "$mods/_global/Base/data/textures/b.dds" "global b"
    put "$mods/_global/Base/DATA/E.ESP" "global e"
    put "$mods/Night/Fog/DATA/TEXTURES/a.dds" "fog a"
    put "$mods/Night/Fog/data/Textures/C.DDS" "fog c"
    put "$mods/Night/Rain/data/sounds/d.wav" "rain d"
    put "$mods/Night/Rain/Data/textures/c.dds" "rain c"
    set +e
    XDG_DATA_HOME="$work/xdg" "$loader" --exe "$spiel/game.exe" --cwd "$spiel" --game Spiel --modpack Night \
        >"$work/spiel.txt" 2>"$work/spiel-stderr.txt"
    status=$?
    set -e
    [ "$status" = 7 ] || fail "letter case: the loader ended with $status: $(cat "$work/spiel-stderr.txt")"
    seen=$(tr -d '\r' <"$work/spiel.txt" | grep '=' | head -5)
    expected='Data\Textures\a.dds=fog a
Data\Textures\b.dds=global b
data\TEXTURES\c.dds=rain c
DATA\Sounds\d.wav=rain d
Data\e.esp=global e'
    [ "$seen" = "$expected" ] || fail "letter case: the game saw
$seen
not
$expected
$(cat "$work/spiel-stderr.txt")"
    grep -q "letter case is ignored" "$work/spiel-stderr.txt" ||
        fail "letter case: no line says it is ignored: $(cat "$work/spiel-stderr.txt")"
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
    echo "ok: letter case"
fi
echo "ok"
