#!/usr/bin/env bash
# Two checks of the writer that are too heavy for the test suite, run by hand:
#   split    100,000 small files zipped in 1,000,000-byte pieces: 7-Zip reads the set
#            straight from its pieces, Info-ZIP once `zip -s 0` has joined them.
#   changing a 200 MB file rewritten in place at two places while it is zipped: the
#            run reports it changed, or the archive holds one version of it whole.
# Usage: faults.sh split|changing [WORKDIR]
set -uo pipefail

what=${1:?usage: faults.sh split|changing [WORKDIR]}
work=${2:-$(mktemp -d /tmp/zipbench-XXXXXX)}
here=$(dirname "$(realpath "$0")")
zipbench=${ZIPBENCH:-$here/../../build/bench/zipbench}
[ -x "$zipbench" ] || { echo "zipbench not found at $zipbench (build first, or set ZIPBENCH)" >&2; exit 2; }
mkdir -p "$work" && cd "$work" || exit 2
rm -rf src out x && mkdir -p src out x

case "$what" in
split)
    python3 -c "
import os
for i in range(100000):
    d = f'src/d{i // 1000:03d}'
    os.makedirs(d, exist_ok=True)
    open(f'{d}/f{i:06d}.txt', 'w').write('small file %d\n' % i * (i % 5 + 1))
"
    "$zipbench" zip src out/set.zip --split 1000000
    echo "pieces: $(ls out | wc -l), smallest: $(ls -l out | awk 'NR > 1 {print $5}' | sort -n | head -1) bytes"
    7z t out/set.zip | grep -E "Volumes|Files:|Everything is Ok|Error"
    zip -q -s 0 out/set.zip --out joined.zip && unzip -tq joined.zip
    ;;
changing)
    python3 -c "
import random
r = random.Random(1)
words = [''.join(r.choice('abcdefghij') for _ in range(r.randint(2, 9))) for _ in range(5000)]
with open('src/big.db', 'w') as f:
    while f.tell() < 200_000_000:
        f.write(' '.join(r.choice(words) for _ in range(2000)) + '\n')
"
    truncate -s 200000000 src/big.db
    touch -d '2024-01-01' src/big.db
    cp src/big.db before.db
    "$zipbench" zip src out/big.zip --threads 2 &
    pid=$!
    sleep 2
    python3 -c "
import os
fd = os.open('src/big.db', os.O_WRONLY)
os.pwrite(fd, b'REWRITTEN-ONE' * 1000, 20_000_123)
os.pwrite(fd, b'REWRITTEN-TWO' * 1000, 190_000_321)
os.close(fd)
"
    wait "$pid"
    7z t out/big.zip | grep -E "Everything is Ok|Error"
    (cd x && unzip -q ../out/big.zip)
    got=$(find x -name big.db)
    if cmp -s "$got" before.db; then echo "the archive holds the version before the change"
    elif cmp -s "$got" src/big.db; then echo "the archive holds the version after the change"
    else echo "the archive holds a mix of both versions"; fi
    ;;
*)
    echo "usage: faults.sh split|changing [WORKDIR]" >&2
    exit 2
    ;;
esac
