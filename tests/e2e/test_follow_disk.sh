#!/usr/bin/env bash
# The open mod windows follow the disk: a mod installed from the command line
# (a second process) shows in Pack Mods without a click, and a mod removed
# outside the program leaves it again.
source "$(dirname "$0")/lib.sh" "$@"
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# The first row of Pack Mods (placed beside Global Mods at their first place,
# see test_packs_mods.sh), the name and its buttons.
PACK_FIRST_ROW="345x14+412+108"

row_picture() {
    import -window root -crop "$PACK_FIRST_ROW" -depth 8 rgb:- 2>/dev/null | md5sum
}

row_differs_from() {  # picture
    [ "$(row_picture)" != "$1" ]
}

row_is() {  # picture
    [ "$(row_picture)" = "$1" ]
}

# The game "Demo" with an empty pack "Night" and one global mod; an archive
# holding the mod "Tex".
executable="$E2E_DIR/Games/Demo/demo.exe"
mkdir -p "$(dirname "$executable")"
echo "MZ" >"$executable"
game_folder="$E2E_DATA/mods/Demo"
mkdir -p "$game_folder/_global" "$game_folder/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$executable" "$(dirname "$executable")" \
    >"$game_folder/config.ini"
echo "shared" >"$game_folder/_global/shared.txt"
mkdir -p "$E2E_DIR/src/Tex/Data"
echo "texture" >"$E2E_DIR/src/Tex/Data/a.txt"
(cd "$E2E_DIR/src" && bsdtar -czf "$E2E_DIR/Tex.tar.gz" Tex)

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"
e2e_click $MODS
e2e_click $NOWHERE
sleep 0.7
empty_row=$(row_picture)

XDG_DATA_HOME="$E2E_XDG" XDG_CACHE_HOME="$E2E_XDG/cache" "$E2E_PROGRAM" --install "$E2E_DIR/Tex.tar.gz" \
    --game Demo --pack Night >"$E2E_DIR/install.txt" 2>&1 ||
    e2e_fail "--install failed: $(cat "$E2E_DIR/install.txt")"
[ -d "$game_folder/Night/Tex" ] || e2e_fail "the mod was not installed"

# No click: the row appears by itself.
e2e_wait_for 10 "the installed mod in Pack Mods" row_differs_from "$empty_row"

# Removed outside the program: the row goes again.
rm -rf "$game_folder/Night/Tex"
e2e_wait_for 10 "the removed mod to leave Pack Mods" row_is "$empty_row"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
