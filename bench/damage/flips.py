#!/usr/bin/env python3
"""Every byte of two small archives damaged in turn: the entries a restore gets back,
ours against unzip's and 7-Zip's, as a table.

Usage: flips.py ZIPBENCH [--before ZIPBENCH] [--work DIR] [--keep] [--step N] [--jobs N]
       (stdlib only; needs zip, unzip and 7z on PATH)

Two archives of one small tree (a.txt, sub/, sub/b.txt, sub/c.bin) are written, one by
Info-ZIP zip and one by Python's zipfile. Each byte of each is damaged in three ways:

  xor01   its lowest bit flipped
  xorff   all its bits flipped
  zero    set to 0 (a byte already 0 is set to 0xFF)

and each damaged archive is restored by `unzip`, `7z x` and `zipbench extract` (and the
zipbench given with --before, where given). A file counts as got back when its bytes are
those of the tree; a file written with other bytes counts as wrong. Per archive and
pattern the table gives the damages, the sound files each reader got back in all, the
files we wrote wrong, and the damages where we (and the code before) got back fewer
sound files than unzip, or we fewer than 7-Zip; each damage where we got back fewer than
unzip is written to stderr. Exits 1 when there is one. --step N damages every Nth byte
only (a quicker look); --jobs N restores that many damaged archives at once (3 by
default).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

PATTERNS = {
    'xor01': lambda b: b ^ 0x01,
    'xorff': lambda b: b ^ 0xFF,
    'zero': lambda b: 0xFF if b == 0 else 0,
}
LIMIT = 60  # seconds for one restore; a reader that takes longer counts nothing


def make_tree(root):
    files = {
        'a.txt': b''.join(b'line %03d of a\n' % i for i in range(40)),
        'sub/b.txt': b''.join(b'b says %d\n' % (i * i) for i in range(30)),
        'sub/c.bin': bytes((i * 7919 + 13) % 251 for i in range(1500)),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    return files


def make_archives(tree, work):
    made = {}
    infozip = os.path.join(work, 'infozip.zip')
    subprocess.run(['zip', '-q', '-r', '-X', infozip, 'a.txt', 'sub'], cwd=tree, check=True)
    made['zip'] = infozip
    python = os.path.join(work, 'python.zip')
    subprocess.run([sys.executable, '-c',
                    'import sys, zipfile\n'
                    'with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n'
                    '    for name in ("a.txt", "sub/", "sub/b.txt", "sub/c.bin"):\n'
                    '        z.write(sys.argv[2] + "/" + name, name)\n',
                    python, tree], check=True)
    made['python'] = python
    return made


def restore(reader, archive, out):
    """The files the reader wrote: relative path -> bytes."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    if reader == 'unzip':
        command = ['unzip', '-o', '-qq', archive, '-d', out]
    elif reader == '7z':
        command = ['7z', 'x', '-y', '-o' + out, archive]
    else:
        command = [reader, 'extract', archive, out]
    try:
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=LIMIT)
    except subprocess.TimeoutExpired:
        return {}
    found = {}
    for folder, _, names in os.walk(out):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, 'rb') as f:
                found[os.path.relpath(path, out)] = f.read()
    return found


def score(found, files):
    sound = sum(1 for name, data in files.items() if found.get(name) == data)
    wrong = sum(1 for name, data in found.items() if files.get(name) != data)
    return sound, wrong


def restore_damage(damage, readers, files, work):
    """Each reader's (sound, wrong) files from the archive with the one byte damaged."""
    maker, sound_bytes, pattern, at = damage
    damaged = bytearray(sound_bytes)
    damaged[at] = PATTERNS[pattern](damaged[at])
    own = os.path.join(work, '%s-%s-%d' % (maker, pattern, at))
    os.makedirs(own, exist_ok=True)
    path = os.path.join(own, 'damaged.zip')
    with open(path, 'wb') as f:
        f.write(damaged)
    got = {name: score(restore(reader, path, os.path.join(own, 'out-' + name)), files) for name, reader in readers}
    shutil.rmtree(own, ignore_errors=True)
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('zipbench')
    parser.add_argument('--before', help='the zipbench of the code before the change')
    parser.add_argument('--work')
    parser.add_argument('--keep', action='store_true')
    parser.add_argument('--step', type=int, default=1)
    parser.add_argument('--jobs', type=int, default=3)
    args = parser.parse_args()
    for tool in ('zip', 'unzip', '7z'):
        if not shutil.which(tool):
            sys.exit('%s is missing' % tool)
    work = args.work or tempfile.mkdtemp(prefix='flips-')
    os.makedirs(work, exist_ok=True)
    tree = os.path.join(work, 'tree')
    files = make_tree(tree)
    readers = [('unzip', 'unzip'), ('7z', '7z')]
    if args.before:
        readers.append(('before', os.path.abspath(args.before)))
    readers.append(('ours', os.path.abspath(args.zipbench)))

    damages = []
    for maker, archive in make_archives(tree, work).items():
        with open(archive, 'rb') as f:
            sound_bytes = f.read()
        for pattern in PATTERNS:
            for at in range(0, len(sound_bytes), args.step):
                damages.append((maker, sound_bytes, pattern, at))
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = list(pool.map(restore_damage, damages, [readers] * len(damages), [files] * len(damages),
                                 [work] * len(damages), chunksize=8))

    rows = {}
    failed = False
    for (maker, sound_bytes, pattern, at), got in zip(damages, outcomes):
        row = rows.setdefault((maker, pattern), {'size': len(sound_bytes), 'damages': 0, 'wrong': 0,
                                                 'before_below_unzip': 0, 'below_unzip': 0, 'below_7z': 0,
                                                 'totals': {name: 0 for name, _ in readers}})
        row['damages'] += 1
        for name, _ in readers:
            row['totals'][name] += got[name][0]
        row['wrong'] += got['ours'][1]
        if 'before' in got and got['before'][0] < got['unzip'][0]:
            row['before_below_unzip'] += 1
        if got['ours'][0] < got['unzip'][0]:
            row['below_unzip'] += 1
            failed = True
            print('fewer than unzip: %s %s byte %d: ours %d, unzip %d'
                  % (maker, pattern, at, got['ours'][0], got['unzip'][0]), file=sys.stderr)
        if got['ours'][0] < got['7z'][0]:
            row['below_7z'] += 1
    rows = [(maker, row['size'], pattern, row['damages'], row['totals'], row['wrong'], row['before_below_unzip'],
             row['below_unzip'], row['below_7z']) for (maker, pattern), row in rows.items()]

    names = [name for name, _ in readers]
    before = ['before < unzip'] if args.before else []
    header = (['archive', 'bytes', 'pattern', 'damages'] + ['sound: ' + n for n in names] + ['ours wrong'] + before
              + ['ours < unzip', 'ours < 7z'])
    print('| ' + ' | '.join(header) + ' |')
    print('|' + '---|' * len(header))
    for maker, size, pattern, damages, totals, wrong, before_below_unzip, below_unzip, below_7z in rows:
        cells = ([maker, str(size), pattern, str(damages)] + [str(totals[n]) for n in names] + [str(wrong)]
                 + [str(before_below_unzip)] * len(before) + [str(below_unzip), str(below_7z)])
        print('| ' + ' | '.join(cells) + ' |')
    print('(%d files in each archive: %d sound files at most per damage)' % (len(files), len(files)))
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
