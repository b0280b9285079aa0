#!/usr/bin/env bash
# Installing mods with `tallowick --install` against `bsdtar -x` of the same
# archive into the same file system: a zip of 10,000 small files, a
# tar.zst holding one 200 MB file, and a zip of 10,000 small files with an
# installer script whose default choice selects half of them (against
# `bsdtar -x` of those same files), all made here. Each figure is the
# ratio of the medians of RUNS runs of the two, interleaved; every run
# starts from an empty target (the removal is not timed), the archives in
# the page cache. scripts/bench.sh runs it; alone:
#   bench/install_bench.sh PROGRAM [RUNS]
set -euo pipefail
program=$1
runs=${2:-7}
command -v bsdtar >/dev/null || { echo "installs: not measured (no bsdtar: libarchive-tools)"; exit 0; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowick-install-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/xdg" XDG_CACHE_HOME="$work/cache"
unset DISPLAY WAYLAND_DISPLAY
pack="$XDG_DATA_HOME/Quornhal/tallowick/mods/Bench/P"
mkdir -p "$pack" "$work/game/Data" "$work/src/Many/Data" "$work/src/Big/Data" "$work/out"
printf '[game]\nPath = "%s"\nCWD = "%s"\n' "$work/game/game.exe" "$work/game" \
    >"$XDG_DATA_HOME/Quornhal/tallowick/mods/Bench/config.ini"

# 10,000 files of about 200 bytes in 100 folders; one file of 200 MB of
# base64 text, which zstd packs to about three quarters.
filler=$(printf '%0190d' 0)
for folder in $(seq -w 0 99); do
    mkdir "$work/src/Many/Data/d$folder"
    for file in $(seq -w 0 99); do
        printf '%s %s %s\n' "$folder" "$file" "$filler" >"$work/src/Many/Data/d$folder/f$file.txt"
    done
done
head -c 150000000 /dev/urandom | base64 -w 0 >"$work/src/Big/Data/big.bin"
# The scripted one: the same files as two options' folders, a/ and b/, of
# one one-of group; the default is the first.
mkdir -p "$work/src/Scripted/fomod" "$work/src/Scripted/a" "$work/src/Scripted/b"
for folder in $(seq -w 0 99); do
    cp -r "$work/src/Many/Data/d$folder" "$work/src/Scripted/$([ $((10#$folder % 2)) = 0 ] && echo a || echo b)/"
done
cat >"$work/src/Scripted/fomod/ModuleConfig.xml" <<'XML'
<config><moduleName>Half</moduleName><installSteps><installStep name="Which">
<optionalFileGroups><group name="Half" type="SelectExactlyOne"><plugins order="Explicit">
<plugin name="A"><description>A</description><files><folder source="a" destination="Data"/></files><typeDescriptor><type name="Optional"/></typeDescriptor></plugin>
<plugin name="B"><description>B</description><files><folder source="b" destination="Data"/></files><typeDescriptor><type name="Optional"/></typeDescriptor></plugin>
</plugins></group></optionalFileGroups></installStep></installSteps></config>
XML
(cd "$work/src" && bsdtar --format zip -cf "$work/Many.zip" Many && bsdtar --zstd -cf "$work/Big.tar.zst" Big)
(cd "$work/src/Scripted" && bsdtar --format zip -cf "$work/Scripted.zip" fomod a b)
rm -rf "$work/src"

microseconds() {  # command... -> its wall time
    local start end
    start=$(date +%s%N)
    "$@" >"$work/last.txt" 2>&1 || { echo "installs: $* failed: $(cat "$work/last.txt")" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # archive mod-name label [install-option [bsdtar-pattern]]
    local ours=() theirs=() i ours_median theirs_median
    for i in $(seq "$runs"); do
        rm -rf "${pack:?}/$2" "$work/out" && mkdir "$work/out"
        ours+=("$(microseconds "$program" --install "$work/$1" --game Bench --pack P ${4:+"$4"})")
        rm -rf "${pack:?}/$2" "$work/out" && mkdir "$work/out"
        theirs+=("$(microseconds bsdtar -xf "$work/$1" -C "$work/out" ${5:+"$5"})")
    done
    ours_median=$(printf '%s\n' "${ours[@]}" | median)
    theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
    printf '%-52s %s x (<= 1.25 x)  medians %s ms, %s ms\n' "$3" \
        "$(awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "%.2f", a / b }')" \
        "$((ours_median / 1000))" "$((theirs_median / 1000))"
    echo "  runs (ms): install $(printf '%s\n' "${ours[@]}" | awk '{ printf "%d ", $1 / 1000 }')/" \
        "bsdtar $(printf '%s\n' "${theirs[@]}" | awk '{ printf "%d ", $1 / 1000 }')"
}

measure Many.zip Many "install, zip of 10,000 files / bsdtar -x"
measure Big.tar.zst Big "install, tar.zst of one 200 MB file / bsdtar -x"
measure Scripted.zip Scripted "install, scripted zip, half of 10,000 / bsdtar -x" --defaults a
