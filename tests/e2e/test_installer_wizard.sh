#!/usr/bin/env bash
# An archive with an installer script, end to end: load a game and a pack,
# drop the archive on the window (the X drag-and-drop protocol, from the
# test's own drag source), the installer's window opens over the others
# (opaque), the user picks the second colour and installs; the pack holds
# only what was chosen, and the choices are remembered for the mod. Run as
#   bash test_installer_wizard.sh PROGRAM FAKE_LOADER
source "$(dirname "$0")/lib.sh" "$@"
xdnd_drop="$(dirname "$E2E_LOADER")/xdnd_drop"
[ -x "$xdnd_drop" ] || { echo "SKIP: no drag source ($xdnd_drop; it needs Xlib's headers)"; exit 77; }
command -v bsdtar >/dev/null || { echo "SKIP: bsdtar missing"; exit 77; }

# Places in the installer's window with the built-in font: it opens at
# (200, 70), 860 x 560.
BLUE_OPTION="246 197"             # the second radio button of the first group
OVER_INSTALL_MOD="1000 250"       # the description pane over the Install Mod window
OVER_NOTHING="700 450"            # the description pane over the main window only
INSTALL_BUTTON="324 608"          # "Install", third of the buttons at the bottom
DROP_POINT="900 300"              # no window there: into the loaded pack

game="$E2E_DIR/Games/Demo"
mkdir -p "$game/Data"
mods="$E2E_DATA/mods/Demo"
mkdir -p "$mods/_global" "$mods/Night"
printf '[game]\nPath = "%s"\nCWD = "%s/"\n' "$game/game.sh" "$game" >"$mods/config.ini"

src="$E2E_DIR/src/Colours"
mkdir -p "$src/fomod" "$src/red" "$src/blue"
echo red >"$src/red/colour.txt"
echo blue >"$src/blue/colour.txt"
cat >"$src/fomod/ModuleConfig.xml" <<'XML'
<config><moduleName>Colours</moduleName><installSteps><installStep name="Look">
<optionalFileGroups><group name="Colour" type="SelectExactlyOne"><plugins order="Explicit">
<plugin name="Red"><description>A red sky.</description><files><file source="red\colour.txt" destination="Data\colour.txt"/></files>
<typeDescriptor><type name="Optional"/></typeDescriptor></plugin>
<plugin name="Blue"><description>A blue sky.</description><files><file source="blue\colour.txt" destination="Data\colour.txt"/></files>
<typeDescriptor><type name="Optional"/></typeDescriptor></plugin>
</plugins></group></optionalFileGroups></installStep></installSteps></config>
XML
archive="$E2E_DIR/Colours-1.0.zip"
(cd "$E2E_DIR/src" && bsdtar -a -cf "$archive" Colours)

e2e_start_display
e2e_start_program
e2e_load_game_and_pack "Demo (1 packs)" Night "$FIRST_LISTED_PACK"

xdotool mousemove --sync $DROP_POINT
xdotool mousemove_relative -- 1 0
xdotool mousemove_relative -- -1 0
sleep 0.2
"$xdnd_drop" $DROP_POINT "$archive" || e2e_fail "the drop was not taken"
sleep 1.5
[ -n "${E2E_SHOT:-}" ] && e2e_screenshot "$E2E_SHOT"
# A window of our own is opaque: the Install Mod window (which the drop
# opened) does not show through it.
e2e_assert_eq "$(e2e_pixel $OVER_INSTALL_MOD)" "$(e2e_pixel $OVER_NOTHING)" "the installer's background"
e2e_click $BLUE_OPTION
sleep 0.3
e2e_click $INSTALL_BUTTON
e2e_wait_for 20 "the install's line" \
    e2e_stdout_has_line "[ INFO ] Installed Colours-1.0 into Night (1 file, 5 bytes)"
e2e_assert_eq "$(cat "$mods/Night/Colours-1.0/Data/colour.txt")" "blue" "the chosen colour"
[ ! -e "$mods/Night/Colours-1.0/fomod" ] || e2e_fail "the script was installed"
e2e_assert_file_contains "$E2E_DATA/choices/Demo/Night/Colours-1.0.txt" "Look	Colour	Blue" "the remembered choice"

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
echo "ok"
