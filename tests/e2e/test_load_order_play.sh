#!/usr/bin/env bash
# The Load Order window, end to end with the real loader: "Play" shows the
# game a pack's mod; switched off in the window (Manage > "Load Order..."),
# the next "Play" no longer does, and the order file says why. Run as
#   bash test_load_order_play.sh PROGRAM FAKE_LOADER LOADER
source "$(dirname "$0")/lib.sh" "$@"
[ -n "${3:-}" ] || e2e_fail "no loader given"
real_loader=$(realpath "$3")

# Places in the window with the built-in font (see lib.sh).
MANAGE_MENU="215 28"
LOAD_ORDER_ITEM="240 53"
SECOND_ROW_CHECKBOX="283 207"     # the pack's first entry, below the global set's one

e2e_skip_without_namespaces "$real_loader"

# The game records which a.txt and b.txt it sees.
game="$E2E_DIR/Games/Demo"
record="$E2E_DIR/record.txt"
mkdir -p "$game"
cat >"$game/game.sh" <<SCRIPT
#!/bin/sh
echo "a.txt=\$(cat a.txt) b.txt=\$(cat b.txt)" >"$record.part"
mv "$record.part" "$record"
SCRIPT
chmod +x "$game/game.sh"
echo game >"$game/a.txt"
echo game >"$game/b.txt"

mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global/hd-textures" "$mods/Night/night-sky"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"
echo global >"$mods/_global/hd-textures/b.txt"
echo pack >"$mods/Night/night-sky/a.txt"
cp "$real_loader" "$E2E_WORK/loader.exe"

play_and_read() {
    rm -f "$record"
    e2e_click $PLAY
    e2e_wait_for 20 "the game's record" test -s "$record"
    cat "$record"
}

e2e_start_display
e2e_start_program

e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

e2e_assert_eq "$(play_and_read)" "a.txt=pack b.txt=global" "what the game saw with the mod on"

e2e_click $MANAGE_MENU
e2e_click $LOAD_ORDER_ITEM
e2e_click $SECOND_ROW_CHECKBOX
e2e_wait_for 10 "the order file" grep -qxF -- "-night-sky" "$E2E_DATA/order/Demo/Night.txt"

e2e_assert_eq "$(play_and_read)" "a.txt=game b.txt=global" "what the game saw with the mod off"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
