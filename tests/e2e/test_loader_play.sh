#!/usr/bin/env bash
# "Play" with the real loader, end to end: load a game and a pack from the
# menus, press "Play", and the game (a shell script) sees its folder with the
# pack laid over the global set laid over its own files, while its folder on
# disk stays as it was and its writes land in the data directory's overwrite
# folder. Run as   bash test_loader_play.sh PROGRAM FAKE_LOADER LOADER
source "$(dirname "$0")/lib.sh" "$@"
[ -n "${3:-}" ] || e2e_fail "no loader given"
real_loader=$(realpath "$3")

e2e_skip_without_namespaces "$real_loader"

# The game: records what its folder shows, writes a save, and says it ran.
game="$E2E_DIR/Games/Demo"
record="$E2E_DIR/record.txt"
mkdir -p "$game/Data"
cat >"$game/game.sh" <<EOF
#!/bin/sh
{
    echo "cwd=\$(pwd)"
    for f in a.txt b.txt c.txt settings.ini Data/d.txt; do echo "\$f=\$(cat "\$f" 2>/dev/null || echo -)"; done
} >"$record.part"
echo saved >save.txt
mv "$record.part" "$record"
EOF
chmod +x "$game/game.sh"
echo game >"$game/a.txt"
echo game >"$game/b.txt"
echo game >"$game/c.txt"
echo game >"$game/Data/d.txt"
game_before=$(cd "$game" && find . -type f -exec sha256sum {} + | sort)

mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global/hd-textures" "$mods/Night/night-sky/Data"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"
echo global >"$mods/_global/hd-textures/a.txt"
echo global >"$mods/_global/hd-textures/b.txt"
echo pack >"$mods/Night/night-sky/a.txt"
echo pack >"$mods/Night/night-sky/Data/d.txt"
echo "[video]" >"$mods/Night/settings.ini"
cp "$real_loader" "$E2E_WORK/loader.exe"

e2e_start_display
e2e_start_program

e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

e2e_click $PLAY
e2e_wait_for 20 "the game's record" test -s "$record"
expected=$(printf '%s\n' "cwd=$game" "a.txt=pack" "b.txt=global" "c.txt=game" "settings.ini=[video]" \
    "Data/d.txt=pack")
e2e_assert_eq "$(cat "$record")" "$expected" "what the game saw"

# Its folder on disk is as it was; its write is in the overwrite folder.
e2e_wait_for 10 "the loader's result in its log" grep -q "result: exit status 0" "$E2E_DATA/logs/loader.log"
e2e_assert_eq "$(cd "$game" && find . -type f -exec sha256sum {} + | sort)" "$game_before" "the game folder"
e2e_assert_eq "$(cat "$E2E_DATA/overwrite/Demo/Night/save.txt")" "saved" "the game's save"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
