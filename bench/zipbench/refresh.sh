#!/usr/bin/env bash
# A refresh after a few changes against a full backup: FILES text files (4 to 16 KB
# each, in folders of 1,000) are zipped whole, then CHANGED of them (spread over the
# tree) get a line more and a new time, and the archive is refreshed. zipbench (which
# refreshes an archive that exists, as a run with "Refresh Existing File" does) against
# Info-ZIP's `zip -r` and `zip -u` and 7-Zip's `7z a` and `7z u`, the same tree and
# strength for all; then the same with zipbench writing pieces of 10 MB. Each refreshed
# archive must pass `unzip -t` (a set once `zip -s 0` has joined it) and `7z t` and hold
# the changed files as they are now. Not part of `make test`.
# Usage: refresh.sh [FILES] [CHANGED] [WORKDIR]
#   FILES    how many files (default 20000)
#   CHANGED  how many of them change before the refresh (default 100)
#   WORKDIR  where the tree and the archives go (default: a fresh folder under /tmp); a
#            tree made there before with the same count is used again
set -euo pipefail

files=${1:-20000}
changed=${2:-100}
work=${3:-$(mktemp -d /tmp/zipbench-XXXXXX)}
here=$(dirname "$(realpath "$0")")
zipbench=${ZIPBENCH:-$here/../../build/bench/zipbench}
[ -x "$zipbench" ] || { echo "zipbench not found at $zipbench (build first, or set ZIPBENCH)" >&2; exit 2; }
mkdir -p "$work"
work=$(realpath "$work")
level=6
split=$((10 * 1000 * 1000))

# The tree as it was before the changes, made once; each round starts from a copy.
pristine=$work/pristine
if [ "$(cat "$pristine.count" 2>/dev/null)" != "$files" ]; then
    rm -rf "$pristine" "$pristine.count"
    mkdir -p "$pristine"
    awk -v root="$pristine" -v n="$files" 'BEGIN {
        srand(7)
        split("backup archive folder refresh piece entry record table report index value number letter", words, " ")
        for (i = 0; i < n; i++) {
            if (i % 1000 == 0) { dir = sprintf("%s/d%03d", root, i / 1000); system("mkdir -p " dir) }
            f = sprintf("%s/file%06d.txt", dir, i)
            lines = 80 + int(rand() * 240)
            for (l = 0; l < lines; l++) {
                line = sprintf("%d.%d", i, l)
                for (w = 0; w < 6; w++) line = line " " words[1 + int(rand() * 14)] int(rand() * 1000)
                print line > f
            }
            close(f)
        }
    }'
    # One time for every file, so that the trees compared below differ only by the changes.
    find "$pristine" -type f -exec touch -d '2024-01-01 12:00:00' {} +
    echo "$files" > "$pristine.count"
fi

tree=$work/tree
fresh_tree() {
    rm -rf "$tree"
    cp -a "$pristine" "$tree"
}
# Changes `changed` files spread evenly over the tree: a line more, the time of now.
change_tree() {
    local step=$((files / changed)) i f
    for ((i = 0; i < changed; i++)); do
        f=$(printf '%s/d%03d/file%06d.txt' "$tree" $((i * step / 1000)) $((i * step)))
        echo "changed before the refresh" >> "$f"
    done
}

seconds() {
    local start end
    sync
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The refreshed archive passes both tools' tests and holds the changed files as they are.
check() {
    local archive=$1 whole=$1
    if [ -f "${archive%.zip}.z01" ]; then
        whole=$work/joined.zip
        rm -f "$whole"
        zip -q -s 0 "$archive" --out "$whole"
    fi
    unzip -tq "$whole" > /dev/null || { echo "unzip -t fails on $archive" >&2; exit 1; }
    7z t "$archive" > /dev/null || { echo "7z t fails on $archive" >&2; exit 1; }
    local f
    f=$(printf 'd%03d/file%06d.txt' 0 0)
    unzip -p "$whole" "*tree/$f" | cmp -s - "$tree/$f" || { echo "$archive does not hold $f as it is now" >&2; exit 1; }
}

cd "$work"
printf '%-24s %10s %10s %8s\n' tool full refresh ratio

run_tool() {
    local name=$1 archive=$2 full_cmd=$3 refresh_cmd=$4
    fresh_tree
    rm -f "$archive" "${archive%.zip}".z[0-9][0-9]
    tar cf - "$tree" 2> /dev/null | cat > /dev/null
    local full refresh
    full=$(seconds bash -c "$full_cmd")
    change_tree
    refresh=$(seconds bash -c "$refresh_cmd")
    check "$archive"
    printf '%-24s %10s %10s %8s\n' "$name" "$full" "$refresh" "$(ratio "$refresh" "$full")"
    eval "t_${5}_full=$full t_${5}_refresh=$refresh"
}

run_tool "zipbench" "$work/zipbench.zip" "'$zipbench' zip '$tree' '$work/zipbench.zip' --level $level" \
    "'$zipbench' zip '$tree' '$work/zipbench.zip' --level $level" zb
run_tool "zipbench, 10 MB pieces" "$work/pieces.zip" "'$zipbench' zip '$tree' '$work/pieces.zip' --level $level --split $split" \
    "'$zipbench' zip '$tree' '$work/pieces.zip' --level $level --split $split" zbs
run_tool "zip -r / zip -u" "$work/zip.zip" "zip -q -r -y -$level '$work/zip.zip' '$tree'" \
    "zip -q -r -y -u -$level '$work/zip.zip' '$tree'" zip
run_tool "7z a / 7z u" "$work/7z.zip" "7z a -tzip -snl -mx=$level '$work/7z.zip' '$tree'" \
    "7z u -tzip -snl -mx=$level '$work/7z.zip' '$tree'" 7z

echo "$changed of $files files changed:"
echo "zipbench refresh/zipbench full: $(ratio "$t_zb_refresh" "$t_zb_full")  refresh/zip -u: $(ratio "$t_zb_refresh" "$t_zip_refresh")  refresh/7z u: $(ratio "$t_zb_refresh" "$t_7z_refresh")"
echo "in pieces: refresh/full: $(ratio "$t_zbs_refresh" "$t_zbs_full")  refresh/zip -u: $(ratio "$t_zbs_refresh" "$t_zip_refresh")"
