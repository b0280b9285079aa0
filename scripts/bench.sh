#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and prints their figures:
#   1. exec -> first presented frame, with the program's fonts (median of 7),
#      and the same with ImGui's own font reader (stb_truetype) instead of
#      FreeType, the runs of the two alternating, the atlas cache cold; then
#      the font atlas build alone, FreeType and stb_truetype; then exec ->
#      first frame with the atlas cache warm, cold, and with no font files
#      at all, alternating (median of 7 each), as ratios to the last, and the
#      peak memory of each up to its first frame;
#   2. CPU while idle for 10 s with no input, % of one core, with the idle
#      wait and, for comparison, without it (both at once, median of 3; the
#      atlas cache warm, as at every start but the first);
#   3. CPU per frame with 10,000 and 100,000 entries in each mod list and
#      100,000 console lines, as a ratio to an empty frame
#      (bench/frame_bench.cpp), and the frame thread's CPU per frame with the
#      Load Order window open on 500 mods and while its winner index is built,
#      and the longest frame on opening the installer wizard on a script of
#      2,000 options against the wizard on one option;
#   4. the time of "Mods" on two folders of 10,000 and of 100,000 entries
#      each, as a ratio to a bare listing of the same folders;
#   5. peak and steady memory (VmHWM, and VmRSS after the idle run), and the
#      memory "Mods" adds per entry with 2 x 100,000 entries;
#   6. the Linux loader's overhead: a game started through it with 1, 100 and
#      499 mods against the same game started directly, and the wrapper form
#      launchers use against Play's form at 100 mods (bench/loader_bench.cpp),
#      and its 100 mods against the loader from before letter case was folded
#      (built from that commit in build-bench-before, same run, interleaved),
#      and the same 100 mods of a game whose letter case is ignored (nothing
#      to respell);
#      then "letter case:", preparing the respelled layers of 100 mods of
#      10,000 files that all need respelling against a plain hard-link loop
#      over the same files (bench/respell_bench.cpp, median of 7);
#   7. the winner index of the load order: 500 mods of 200 files and one mod
#      of 100,000 files, as ratios to a bare recursive listing of the same
#      trees (bench/winner_index_bench.cpp, median of 7);
#   8. installing a zip of 10,000 small files and a tar.zst holding one
#      200 MB file with `--install`, as ratios to `bsdtar -x` of the same
#      archive into the same file system, and a zip of 10,000 files with an
#      installer script whose choice selects half of them against `bsdtar -x`
#      of those same files (bench/install_bench.sh, median of 7, interleaved);
#   9. the Windows loader's file work under Wine: laying in and putting back
#      10,000 files from 100 mods, linked and with copies forced, as ratios to
#      a plain hard-link/delete loop and a copy/delete loop over the same
#      files; the same 10,000 files laid into a game's two folders (half
#      through each mod's "@Second" folder) against the hard-link/delete
#      loop into those folders (target <= 2 x); and a folder kept per pack
#      swapped for the pack's copy and back around a Play, 10,000 files in
#      it against 10 (target <= 1.5 x) (bench/deploy_bench.cpp, median of 5;
#      from the Windows build, scripts/windows.sh --build, skipped with a
#      line without it);
# and then the figures of the listing work side by side with those of the
# code before it (measured once, in the same way, on the same machine).
# The program runs on private Xvfb displays with a temporary data directory;
# the fonts are those of scripts/run.sh (the emoji font when
# scripts/emoji-font.sh can provide it). Linux only.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALLOWICK_BENCHMARKS=ON \
    -DTALLOWICK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target tallowick_bench frame_bench loader_bench \
    tallowick_bench_stb frame_bench_stb winner_index_bench respell_bench >/dev/null
program=$(realpath build-bench/bench/tallowick_bench)
program_stb=$(realpath build-bench/bench/tallowick_bench_stb)
frame_bench=$(realpath build-bench/bench/frame_bench)
loader_bench=$(realpath build-bench/bench/loader_bench)
winner_index_bench=$(realpath build-bench/bench/winner_index_bench)
respell_bench=$(realpath build-bench/bench/respell_bench)
frame_bench_stb=$(realpath build-bench/bench/frame_bench_stb)

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-bench.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The fonts, once, in a folder of their own and in the data directory (where
# the program's start-up would otherwise move them from the working folder).
export XDG_DATA_HOME="$work/xdg"
data_fonts="$XDG_DATA_HOME/Quornhal/tallowick/fonts"
mkdir -p "$work/fonts" "$data_fonts" "$work/run"
cp /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf "$work/fonts/NotoSans-Regular.ttf"
cp /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$work/fonts/NotoSansJP-Regular.ttf"
if emoji_folder=$(scripts/emoji-font.sh 2>/dev/null); then
    cp "$emoji_folder/NotoEmoji-Regular.ttf" "$work/fonts/NotoEmoji-Regular.ttf"
fi
font_files=$(cd "$work/fonts" && echo *)
cp "$work/fonts/"* "$data_fonts/"
# The font atlas cache: a cold one (removed before each start of the
# program) unless a run names another.
export XDG_CACHE_HOME="$work/cache-cold"
warm_cache="$work/cache-warm"
no_fonts_data="$work/xdg-no-fonts"
mkdir -p "$no_fonts_data"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start_display() {  # name -> sets DISPLAY
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/$1.display" \
        >"$work/$1.xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$1.display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$work/$1.display")"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    echo "bench: Xvfb did not start" >&2
    exit 1
}

# Starts the program (extra environment in "$@"), waits for its first frame;
# sets started_pid and first_frame_ms (exec -> the marker on standard error).
# `program` may be set to another build for one call.
start_program() {
    local fifo="$work/stderr.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    local start end line
    rm -rf "$work/cache-cold"
    start=$(date +%s%N)
    (cd "$work/run" && exec env "$@" "$program") >/dev/null 2>"$fifo" &
    started_pid=$!
    pids+=("$started_pid")
    exec 3<"$fifo"
    local reached=0
    while IFS= read -r -t 20 line <&3; do
        [[ "$line" == *"first frame presented"* ]] && { reached=1; break; }
        printf '%s\n' "$line" >>"$work/program.stderr"
    done
    end=$(date +%s%N)
    if [ "$reached" != 1 ]; then
        # A time taken without the frame would be a figure of nothing.
        echo "bench: $program never presented its first frame (it ended, or 20 s passed without a line);" \
            "its standard error so far:" >&2
        cat "$work/program.stderr" >&2 2>/dev/null || true
        exit 1
    fi
    # Keep draining standard error so the program never blocks on it.
    cat <&3 >/dev/null &
    pids+=($!)
    exec 3<&-
    first_frame_ms=$(((end - start) / 1000000))
}

stop_program() {  # pid
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

cpu_ticks() {  # pid -> utime + stime, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

status_kb() {  # pid field -> value in kB
    awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"
}

start_display first
echo "1/5 exec -> first frame, FreeType and stb_truetype alternating (7 runs each)" >&2
first_frames=() first_frames_stb=()
for _ in $(seq 7); do
    start_program
    first_frames+=("$first_frame_ms")
    stop_program "$started_pid"
    freetype_program=$program
    program=$program_stb
    start_program
    program=$freetype_program
    first_frames_stb+=("$first_frame_ms")
    stop_program "$started_pid"
done
first_frame=$(printf '%s\n' "${first_frames[@]}" | median)
first_frame_stb=$(printf '%s\n' "${first_frames_stb[@]}" | median)
atlas_stb=$("$frame_bench_stb" "$work/fonts" --atlas-only | awk '/font atlas build/ { print $(NF - 1) }')

echo "1/5 exec -> first frame, atlas cache warm, cold and none, no font files (7 runs each)" >&2
start_program XDG_CACHE_HOME="$warm_cache"  # writes the warm cache
stop_program "$started_pid"
frames_warm=() frames_cold=() frames_none=() frames_uncached=() peaks_warm=() peaks_cold=() peaks_none=()
for _ in $(seq 7); do
    start_program XDG_CACHE_HOME="$warm_cache"
    frames_warm+=("$first_frame_ms")
    peaks_warm+=("$(status_kb "$started_pid" VmHWM)")
    stop_program "$started_pid"
    start_program
    frames_cold+=("$first_frame_ms")
    peaks_cold+=("$(status_kb "$started_pid" VmHWM)")
    stop_program "$started_pid"
    start_program XDG_DATA_HOME="$no_fonts_data"
    frames_none+=("$first_frame_ms")
    peaks_none+=("$(status_kb "$started_pid" VmHWM)")
    stop_program "$started_pid"
    # No cache folder at all: the atlas built at every start, as before the
    # cache.
    start_program XDG_CACHE_HOME= HOME=
    frames_uncached+=("$first_frame_ms")
    stop_program "$started_pid"
done
frame_uncached=$(printf '%s\n' "${frames_uncached[@]}" | median)
frame_warm=$(printf '%s\n' "${frames_warm[@]}" | median)
frame_cold=$(printf '%s\n' "${frames_cold[@]}" | median)
frame_none=$(printf '%s\n' "${frames_none[@]}" | median)
peak_warm_kb=$(printf '%s\n' "${peaks_warm[@]}" | median)
peak_cold_kb=$(printf '%s\n' "${peaks_cold[@]}" | median)
peak_none_kb=$(printf '%s\n' "${peaks_none[@]}" | median)

echo "2/5 idle CPU, 10 s with and without the idle wait, at once (3 runs)" >&2
first_display=$DISPLAY
start_display second
second_display=$DISPLAY
export DISPLAY=$first_display
ticks_per_second=$(getconf CLK_TCK)
idle_on=() idle_off=() peaks=() steadies=()
for _ in $(seq 3); do
    start_program XDG_CACHE_HOME="$warm_cache"
    waiting=$started_pid
    start_program DISPLAY="$second_display" XDG_CACHE_HOME="$warm_cache" TALLOWICK_BENCH_NO_IDLE_WAIT=1
    drawing=$started_pid
    sleep 1.5  # past the half second after the last event
    on0=$(cpu_ticks "$waiting")
    off0=$(cpu_ticks "$drawing")
    sleep 10
    on1=$(cpu_ticks "$waiting")
    off1=$(cpu_ticks "$drawing")
    idle_on+=("$(awk -v t=$((on1 - on0)) -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t * 100 / hz / 10 }')")
    idle_off+=("$(awk -v t=$((off1 - off0)) -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t * 100 / hz / 10 }')")
    peaks+=("$(status_kb "$waiting" VmHWM)")
    steadies+=("$(status_kb "$waiting" VmRSS)")
    stop_program "$waiting"
    stop_program "$drawing"
done
idle_with=$(printf '%s\n' "${idle_on[@]}" | median)
idle_without=$(printf '%s\n' "${idle_off[@]}" | median)
peak_kb=$(printf '%s\n' "${peaks[@]}" | median)
steady_kb=$(printf '%s\n' "${steadies[@]}" | median)

echo "3/5 headless frames and \"Mods\"" >&2
frame_output=$("$frame_bench" "$work/fonts")
echo "4/5 memory per entry after \"Mods\"" >&2
memory_output=$("$frame_bench" --memory "$work/fonts")

echo "5/5 the loader's overhead (21 runs of each, interleaved)" >&2
# The loader from before letter case was folded (the parent of the rule
# book's first commit), for the same figure in the same run.
before_commit=0e21ea8
before_loader=""
if git cat-file -e "$before_commit^{commit}" 2>/dev/null; then
    mkdir -p "$work/before-source"
    git archive "$before_commit" | tar -x -C "$work/before-source"
    if cmake -S "$work/before-source" -B build-bench-before -DCMAKE_BUILD_TYPE=Release -DTALLOWICK_TESTS=OFF \
            -DIMGUI_DIR="$(pwd)/.cache/imgui" >/dev/null 2>&1 &&
       cmake --build build-bench-before -j "$(nproc)" --target loader >/dev/null 2>&1; then
        before_loader=$(realpath build-bench-before/loader.exe)
    fi
fi
loader_output=$("$loader_bench" 21 $before_loader 2>&1) || loader_output="loader: not measured: $loader_output"
[ -n "$before_loader" ] || loader_output="$loader_output
(the loader before letter case was folded could not be built from $before_commit: no comparison)"
echo "letter case: the respelled layers against a plain hard-link loop (7 runs each)" >&2
respell_output=$("$respell_bench" 7 2>&1) || respell_output="letter case: not measured: $respell_output"
echo "the winner index against a bare listing (7 runs each)" >&2
index_output=$("$winner_index_bench" 7) || index_output="winner index: not measured"
echo "the installs against bsdtar -x (7 runs each, interleaved)" >&2
install_output=$(bash bench/install_bench.sh "$program" 7) || install_output="installs: not measured"
echo "the Windows loader's file work under Wine (5 runs of each, interleaved)" >&2
deploy_output="Windows loader: not measured (build it with scripts/windows.sh --build; needs Wine)"
if [ -f build-windows/bench/deploy_bench.exe ] && command -v wine >/dev/null; then
    # A Wine prefix of its own, its profile folders, its application-data
    # folder (the data directory's parent) and the game folder beside it in
    # the run's folder.
    deploy_output=$(
        export WINEPREFIX="$work/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        wineboot --init >/dev/null 2>&1
        . tests/windows/profile_links.sh
        point_profile_links "$work/wine-profile" >&2
        mkdir -p "$work/wine-appdata"
        wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v AppData \
            /t REG_EXPAND_SZ /d "$(winepath -w "$work/wine-appdata")" /f >/dev/null 2>&1
        wine build-windows/bench/deploy_bench.exe 5 2>&1 | tr -d '\r'
        wineserver -k >/dev/null 2>&1 || true
    ) || deploy_output="Windows loader: not measured: $deploy_output"
fi

echo
echo "Tallowick benchmarks ($(nproc) cores, Release build, Xvfb 1280x720x24)"
echo
printf '%-52s %s\n' "figure" "value (target)"
printf '%-52s %s\n' "----------------------------------------------------" "--------------------"
printf '%-52s %s ms (<= 400)\n' "exec -> first presented frame, all fonts, median" "$first_frame"
printf '%-52s %s ms\n' "  the same with stb_truetype instead of FreeType" "$first_frame_stb"
printf '%-52s %s (<= 1.10)\n' "  ratio FreeType / stb_truetype" \
    "$(awk -v a="$first_frame" -v b="$first_frame_stb" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }')"
atlas_freetype=$(echo "$frame_output" | awk '/font atlas build/ { print $(NF - 1) }')
printf '%-52s %s ms\n' "font atlas build, FreeType, median" "$atlas_freetype"
printf '%-52s %s ms\n' "font atlas build, stb_truetype, median" "$atlas_stb"
printf '%-52s %s %% (<= 1)\n' "idle CPU over 10 s, % of a core, idle wait on" "$idle_with"
printf '%-52s %s %%\n' "idle CPU over 10 s, % of a core, idle wait off" "$idle_without"
printf '%-52s %s\n' "idle CPU ratio, on / off" \
    "$(awk -v a="$idle_with" -v b="$idle_without" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }')"
printf '%-52s %s MB\n' "peak RSS (VmHWM), atlas cache warm" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
printf '%-52s %s MB (<= 40)\n' "steady RSS (VmRSS after 10 s idle)" "$(awk -v k="$steady_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
echo
echo "$frame_output"
echo "$memory_output"
echo

# The last number on the N-th line starting with "label" in the headless output.
figure() {  # label n
    printf '%s\n' "$frame_output" "$memory_output" | awk -v label="$1" -v n="$2" '
        index($0, label) == 1 && ++seen == n {
            for (i = NF; i > 0; --i) if ($i ~ /^[0-9.]+$/) { print $i; exit }
        }'
}
mods_10k=$(figure '"Mods" / bare listing' 1)
mods_100k=$(figure '"Mods" / bare listing' 2)
frame_100k=$(figure 'frame CPU ratio' 2)
memory_entry=$(figure 'growth per entry, worst press' 1)
# "before": the two-pass listing that read every entry's state, measured
# with this benchmark on the machine of the speed table (docs/development.md).
printf '%-58s %-10s %-10s %s\n' "figure" "before" "now" "target"
printf '%-58s %-10s %-10s %s\n' "----------------------------------------------------------" \
    "----------" "----------" "------"
printf '%-58s %-10s %-10s %s\n' '"Mods" on 2 x 10,000 / bare listing of the same folders' "18.8 x" "$mods_10k x" "<= 3 x"
printf '%-58s %-10s %-10s %s\n' '"Mods" on 2 x 100,000 / bare listing' "20.7 x" "$mods_100k x" "<= 3 x"
printf '%-58s %-10s %-10s %s\n' "frame, 2 x 100,000 rows + 100,000 lines / empty frame" "1.26 x" "$frame_100k x" "<= 1.5 x"
printf '%-58s %-10s %-10s %s\n' "memory per entry, 2 x 100,000, worst of 5 \"Mods\"" "160 B" "$memory_entry B" "<= 150 B"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# "before": the program without the atlas cache, on the machine of the
# speed table (docs/development.md).
printf '%-58s %-10s %-10s %s\n' "exec -> first frame, all fonts, cache warm / no font files" "2.6 x" \
    "$(ratio "$frame_warm" "$frame_none") x" "<= 1.1 x"
printf '%-58s %-10s %-10s %s\n' "exec -> first frame, all fonts, cache cold / no font files" "2.6 x" \
    "$(ratio "$frame_cold" "$frame_none") x" "no worse"
printf '%-58s %-10s %-10s %s\n' "exec -> first frame, all fonts, no cache folder / no fonts" "2.6 x" \
    "$(ratio "$frame_uncached" "$frame_none") x" ""
printf '%-58s %-10s %-10s %s\n' "  medians: warm, cold, no cache folder, no font files" "" \
    "$frame_warm, $frame_cold, $frame_uncached, $frame_none ms" ""
printf '%-58s %-10s %-10s %s\n' "peak RSS to the first frame, cache warm" "43.6 MB" "$(megabytes "$peak_warm_kb") MB" "<= 25 MB"
printf '%-58s %-10s %-10s %s\n' "  the same, cache cold; no font files" "" \
    "$(megabytes "$peak_cold_kb"), $(megabytes "$peak_none_kb") MB" ""
echo
echo "$loader_output"
echo
echo "$respell_output"
echo
echo "$index_output"
echo
echo "$install_output"
echo "$deploy_output"
echo
echo "fonts: $font_files"
echo "runs: cache warm ${frames_warm[*]} ms; cold ${frames_cold[*]} ms; no cache folder ${frames_uncached[*]} ms; no font files ${frames_none[*]} ms"
echo "runs: first frame ${first_frames[*]} ms (stb_truetype ${first_frames_stb[*]} ms); idle on ${idle_on[*]} %, off ${idle_off[*]} %"
echo "CPU from /proc/PID/stat (utime + stime, ${ticks_per_second} ticks a second)"
