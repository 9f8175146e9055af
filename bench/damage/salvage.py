#!/usr/bin/env python3
"""Restores from damaged archives, ours against 7-Zip's, as a table.

Archives of one tree made by Info-ZIP zip, 7-Zip, Python's zipfile, bsdtar and Pendrel
(plain, AES, split sets, 7-Zip volumes) are damaged in one place each (a byte of an AES
extra field, the end record's disk numbers, the directory offset in a split set's end
record, a volume or piece cut short or missing), then restored by `7z x` and by
`zipbench extract`. For each: the files 7-Zip restores as they were, ours, the files we
wrote wrong, the files we lost and named in a warning, and those lost without a word of
their own (where the lost piece held the directory, their names are lost with it: the
piece is named instead, shown after a slash).

Usage: salvage.py ZIPBENCH [WORKDIR]   (stdlib only; needs zip, 7z, bsdtar on PATH)
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

PASSWORD = 'PASS'


def make_tree(root):
    rand = random.Random(86)
    words = [''.join(rand.choice('abcdefghij') for _ in range(rand.randint(2, 8))) for _ in range(300)]
    for i in range(12):
        folder = os.path.join(root, 'd%d' % (i % 3))
        os.makedirs(folder, exist_ok=True)
        if i % 2:
            data = bytes(rand.getrandbits(8) for _ in range(30000))
            name = 'b%02d.bin' % i
        else:
            data = ' '.join(rand.choice(words) for _ in range(9000 + 500 * i)).encode()
            name = 't%02d.txt' % i
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def files_of(root, prefix=''):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                found[prefix + os.path.relpath(path, root)] = f.read()
    return found


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, errors='replace')


class Makers:
    """Each writes the tree into the folder `out` and returns the file to open."""

    def __init__(self, zipbench, root):
        self.zipbench = zipbench
        self.root = root

    def zip(self, out):
        run(['zip', '-q', '-r', os.path.join(out, 'a.zip'), '.'], cwd=self.root)
        return 'a.zip'

    def sevenzip(self, out):
        run(['7z', 'a', '-tzip', os.path.join(out, 'a.zip'), '.'], cwd=self.root)
        return 'a.zip'

    def python(self, out):
        with zipfile.ZipFile(os.path.join(out, 'a.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
            for name in sorted(files_of(self.root)):
                z.write(os.path.join(self.root, name), name)
        return 'a.zip'

    def bsdtar(self, out):
        run(['bsdtar', '--format', 'zip', '-cf', os.path.join(out, 'a.zip'), 'd0', 'd1', 'd2'], cwd=self.root)
        return 'a.zip'

    def pendrel(self, out, *extra):
        run([self.zipbench, 'zip', self.root, os.path.join(out, 'a.zip')] + list(extra))
        return 'a.zip'

    def pendrel_aes(self, out):
        return self.pendrel(out, '--password', PASSWORD)

    def sevenzip_aes(self, out):
        run(['7z', 'a', '-tzip', '-mem=AES256', '-p' + PASSWORD, os.path.join(out, 'a.zip'), '.'], cwd=self.root)
        return 'a.zip'

    def zip_split(self, out):
        run(['zip', '-q', '-r', '-s', '64k', os.path.join(out, 'a.zip'), '.'], cwd=self.root)
        return 'a.zip'

    def pendrel_split(self, out):
        return self.pendrel(out, '--split', '65536')

    def sevenzip_volumes(self, out):
        run(['7z', 'a', '-tzip', '-v64k', os.path.join(out, 'a.zip'), '.'], cwd=self.root)
        return 'a.zip.001'


def u16(data, at):
    return data[at] | data[at + 1] << 8


def u32(data, at):
    return u16(data, at) | u16(data, at + 2) << 16


def flip(path, at, bit):
    with open(path, 'r+b') as f:
        f.seek(at)
        byte = f.read(1)[0]
        f.seek(at)
        f.write(bytes([byte ^ (1 << bit)]))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


# Damages: each changes the copy in `folder` whose opened file is `opened`, and returns
# the file to open then.

def aes_vendor(folder, opened):
    """the vendor mark of the last record's AES field"""
    path = os.path.join(folder, opened)
    data = read(path)
    record = data.rfind(b'PK\x01\x02')
    at = record + 46 + u16(data, record + 28)
    end = at + u16(data, record + 30)
    while at + 4 <= end and u16(data, at) != 0x9901:
        at += 4 + u16(data, at + 2)
    flip(path, at + 6, 0)
    return opened


def end_disk(folder, opened):
    """the number of this disk in the end record"""
    path = os.path.join(folder, opened)
    data = read(path)
    zip64 = data.rfind(b'PK\x06\x06')
    flip(path, zip64 + 16 if zip64 >= 0 else data.rfind(b'PK\x05\x06') + 4, 0)
    return opened


def split_offset(folder, opened):
    """the directory offset in the end record of the last piece"""
    path = os.path.join(folder, opened)
    flip(path, read(path).rfind(b'PK\x05\x06') + 17, 0)
    return opened


def last_volume_cut(folder, opened):
    """the last volume cut to half"""
    last = sorted(name for name in os.listdir(folder))[-1]
    os.truncate(os.path.join(folder, last), os.path.getsize(os.path.join(folder, last)) // 2)
    return opened


def middle_missing(folder, opened):
    """a middle piece missing"""
    pieces = sorted(os.listdir(folder))
    os.remove(os.path.join(folder, pieces[len(pieces) // 2 - (0 if opened.endswith('.001') else 1)]))
    return opened


def last_piece_missing(folder, opened):
    """the last piece missing, opened by the first"""
    os.remove(os.path.join(folder, 'a.zip'))
    return 'a.z01'


CASES = [
    ('AES field byte', aes_vendor, ['sevenzip_aes', 'pendrel_aes']),
    ('end record disk number', end_disk, ['zip', 'sevenzip', 'python', 'bsdtar', 'pendrel', 'pendrel_aes',
                                          'sevenzip_aes']),
    ('end record offset, split set', split_offset, ['zip_split', 'pendrel_split']),
    ('cut volume', last_volume_cut, ['sevenzip_volumes']),
    ('missing volume', middle_missing, ['sevenzip_volumes', 'zip_split', 'pendrel_split']),
    ('missing last piece', last_piece_missing, ['zip_split', 'pendrel_split']),
]

NAMES = {'zip': 'zip', 'sevenzip': '7z', 'python': 'Python zipfile', 'bsdtar': 'bsdtar', 'pendrel': 'Pendrel',
         'pendrel_aes': 'Pendrel AES', 'sevenzip_aes': '7z AES', 'zip_split': 'zip -s 64k',
         'pendrel_split': 'Pendrel split', 'sevenzip_volumes': '7z volumes'}


def restored(folder, expected):
    alike, wrong = set(), set()
    for name, data in files_of(folder).items():
        (alike if expected.get(name) == data else wrong).add(name)
    return alike, wrong


def measure(zipbench, work, maker, make, damage, expected):
    made = os.path.join(work, 'made-' + maker)
    if not os.path.isdir(made):
        os.makedirs(made)
        make(made)
    case = os.path.join(work, 'case')
    shutil.rmtree(case, ignore_errors=True)
    shutil.copytree(made, case)
    opened = [name for name in os.listdir(case) if name in ('a.zip', 'a.zip.001')][0]
    path = os.path.join(case, damage(case, opened))
    theirs_dir, ours_dir = os.path.join(work, 'theirs'), os.path.join(work, 'ours')
    for folder in (theirs_dir, ours_dir):
        shutil.rmtree(folder, ignore_errors=True)
    run(['7z', 'x', '-y', '-p' + PASSWORD, '-o' + theirs_dir, path])
    ours = run([zipbench, 'extract', path, ours_dir, '--password', PASSWORD])
    warned = [line[len('warning: '):] for line in ours.stderr.splitlines() if line.startswith('warning: ')]
    theirs, _ = restored(theirs_dir, expected)
    alike, wrong = restored(ours_dir, expected)
    lost = set(expected) - alike
    named = {name for name in lost if any(w.startswith(name + ': ') for w in warned)}
    pieces = sorted({os.path.basename(w.split(': ')[0]) for w in warned if w.startswith(case + '/')})
    result = ours.stderr.strip().splitlines()[-1] if ours.stderr.strip() else ''
    return {'theirs': len(theirs), 'ours': len(alike), 'wrong': len(wrong), 'named': len(named),
            'silent': len(lost - named), 'pieces': pieces, 'success': 'successfully' in result}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zipbench = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else tempfile.mkdtemp(prefix='salvage-')
    os.makedirs(work, exist_ok=True)
    root = os.path.join(work, 'src')
    shutil.rmtree(root, ignore_errors=True)
    make_tree(root)
    makers = Makers(zipbench, root)
    plain = files_of(root)
    # Pendrel stores each file under its whole path.
    own = files_of(root, os.path.abspath(root).lstrip('/') + '/')
    rows = []
    for kind, damage, which in CASES:
        for maker in which:
            expected = own if maker.startswith('pendrel') else plain
            outcome = measure(zipbench, work, maker, getattr(makers, maker), damage, expected)
            rows.append((kind, NAMES[maker], outcome))
    header = ('damage', 'archive', '7-Zip', 'ours', 'wrong', 'lost, named', 'lost without a word / piece named',
              'says success')
    lines = [header]
    bad = 0
    for kind, maker, o in rows:
        silent = str(o['silent']) + (' / ' + ', '.join(o['pieces']) if o['silent'] and o['pieces'] else '')
        unexplained = o['silent'] and not o['pieces']
        bad += bool(o['wrong'] or unexplained or (o['success'] and o['ours'] < len(plain)))
        lines.append((kind, maker, str(o['theirs']), str(o['ours']), str(o['wrong']), str(o['named']), silent,
                      'yes' if o['success'] else 'no'))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    print('%d files in the tree; %s' % (len(plain), 'no wrong file, no silent loss' if not bad else
                                           '%d rows with a wrong file or a silent loss' % bad))
    for i, line in enumerate(lines):
        print('| ' + ' | '.join(cell.ljust(width) for cell, width in zip(line, widths)) + ' |')
        if i == 0:
            print('|' + '|'.join('-' * (width + 2) for width in widths) + '|')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
