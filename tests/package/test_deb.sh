#!/usr/bin/env bash
# The Debian package, checked and then used as a user would:
#   1. lintian, desktop-file-validate, appstreamcli validate, the maintainer
#      scripts' syntax, and apparmor_parser on the loader's profile; the
#      desktop entry offers "Open with" for the archive types mods come in;
#   2. installed with apt on this machine;
#   3. the program started from the desktop entry's Exec line under Xvfb,
#      as an ordinary user (nobody, when the test runs as root) with a
#      temporary HOME and XDG_DATA_HOME: the fonts are links into the system's
#      Noto files, the program runs in its own folder, a game is created
#      through the New Game window; started again with a relative file
#      argument, the program gets it made absolute;
#   4. Play with a fake game through the installed loader (skipped, with a
#      line, when the package holds no loader);
#   5. purged: nothing of the package is left outside the user's data
#      directory, which is kept.
#   bash tests/package/test_deb.sh PACKAGE.deb
# Needs root (apt); scripts/test.sh runs it after scripts/package.sh.
set -euo pipefail
deb=$(realpath "$1")
[ "$(id -u)" = 0 ] || { echo "test_deb: needs root to install the package" >&2; exit 1; }

app_id=org.quornhal.tallowick
program_dir=/usr/lib/tallowick
# Any path of the package's own, by name (dpkg's list, the AppArmor profile
# and its cache included).
package_names='tallowick|quornhal'

# The end-to-end helpers (display, clicks, waits); their clean-up stops the
# program and the X server this test started, also when it fails, after
# purging the package.
source "$(dirname "$0")/../e2e/lib.sh" /usr/bin/tallowick /usr/bin/tallowick
installed=0
package_cleanup() {
    if [ "$installed" = 1 ]; then
        [ -n "$E2E_PID" ] && kill -KILL "$E2E_PID" 2>/dev/null
        E2E_PID=""
        apt-get purge -y -qq -o DPkg::Lock::Timeout=300 tallowick >/dev/null 2>&1
    fi
    return 0
}
E2E_CLEANUP_FIRST=package_cleanup

step() { echo "-- $*"; }

# 1. Static checks of the package's files.
step "lintian, desktop-file-validate, appstreamcli, maintainer scripts, AppArmor profile"
lintian --fail-on error,warning,info --display-info "$deb" >"$E2E_DIR/lintian.txt" 2>&1 ||
    e2e_fail "lintian reports the package: $(grep -v '^running with root' "$E2E_DIR/lintian.txt")"
contents="$E2E_DIR/contents"
control="$E2E_DIR/control"
dpkg-deb -x "$deb" "$contents"
dpkg-deb -e "$deb" "$control"
desktop-file-validate "$contents/usr/share/applications/$app_id.desktop" ||
    e2e_fail "desktop-file-validate reports the desktop entry"
appstreamcli validate --no-net --pedantic "$contents/usr/share/metainfo/$app_id.metainfo.xml" ||
    e2e_fail "appstreamcli reports the metadata"
sh -n "$contents/usr/bin/tallowick" || e2e_fail "the launcher script does not parse"
# "Open with": the archive types mods come in, each file passed on; never
# the default program (no mimeapps.list of the package's own).
entry="$contents/usr/share/applications/$app_id.desktop"
grep -qx 'Exec=tallowick %F' "$entry" || e2e_fail "the desktop entry's Exec line does not take files: $(grep '^Exec=' "$entry")"
for type in application/zip application/x-7z-compressed application/vnd.rar application/x-tar \
    application/x-compressed-tar application/x-bzip-compressed-tar application/x-xz-compressed-tar \
    application/x-zstd-compressed-tar; do
    grep '^MimeType=' "$entry" | tr ';=' '\n\n' | grep -qxF "$type" ||
        e2e_fail "the desktop entry does not declare $type"
done
if find "$contents" -name mimeapps.list | grep -q .; then
    e2e_fail "the package makes itself a default program"
fi
for script in postinst prerm postrm; do
    [ -f "$control/$script" ] || continue
    sh -n "$control/$script" || e2e_fail "$script does not parse"
done

has_loader=0
[ -f "$contents$program_dir/loader.exe" ] && has_loader=1
profile="$contents/usr/share/tallowick/apparmor/tallowick-loader"
if [ "$has_loader" = 1 ]; then
    [ -f "$profile" ] || e2e_fail "the loader comes without its AppArmor profile"
    [ -f "$control/postinst" ] || e2e_fail "the loader comes without the scripts that load its profile"
    grep -qxF "profile tallowick-loader $program_dir/loader.exe flags=(unconfined) {" "$profile" ||
        e2e_fail "the profile does not name the installed loader"
    grep -qxF '  userns,' "$profile" || e2e_fail "the profile does not grant userns"
    # AppArmor 4 (Ubuntu 24.04) knows the userns rule and its abi; Debian 12's
    # parser (3.0) knows neither, so there the rest of the profile is checked
    # without them.
    aa_log="$E2E_DIR/apparmor.log"
    if printf 'profile userns-probe {\n  userns,\n}\n' | apparmor_parser -QTK >"$aa_log" 2>&1; then
        apparmor_parser -QTK "$profile" >"$aa_log" 2>&1 ||
            e2e_fail "apparmor_parser rejects the profile: $(cat "$aa_log")"
    else
        echo "apparmor_parser $(apparmor_parser --version | head -1 | grep -o '[0-9][0-9.]*') predates the userns rule: checking the profile without it and its abi line"
        sed -e 's|^abi <abi/4.0>,|abi <abi/3.0>,|' -e '/^  userns,$/d' "$profile" >"$E2E_DIR/profile-3.0"
        apparmor_parser -QTK "$E2E_DIR/profile-3.0" >"$aa_log" 2>&1 ||
            e2e_fail "apparmor_parser rejects the profile: $(cat "$aa_log")"
    fi
else
    echo "SKIP: the package holds no loader.exe: no AppArmor profile to check"
fi

# 2. Install with apt, as a user of the package would.
snapshot() {  # file: every path of the system's folders, sorted
    find /etc /opt /usr /var -xdev 2>/dev/null | LC_ALL=C sort >"$1"
}
if dpkg-query -W -f='${db:Status-Abbrev}' tallowick 2>/dev/null | grep -q '^[a-z][ic]'; then
    echo "tallowick is installed already: purging it first"
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 tallowick >/dev/null
fi
snapshot "$E2E_DIR/before.txt"
step "apt-get install $(basename "$deb")"
cp "$deb" "$E2E_DIR/"
chmod 755 "$E2E_DIR"
chmod 644 "$E2E_DIR/$(basename "$deb")"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
    "$E2E_DIR/$(basename "$deb")" >"$E2E_DIR/apt.log" 2>&1 ||
    e2e_fail "apt-get install failed: $(cat "$E2E_DIR/apt.log")"
dpkg-query -L tallowick >"$E2E_DIR/package-files.txt"

# 3. Start it as the menu does: the desktop entry's Exec line, field codes
# dropped, from an unrelated folder, as an ordinary user.
desktop_entry=/usr/share/applications/$app_id.desktop
[ -f "$desktop_entry" ] || e2e_fail "no desktop entry installed"
exec_line=$(sed -n 's/^Exec=//p' "$desktop_entry" | head -1 | sed 's/ *%[fFuUik]//g')
[ -n "$exec_line" ] || e2e_fail "the desktop entry has no Exec line"
user_home="$E2E_DIR/home"
mkdir -p "$user_home" "$E2E_XDG" "$E2E_DIR/games/Demo" "$E2E_DIR/record"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$user_home" "$E2E_XDG" "$E2E_DIR/games" "$E2E_DIR/record"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
run_as_user() { "${as_user[@]}" env HOME="$user_home" XDG_DATA_HOME="$E2E_XDG" "$@"; }

# The fake game records where it runs, what its folder holds and the
# settings file it reads there (a mod replaces it).
game="$E2E_DIR/games/Demo/game.sh"
record="$E2E_DIR/record/seen.txt"
cat >"$game" <<GAME
#!/bin/sh
{ echo "cwd=\$(pwd)"; ls -1; echo "settings=\$(cat settings.ini)"; } >"$record"
GAME
echo "from the game" >"$E2E_DIR/games/Demo/settings.ini"
chmod 755 "$game"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$E2E_DIR/games"

step "start '$exec_line' from the desktop entry under Xvfb"
e2e_start_display
(cd "$E2E_WORK" &&
    exec "${as_user[@]}" env HOME="$user_home" XDG_DATA_HOME="$E2E_XDG" sh -c "exec $exec_line") \
    >"$E2E_STDOUT" 2>"$E2E_STDERR" &
E2E_PID=$!
timeout 20 xdotool search --sync --name '^Tallowick$' >/dev/null || e2e_fail "the window did not appear"
e2e_wait_for 20 "the first frame" e2e_pixel_is 640 300 "30 30 30"
window_pid=$(xdotool search --name '^Tallowick$' getwindowpid)
e2e_assert_eq "$(readlink "/proc/$window_pid/cwd")" "$program_dir" "the program's working folder"
e2e_assert_eq "$(readlink "$E2E_DATA/fonts/NotoSans-Regular.ttf")" \
    /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf "the interface font's link"
e2e_assert_eq "$(readlink "$E2E_DATA/fonts/NotoSansJP-Regular.ttf")" \
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "the Japanese font's link"
# With the fonts the menu bar is 24 pixels high (13-pixel built-in font: 19).
e2e_pixel_is 640 44 "$(e2e_pixel 640 30)" || e2e_fail "the menu bar is not drawn with the 18-pixel font"

# Places with the program's fonts (Noto Sans, 18 pixels).
FILE_MENU="21 36"; PACKS_MENU="67 36"; PLAY="164 36"
NEW_GAME="48 69"; LOAD_GAME="45 94"; FIRST_LISTED_GAME="199 97"
LOAD_PACK="80 94"; FIRST_PACK="172 97"
NAME_FIELD="660 253"; PATH_FIELD="660 281"; FINISH="811 488"
NOWHERE="900 300"

step "create a game through the New Game window"
e2e_click $FILE_MENU
e2e_click $NEW_GAME
e2e_click $NAME_FIELD
e2e_type "Demo"
e2e_click $PATH_FIELD
e2e_type "$game"
e2e_click $FINISH
e2e_wait_for_line "[ INFO ] Finished setup for Demo!"
e2e_assert_eq "$(cat "$E2E_DATA/mods/Demo/config.ini")" \
    "$(printf '[game]\nPath = "%s"\nCWD = "%s/"' "$game" "$(dirname "$game")")" "game file"

# 4. Play through the installed loader: a pack and a global mod that both
# replace the game's settings file; the pack wins, the game's own file on
# disk stays as it was. Where this machine refuses user namespaces or mounts
# in them (a container, a chroot), the loader ends with 69 and its line, and
# Play is skipped with that line, as the loader's own tests are.
loader_refused=""
if [ -x "$program_dir/loader.exe" ]; then
    probe="$E2E_DIR/loader-probe"
    mkdir -p "$probe/game" "$probe/xdg/Quornhal/tallowick/mods/Probe/_global" "$probe/xdg/Quornhal/tallowick/mods/Probe/P"
    [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$probe"
    probe_status=0
    "${as_user[@]}" env HOME="$probe" XDG_DATA_HOME="$probe/xdg" "$program_dir/loader.exe" --exe /bin/true \
        --cwd "$probe/game" --game Probe --modpack P 2>"$probe/stderr.txt" || probe_status=$?
    [ "$probe_status" = 69 ] && loader_refused=$(grep -v '^loader: result:' "$probe/stderr.txt" | tail -n 1)
    rm -rf "$probe"
fi
if [ -n "$loader_refused" ]; then
    echo "SKIP: the loader cannot use namespaces here: Play through the installed loader not tested: $loader_refused"
elif [ -x "$program_dir/loader.exe" ]; then
    step "Play with a fake game through the installed loader"
    run_as_user mkdir -p "$E2E_DATA/mods/Demo/Extra"
    echo "from the global mods" | run_as_user tee "$E2E_DATA/mods/Demo/_global/settings.ini" >/dev/null
    echo "from the pack" | run_as_user tee "$E2E_DATA/mods/Demo/Extra/settings.ini" >/dev/null
    run_as_user touch "$E2E_DATA/mods/Demo/Extra/pack-only.txt"
    e2e_click $NOWHERE
    e2e_load_game_and_pack "Demo (1 packs)" Extra "$FIRST_PACK"
    e2e_click $PLAY
    e2e_wait_for 30 "the fake game's record" test -s "$record"
    sleep 0.5
    e2e_assert_file_contains "$record" "cwd=$(dirname "$game")" "the game's working folder"
    e2e_assert_file_contains "$record" "settings=from the pack" "the settings file the game read"
    e2e_assert_file_contains "$record" "pack-only.txt" "the pack's file in the game folder"
    e2e_assert_eq "$(cat "$E2E_DIR/games/Demo/settings.ini")" "from the game" "the game's own file on disk"
    [ ! -e "$E2E_DIR/games/Demo/pack-only.txt" ] || e2e_fail "the pack's file was put into the game folder"
else
    echo "SKIP: the package holds no loader ($program_dir/loader.exe): Play through the installed loader not tested"
fi

e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"
if grep -q '^\[ ERROR \]' "$E2E_STDOUT"; then
    e2e_fail "an error was logged"
fi
# Later starts keep the user's own font files and mend links whose target
# has gone (a font package removed and installed again elsewhere).
step "start again: a font of the user's own is kept, a dead link is mended"
run_as_user rm "$E2E_DATA/fonts/NotoSans-Regular.ttf" "$E2E_DATA/fonts/NotoSansJP-Regular.ttf"
run_as_user cp /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf "$E2E_DATA/fonts/NotoSans-Regular.ttf"
run_as_user ln -s /usr/share/fonts/opentype/noto/gone.ttc "$E2E_DATA/fonts/NotoSansJP-Regular.ttf"
(cd "$E2E_WORK" &&
    exec "${as_user[@]}" env HOME="$user_home" XDG_DATA_HOME="$E2E_XDG" sh -c "exec $exec_line") \
    >"$E2E_STDOUT" 2>"$E2E_STDERR" &
E2E_PID=$!
timeout 20 xdotool search --sync --name '^Tallowick$' >/dev/null || e2e_fail "the window did not appear again"
[ -f "$E2E_DATA/fonts/NotoSans-Regular.ttf" ] && [ ! -L "$E2E_DATA/fonts/NotoSans-Regular.ttf" ] ||
    e2e_fail "the user's own font file was replaced"
e2e_assert_eq "$(readlink "$E2E_DATA/fonts/NotoSansJP-Regular.ttf")" \
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "the mended link"
e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"

# "Open with" from a file manager: a relative file argument is made absolute
# against the folder the launcher started in, before it moves to its own;
# the file waits for a pack with its line.
step "start with a relative file argument, as \"Open with\" does"
(cd "$E2E_WORK" &&
    exec "${as_user[@]}" env HOME="$user_home" XDG_DATA_HOME="$E2E_XDG" sh -c "exec $exec_line Mod.zip") \
    >"$E2E_STDOUT" 2>"$E2E_STDERR" &
E2E_PID=$!
timeout 20 xdotool search --sync --name '^Tallowick$' >/dev/null || e2e_fail "the window did not appear with a file"
e2e_wait_for_line "[ INFO ] Load a pack to install \"$E2E_WORK/Mod.zip\" into it."
e2e_stop_program
e2e_assert_eq "$E2E_STATUS" 0 "exit status after SIGTERM"

# Besides the data directory, the program keeps only its font atlas cache, in
# the user's cache folder.
leftovers=$(find "$user_home" -mindepth 1 | grep -vxE "$user_home/\.cache(/Quornhal(/tallowick(/font-atlas\.cache)?)?)?" || true)
[ -z "$leftovers" ] || e2e_fail "the program wrote into HOME outside its data and cache folders: $leftovers"

# 5. Purge: the package's files, the AppArmor profile and its cache gone;
# the user's data directory kept.
step "apt-get purge tallowick"
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 tallowick >"$E2E_DIR/apt.log" 2>&1 ||
    e2e_fail "apt-get purge failed: $(cat "$E2E_DIR/apt.log")"
installed=0
snapshot "$E2E_DIR/after.txt"
left=$(while IFS= read -r path; do
           [ -e "$path" ] || [ -L "$path" ] || continue
           [ -d "$path" ] && [ ! -L "$path" ] && grep -qxF -- "$path" "$E2E_DIR/before.txt" && continue
           echo "$path"
       done <"$E2E_DIR/package-files.txt")
[ -z "$left" ] || e2e_fail "left after purge: $left"
new_paths=$(LC_ALL=C comm -13 "$E2E_DIR/before.txt" "$E2E_DIR/after.txt" | grep -Ei "$package_names" || true)
[ -z "$new_paths" ] || e2e_fail "left after purge: $new_paths"
[ -f "$E2E_DATA/mods/Demo/config.ini" ] || e2e_fail "the user's data went with the package"
echo "ok"
