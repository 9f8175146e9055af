#!/usr/bin/env bash
# A backup run by hand in the main window against the engine alone, on many small
# files: the built Pendrel under Xvfb and openbox, its configuration's row picked and
# Backup > Run chosen by keys (xdotool), timed from the key until the run's status is
# written to the configuration file; and `zipbench zip` on the same tree, at the level
# the configuration asks for. The two alternate, ROUNDS times each; each starts with no
# archive at the destination. The tree: folders of 1,000 files, three short lines
# each. The program shows no message box at the end of a run (a box waits for the
# user, not for work). Not part of `make test`.
# Usage: byhand.sh [FILES] [ROUNDS] [WORKDIR]
#   FILES    how many files (default 100000)
#   ROUNDS   how many runs of each (default 3)
#   WORKDIR  where the tree, the program's world and the archives go (default: a fresh
#            folder under /tmp); a tree made there before with the same count is used again
# LOGLEVEL=0|1|2 writes a run log at that level (default: none).
# AUTOVERIFY=1 has the run test its archive (Auto Verify); the engine's time is then
# `zipbench zip` and `zipbench test` of its archive, and the box that tells the tested
# run's end is answered as soon as it shows.
set -euo pipefail

files=${1:-100000}
rounds=${2:-3}
work=${3:-$(mktemp -d /tmp/byhand-XXXXXX)}
here=$(dirname "$(realpath "$0")")
build=${BUILD:-$here/../../build}
pendrel=${PENDREL:-$build/bin/Pendrel}
zipbench=${ZIPBENCH:-$build/bench/zipbench}
[ -x "$pendrel" ] || { echo "Pendrel not found at $pendrel (build first, or set PENDREL)" >&2; exit 2; }
[ -x "$zipbench" ] || { echo "zipbench not found at $zipbench (build first, or set ZIPBENCH)" >&2; exit 2; }
for tool in Xvfb openbox xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is needed (Debian: apt-get install xvfb openbox xdotool)" >&2; exit 2; }
done
mkdir -p "$work"
work=$(realpath "$work")

tree=$work/tree
if [ "$(cat "$tree.count" 2>/dev/null)" != "$files" ]; then
    rm -rf "$tree" "$tree.count"
    mkdir -p "$tree"
    folders=$(((files + 999) / 1000))
    for ((d = 0; d < folders; d++)); do
        n=$((files - d * 1000 < 1000 ? files - d * 1000 : 1000))
        dir=$(printf '%s/d%03d' "$tree" "$d")
        mkdir "$dir"
        awk -v dir="$dir" -v n="$n" 'BEGIN { for (i = 0; i < n; i++) { f = sprintf("%s/file%04d.txt", dir, i);
            printf "first line of file %d\nsecond line\nthird and last line\n", i > f; close(f) } }'
    done
    echo "$files" > "$tree.count"
fi

# The program's world: its folders, options (no tips, no boxes at the end of a run) and
# one configuration run by hand.
world=$work/world
rm -rf "$world"
rm -rf "$work/dest"
mkdir -p "$world/program/Configurations" "$world/program/Log" "$world/home/.config/Pendrel" "$world/runtime" "$work/dest"
chmod 700 "$world/runtime"
cat > "$world/home/.config/Pendrel/Pendrel.conf" <<CONF
[General]
ShowMessage=0
ShowSummary=0

[Options]
Show%20Tips%20at%20Startup=0
CONF
# The engine's strength for both; the configuration keeps the place of that strength in
# the program's list (Maximum 9, Normal 6, Low 1, No Compression 0), not the strength.
level=6
case $level in
9) place=0 ;;
6) place=1 ;;
1) place=2 ;;
0) place=3 ;;
*) echo "the program offers no strength $level" >&2; exit 1 ;;
esac
configuration=$world/program/Configurations/Bench.ZVB
log=0
[ -n "${LOGLEVEL:-}" ] && log=1
cat > "$configuration" <<ZVB
[Backup]
Status=OK
[When]
OptManual=True
[Destination]
BaseDir=$work/dest
FileName=Bench.zip
IfExist=1
KeepLast=0
CustomDir=0
DatedDirectories=0
[GeneralOptions]
ProcessSubfolders=1
PreservePaths=1
AutoVerify=${AUTOVERIFY:-0}
UseLog=$log
LogLevel=${LOGLEVEL:-0}
LogFileName=$work/Bench.ZVL
[ZipOptions]
CompLevel=$place
[Entries]
1=$tree
ZVB

cleanup() {
    [ -n "${pendrel_pid:-}" ] && kill "$pendrel_pid" 2> /dev/null || true
    [ -n "${openbox_pid:-}" ] && kill "$openbox_pid" 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
    wait 2> /dev/null || true
}
trap cleanup EXIT

exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
exec 5>&-
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable > /dev/null 2>&1 &
openbox_pid=$!

HOME=$world/home PENDREL_HOME=$world/program XDG_CONFIG_HOME=$world/home/.config \
    XDG_DATA_HOME=$world/home/.local/share XDG_CACHE_HOME=$world/home/.cache XDG_RUNTIME_DIR=$world/runtime \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$pendrel" > "$work/pendrel.out" 2>&1 &
pendrel_pid=$!
# Picks the row in the main window: the list has the keyboard, its first row is current.
# The splash window goes before the main window shows; a window that goes while it is
# looked at is passed over.
main=
for i in $(seq 60); do
    for window in $(xdotool search --onlyvisible --class Pendrel 2> /dev/null); do
        [ "$(xdotool getwindowname "$window" 2> /dev/null)" = Pendrel ] || continue
        timeout 5 xdotool windowactivate --sync "$window" 2> /dev/null || continue
        xdotool key space
        for j in $(seq 50); do
            [ "$(xdotool getwindowname "$window" 2> /dev/null)" = "Pendrel - Bench" ] && main=$window && break
            sleep 0.1
        done
        [ -n "$main" ] && break
    done
    [ -n "$main" ] && break
    sleep 0.5
done
[ -n "$main" ] || { echo "the main window did not show its configuration" >&2; exit 1; }

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
stamp() { grep -E '^(LastSuccessful|Status)=' "$configuration" | tr '\n' ' '; }

# Backup > Run by keys (R is shared with Reset Status: the letter picks, Enter acts);
# sets `seconds` once the configuration's status has been written.
run_by_hand() {
    local before start status
    rm -f "$work/dest/Bench.zip"
    sync
    before=$(stamp)
    xdotool key alt+b
    xdotool key r
    start=$(now)
    xdotool key Return
    while [ "$(stamp)" = "$before" ]; do
        if [ "${AUTOVERIFY:-0}" = 1 ]; then
            for box in $(xdotool search --onlyvisible --name '^Pendrel$' 2> /dev/null); do
                timeout 5 xdotool windowactivate --sync "$box" key Return 2> /dev/null || true
            done
        fi
        sleep 0.02
    done
    seconds=$(elapsed "$start" "$(now)")
    status=$(grep -E '^Status=' "$configuration")
    [ "$status" = "Status=OK" ] || { echo "the run by hand ended with $status" >&2; exit 1; }
    # The run has ended once the window's caption is the configuration's again.
    while [ "$(xdotool getwindowname "$main")" != "Pendrel - Bench" ]; do sleep 0.05; done
}

run_engine() {
    local start
    rm -f "$work/zipbench.zip"
    sync
    start=$(now)
    "$zipbench" zip "$tree" "$work/zipbench.zip" --level "$level" > /dev/null 2>&1 || { echo "zipbench failed" >&2; exit 1; }
    if [ "${AUTOVERIFY:-0}" = 1 ]; then
        "$zipbench" test "$work/zipbench.zip" > /dev/null 2>&1 || { echo "zipbench test failed" >&2; exit 1; }
    fi
    seconds=$(elapsed "$start" "$(now)")
}

# Warm the page cache so that both read the tree from memory.
tar cf - "$tree" 2> /dev/null | cat > /dev/null

printf '%-6s %14s %10s %7s\n' round 'zipbench zip' 'by hand' ratio
total_engine=0 total_hand=0
for ((round = 1; round <= rounds; round++)); do
    run_engine
    engine=$seconds
    run_by_hand
    hand=$seconds
    total_engine=$(awk -v a="$total_engine" -v b="$engine" 'BEGIN { print a + b }')
    total_hand=$(awk -v a="$total_hand" -v b="$hand" 'BEGIN { print a + b }')
    printf '%-6s %14s %10s %7s\n' "$round" "$engine" "$hand" "$(awk -v a="$hand" -v b="$engine" 'BEGIN { printf "%.2f", a / b }')"
done
echo "$files files: by hand/engine $(awk -v a="$total_hand" -v b="$total_engine" 'BEGIN { printf "%.2f", a / b }') (goal: 1.5 or less)"
