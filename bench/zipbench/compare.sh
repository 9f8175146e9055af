#!/usr/bin/env bash
# Times zipbench against Info-ZIP's zip and 7-Zip on one corpus, in one run, and
# prints the ratios (links stored as links by all three); then creation at strength 9
# against `7z a -tzip -mx5`; then listing, extracting and testing the archive against
# zipinfo, unzip, `7z x` and `unzip -t`, and checks that unzip and zipbench extract the
# same files; last, extracting an archive of 100,000 empty files against unzip. Not part
# of `make test`. Usage: compare.sh CORPUS [LEVEL] [WORKDIR]
#   CORPUS   a folder to archive
#   LEVEL    compression level for all three (default 6)
#   WORKDIR  where the archives go (default: a fresh folder under /tmp)
set -euo pipefail

corpus=$(realpath "${1:?usage: compare.sh CORPUS [LEVEL] [WORKDIR]}")
level=${2:-6}
work=${3:-$(mktemp -d /tmp/zipbench-XXXXXX)}
here=$(dirname "$(realpath "$0")")
zipbench=${ZIPBENCH:-$here/../../build/bench/zipbench}
[ -x "$zipbench" ] || { echo "zipbench not found at $zipbench (build first, or set ZIPBENCH)" >&2; exit 2; }
mkdir -p "$work"
rm -f "$work"/zip.zip "$work"/7z.zip "$work"/zipbench.zip

# Warm the page cache so that every tool reads the corpus from memory.
tar cf - "$corpus" 2>/dev/null | cat > /dev/null

# Each step starts once the files the steps before wrote are on disk, so that none pays
# for writing back the output of another.
seconds() {
    local start end
    sync
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

t_zip=$(seconds bash -c "cd '$(dirname "$corpus")' && zip -q -r -y -$level '$work/zip.zip' '$(basename "$corpus")'")
t_7z=$(seconds 7z a -tzip -snl -mx=$level "$work/7z.zip" "$corpus")
t_zb=$(seconds "$zipbench" zip "$corpus" "$work/zipbench.zip" --level "$level")
"$zipbench" test "$work/zipbench.zip" > /dev/null 2>&1 || { echo "zipbench test failed" >&2; exit 1; }

s_zip=$(stat -c %s "$work/zip.zip")
s_7z=$(stat -c %s "$work/7z.zip")
s_zb=$(stat -c %s "$work/zipbench.zip")

printf '%-10s %10s %14s\n' tool seconds bytes
printf '%-10s %10.3f %14d\n' "zip -$level" "$t_zip" "$s_zip" "7z -mx$level" "$t_7z" "$s_7z" zipbench "$t_zb" "$s_zb"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
echo "zipbench/zip: time $(ratio "$t_zb" "$t_zip")  size $(ratio "$s_zb" "$s_zip")"
echo "zipbench/7z:  time $(ratio "$t_zb" "$t_7z")  size $(ratio "$s_zb" "$s_7z")"

rm -f "$work/7z5.zip" "$work/zipbench9.zip"
t_7z5=$(seconds 7z a -tzip -snl -mx5 "$work/7z5.zip" "$corpus")
t_zb9=$(seconds "$zipbench" zip "$corpus" "$work/zipbench9.zip" --level 9)
echo "strength 9/7z -mx5: time $(ratio "$t_zb9" "$t_7z5")  size $(ratio "$(stat -c %s "$work/zipbench9.zip")" "$(stat -c %s "$work/7z5.zip")")"
echo "strength $level/7z -mx5: time $(ratio "$t_zb" "$t_7z5")  size $(ratio "$s_zb" "$(stat -c %s "$work/7z5.zip")")"

rm -rf "$work/unzip.out" "$work/zipbench.out" "$work/7z.out"
t_zipinfo=$(seconds zipinfo "$work/zip.zip")
t_list=$(seconds "$zipbench" list "$work/zip.zip")
t_unzip=$(seconds unzip -q "$work/zip.zip" -d "$work/unzip.out")
t_extract=$(seconds "$zipbench" extract "$work/zip.zip" "$work/zipbench.out")
t_7zx=$(seconds 7z x -o"$work/7z.out" "$work/zip.zip")
t_unzipt=$(seconds unzip -tq "$work/zip.zip")
t_test=$(seconds "$zipbench" test "$work/zip.zip")
diff -r --no-dereference "$work/unzip.out" "$work/zipbench.out" > /dev/null || { echo "zipbench extract differs from unzip" >&2; exit 1; }
printf '%-10s %10.3f   %-10s %10.3f\n' "zipinfo" "$t_zipinfo" "list" "$t_list" "unzip" "$t_unzip" "extract" "$t_extract"
printf '%-10s %10.3f\n' "7z x" "$t_7zx"
printf '%-10s %10.3f   %-10s %10.3f\n' "unzip -t" "$t_unzipt" "test" "$t_test"
echo "list/zipinfo: time $(ratio "$t_list" "$t_zipinfo")  extract/unzip: time $(ratio "$t_extract" "$t_unzip")  extract/7z x: time $(ratio "$t_extract" "$t_7zx")  test/unzip -t: time $(ratio "$t_test" "$t_unzipt")"

# 100,000 empty files in 100 folders, archived by zip, listed by zipinfo and zipbench,
# tested by unzip -t and zipbench, extracted by unzip and zipbench.
if [ ! -f "$work/empty.zip" ]; then
    rm -rf "$work/empty"
    mkdir -p "$work/empty"
    (cd "$work/empty" && for d in $(seq -w 0 99); do mkdir "d$d" && (cd "d$d" && seq -f "f%04g" 0 999 | xargs touch); done)
    (cd "$work" && zip -q -r empty.zip empty)
fi
rm -rf "$work/empty.unzip" "$work/empty.zipbench"
t_zipinfo_empty=$(seconds zipinfo "$work/empty.zip")
t_list_empty=$(seconds "$zipbench" list "$work/empty.zip")
t_unzipt_empty=$(seconds unzip -tq "$work/empty.zip")
t_test_empty=$(seconds "$zipbench" test "$work/empty.zip")
t_unzip_empty=$(seconds unzip -q "$work/empty.zip" -d "$work/empty.unzip")
t_extract_empty=$(seconds "$zipbench" extract "$work/empty.zip" "$work/empty.zipbench")
diff -r "$work/empty.unzip" "$work/empty.zipbench" > /dev/null || { echo "zipbench extract of the empty files differs from unzip" >&2; exit 1; }
printf '%-10s %10.3f   %-10s %10.3f\n' "zipinfo" "$t_zipinfo_empty" "list" "$t_list_empty" "unzip -t" "$t_unzipt_empty" \
    "test" "$t_test_empty" "unzip" "$t_unzip_empty" "extract" "$t_extract_empty"
echo "100,000 empty files: list $t_list_empty s  test/unzip -t: time $(ratio "$t_test_empty" "$t_unzipt_empty")  extract/unzip: time $(ratio "$t_extract_empty" "$t_unzip_empty")"
