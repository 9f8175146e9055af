#!/usr/bin/env bash
# Time and peak memory (maximum resident set size) on many small files, side by side
# with Info-ZIP and 7-Zip: creating an archive of ENTRIES files (1,000 to a folder, a
# few bytes each) with `zip -r`, `7z a -tzip` and zipbench; then listing it with
# zipinfo, `7z l` and zipbench; then opening it in the archive viewer and sorting by
# each column (the viewer's benchmark in test_program_viewers, when that is built),
# against `7z l`. Not part of `make test`.
# Usage: memory.sh [ENTRIES] [WORKDIR]
#   ENTRIES  how many files (default 1000000)
#   WORKDIR  where the tree and the archives go (default: a fresh folder under /tmp); a
#            tree made there before with the same count is used again
set -euo pipefail

entries=${1:-1000000}
work=${2:-$(mktemp -d /tmp/zipbench-XXXXXX)}
here=$(dirname "$(realpath "$0")")
zipbench=${ZIPBENCH:-$here/../../build/bench/zipbench}
viewertests=${VIEWERTESTS:-$here/../../build/tests/test_program_viewers}
[ -x "$zipbench" ] || { echo "zipbench not found at $zipbench (build first, or set ZIPBENCH)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian: apt-get install time)" >&2; exit 2; }
mkdir -p "$work"
tree=$work/many
if [ "$(cat "$tree.count" 2>/dev/null)" != "$entries" ]; then
    rm -rf "$tree" "$tree.count"
    mkdir -p "$tree"
    folders=$(((entries + 999) / 1000))
    for ((d = 0; d < folders; d++)); do
        n=$((entries - d * 1000 < 1000 ? entries - d * 1000 : 1000))
        dir=$(printf '%s/d%04d' "$tree" "$d")
        mkdir "$dir"
        awk -v dir="$dir" -v n="$n" 'BEGIN { for (i = 0; i < n; i++) { f = sprintf("%s/file%04d.txt", dir, i); print "line " i > f; close(f) } }'
    done
    echo "$entries" > "$tree.count"
fi
rm -f "$work"/zip.zip "$work"/7z.zip "$work"/zipbench.zip

# Warm the page cache so that every tool reads the tree from memory.
tar cf - "$tree" 2>/dev/null | cat > /dev/null

# Runs a command, which must succeed; sets `seconds` to its wall time and `mib` to its
# peak resident memory in MiB.
measure() {
    local out
    sync
    out=$(/usr/bin/time -f '%e %M' "$@" 2>&1 > /dev/null | tail -n 1) || { echo "failed: $*" >&2; exit 1; }
    seconds=${out% *}
    mib=$((${out#* } / 1024))
}
row() { printf '%-16s %9s %9s\n' "$1" "$2" "$3"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

measure bash -c "cd '$work' && zip -q -r -y zip.zip many"
t_zip=$seconds m_zip=$mib
measure 7z a -tzip -snl "$work/7z.zip" "$tree"
t_7z=$seconds m_7z=$mib
measure "$zipbench" zip "$tree" "$work/zipbench.zip"
t_zb=$seconds m_zb=$mib
echo "creating an archive of $entries files"
row tool seconds 'peak MiB'
row "zip -r" "$t_zip" "$m_zip"
row "7z a -tzip" "$t_7z" "$m_7z"
row "zipbench zip" "$t_zb" "$m_zb"
echo "zipbench/7z: time $(ratio "$t_zb" "$t_7z")  memory $(ratio "$m_zb" "$m_7z")   zipbench/zip: time $(ratio "$t_zb" "$t_zip")  memory $(ratio "$m_zb" "$m_zip")"

measure zipinfo "$work/zipbench.zip"
t_zi=$seconds m_zi=$mib
measure 7z l "$work/zipbench.zip"
t_7l=$seconds m_7l=$mib
measure "$zipbench" list "$work/zipbench.zip"
t_zl=$seconds m_zl=$mib
echo "listing it"
row tool seconds 'peak MiB'
row zipinfo "$t_zi" "$m_zi"
row "7z l" "$t_7l" "$m_7l"
row "zipbench list" "$t_zl" "$m_zl"

if [ -x "$viewertests" ]; then
    echo "the archive viewer: listing it, then sorting by each column"
    PENDREL_BENCH_ARCHIVE="$work/zipbench.zip" QT_QPA_PLATFORM=offscreen "$viewertests" \
        --gtest_also_run_disabled_tests --gtest_filter='DISABLED_ViewerScale.ListingMemoryAndSorts' |
        grep -v '^\[\|^Note:\|^$\|plugin does not support'
fi
