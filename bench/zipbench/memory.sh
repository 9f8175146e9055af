#!/usr/bin/env bash
# Time and peak memory (maximum resident set size) on many small files, side by side
# with Info-ZIP and 7-Zip: creating an archive of ENTRIES files with `zip -r`,
# `7z a -tzip` and zipbench; listing it with zipinfo, `7z l` and zipbench; testing it
# with `unzip -tq`, `7z t` and zipbench; extracting it with unzip, `7z x` and zipbench
# (up to 100,000 entries, or with VERIFY=1, zipbench's files are compared with the tree
# and with those of `7z x`); then opening it in the archive viewer and sorting by each
# column (the viewer's benchmark in test_program_viewers, when that is built), against
# `7z l` and `zipbench list`. The tree: three levels of folders, names of 2 to 10
# syllables, about 100 files of 150 to 350 bytes of text to a folder. Not part of
# `make test`.
# Usage: memory.sh [ENTRIES] [WORKDIR]
#   ENTRIES  how many files (default 1000000)
#   WORKDIR  where the tree, the archives and the extracted files go (default: a fresh
#            folder under /dev/shm where it and the memory left have room for them, else
#            under /tmp); a tree made there before with the same count is used again
set -euo pipefail

entries=${1:-1000000}
# A file takes a page in memory, its copies too: the tree, one extraction and the archives.
needKiB=$((entries * 12))
availKiB=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
shmKiB=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
if [ -n "${2:-}" ]; then
    work=$2
elif [ "${shmKiB:-0}" -gt "$needKiB" ] && [ "$availKiB" -gt $((needKiB * 2)) ]; then
    work=$(mktemp -d /dev/shm/zipbench-XXXXXX)
else
    work=$(mktemp -d /tmp/zipbench-XXXXXX)
fi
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
    python3 - "$entries" "$tree" <<'PYTHON'
import os, random, sys
count, root = int(sys.argv[1]), sys.argv[2]
rng = random.Random(81)
syllables = ("ka ren lo mi dus tor vel an sem pri bo cha lin ter gu fa no wes ri pol "
             "mar ek sun da vi hol ost quen bra ty").split()
words = ("the of and backup file folder note report draft copy old new photo list "
         "music letter budget plan summary invoice year month home work").split()
extensions = (".txt", ".doc", ".jpg", ".pdf", ".odt", ".csv", ".md", ".png")
def name(taken):
    while True:
        made = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 10)))
        if made not in taken:
            taken.add(made)
            return made
perFolder, top, middle = 100, 10, 20
low = max(1, -(-count // (perFolder * top * middle)))
made = 0
tops = set()
for a in range(top):
    first = os.path.join(root, name(tops))
    middles = set()
    for b in range(middle):
        second = os.path.join(first, name(middles))
        lows = set()
        for c in range(low):
            if made >= count:
                break
            third = os.path.join(second, name(lows))
            os.makedirs(third)
            files = set()
            for i in range(min(perFolder, count - made)):
                size = rng.randint(150, 350)
                text = " ".join(rng.choice(words) for _ in range(size // 4))
                with open(os.path.join(third, name(files) + rng.choice(extensions)), "w") as out:
                    out.write(text[:size] + "\n")
                made += 1
PYTHON
    echo "$entries" > "$tree.count"
fi
rm -f "$work"/zip.zip "$work"/7z.zip "$work"/zipbench.zip
echo "$entries files in $work (load $(cut -d' ' -f1-3 /proc/loadavg))"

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

# Measures three tools at one task, each a name and a command, and prints their table
# under the title; their times and peaks go to t1 m1, t2 m2, t3 m3.
three() {
    echo "$1"
    shift
    row tool seconds 'peak MiB'
    local k
    for k in 1 2 3; do
        measure bash -c "$2"
        row "$1" "$seconds" "$mib"
        eval "t$k=$seconds m$k=$mib"
        shift 2
    done
}

three "creating an archive of $entries files" "zip -r" "cd '$work' && zip -q -r -y zip.zip many" \
    "7z a -tzip" "7z a -tzip -snl '$work/7z.zip' '$tree'" "zipbench zip" "'$zipbench' zip '$tree' '$work/zipbench.zip'"
echo "zipbench/7z: time $(ratio "$t3" "$t2")  memory $(ratio "$m3" "$m2")   zipbench/zip: time $(ratio "$t3" "$t1")  memory $(ratio "$m3" "$m1")"

archive=$work/zipbench.zip
# The central directory's own size, from the end records (ZIP64's where there are).
directoryMiB=$(python3 - "$archive" <<'PYTHON'
import os, struct, sys
with open(sys.argv[1], "rb") as archive:
    size = archive.seek(0, os.SEEK_END)
    archive.seek(max(0, size - (1 << 17)))
    tail = archive.read()
    end = tail.rfind(b"PK\x05\x06")
    directory = struct.unpack("<I", tail[end + 12:end + 16])[0]
    locator = tail.rfind(b"PK\x06\x07", 0, end)
    if locator >= 0:
        archive.seek(struct.unpack("<Q", tail[locator + 8:locator + 16])[0] + 40)
        directory = struct.unpack("<Q", archive.read(8))[0]
print("%.0f" % (directory / 1048576))
PYTHON
)
echo "its central directory: $directoryMiB MiB"

three "listing it" zipinfo "zipinfo '$archive'" "7z l" "7z l '$archive'" "zipbench list" "'$zipbench' list '$archive'"
three "testing it" "unzip -tq" "unzip -tq '$archive'" "7z t" "7z t '$archive'" "zipbench test" "'$zipbench' test '$archive'"
echo "zipbench/7z: time $(ratio "$t3" "$t2")  memory $(ratio "$m3" "$m2")"

# Each extraction into a folder of its own, removed after it (but for the two compared).
out=$work/out
rm -rf "$out"
mkdir -p "$out"
measure unzip -q "$archive" -d "$out/unzip"
t_ux=$seconds m_ux=$mib
rm -rf "$out/unzip"
measure 7z x -y "-o$out/7z" "$archive"
t_7x=$seconds m_7x=$mib
verify=${VERIFY:-$((entries <= 100000))}
[ "$verify" = 1 ] || rm -rf "$out/7z"
measure "$zipbench" extract "$archive" "$out/zipbench"
t_zx=$seconds m_zx=$mib
echo "extracting it"
row tool seconds 'peak MiB'
row "unzip" "$t_ux" "$m_ux"
row "7z x" "$t_7x" "$m_7x"
row "zipbench extract" "$t_zx" "$m_zx"
echo "zipbench/7z: time $(ratio "$t_zx" "$t_7x")  memory $(ratio "$m_zx" "$m_7x")   zipbench/unzip: time $(ratio "$t_zx" "$t_ux")"
if [ "$verify" = 1 ]; then
    # zipbench stores the tree's path without its leading "/".
    diff -r "$tree" "$out/zipbench/${tree#/}" > /dev/null && echo "zipbench's files are those of the tree" ||
        { echo "zipbench's files differ from the tree" >&2; exit 1; }
    diff -r "$out/7z" "$out/zipbench" > /dev/null && echo "zipbench's files are those of 7z x" ||
        { echo "zipbench's files differ from those of 7z x" >&2; exit 1; }
fi
rm -rf "$out"

if [ -x "$viewertests" ]; then
    echo "the archive viewer: listing it, then sorting by each column"
    PENDREL_BENCH_ARCHIVE="$archive" ZIPBENCH="$zipbench" QT_QPA_PLATFORM=offscreen "$viewertests" \
        --gtest_also_run_disabled_tests --gtest_filter='DISABLED_ViewerScale.ListingMemoryAndSorts' |
        grep -v '^\[\|^Note:\|^$\|plugin does not support'
fi
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
