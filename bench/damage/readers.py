#!/usr/bin/env python3
"""Archives other tools write as ours reads them, against 7-Zip, as a table.

Usage: readers.py ZIPBENCH [--work DIR] [--keep]   (stdlib only; needs zip, 7z, bsdtar on PATH)

Each case writes one archive (or set) with Info-ZIP zip, 7-Zip or Python, sound or
damaged in one way, then restores it with `7z x` and `zipbench extract` and tests it
with `7z t` and `zipbench test`:

  zip -P to a pipe       zip -P secret -r - . | cat > a.zip (deflated, and -0); bsdtar's
                         traditional encryption to a pipe
  zip -fz -s 64k         a zip64 split set of three pieces
  upper-case pieces      ZS.ZIP, ZS.Z01, ZS.Z02 as FAT and ISO 9660 media show them
                         (zip -s, 7z volumes), whole and with a piece missing
  Unicode path field     Python: "??.txt" in the name field of two entries, their real
                         names in an Info-ZIP Unicode path field (0x7075) whose CRC is
                         the name field's; one naming another name; one whose CRC does
                         not match (ignored: its entry keeps its name field)
  shorter local name     Python: an entry whose local header holds a shorter name than
                         its record; the entries after it are sound
  cut archive            zip: cut in the middle of its fourth entry; 7z volumes whose
                         last volume is cut within an entry

Per case: the files the archive holds, those 7-Zip restores right and its test verdict,
ours restored right, written wrong (bytes or a name the archive does not hold), lost
and named in a warning, lost without a word (where a lost piece took the directory
with it the piece must be named, but never for a file whose local header, name and all,
the cut archive still holds), and our results of extract and test. It exits 1
on any file we restore wrong, lose without its name, or that the damage left whole,
or on a sound archive we call damaged (either command not ending in success).
"""

import argparse
import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

PASSWORD = 'secret'


def sh(args, cwd=None):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors='replace')


def make_tree(root):
    """About 370 KB: text that compresses, and noise that does not."""
    rand = random.Random(93)
    words = [''.join(rand.choice('abcdefghij') for _ in range(rand.randint(2, 8))) for _ in range(300)]
    for i in range(10):
        folder = os.path.join(root, 'd%d' % (i % 3))
        os.makedirs(folder, exist_ok=True)
        if i % 2:
            name, data = 'b%02d.bin' % i, bytes(rand.getrandbits(8) for _ in range(30000 + 1000 * i))
        else:
            name, data = 't%02d.txt' % i, ' '.join(rand.choice(words) for _ in range(6000 + 300 * i)).encode()
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def files_below(folder):
    found = {}
    for d, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(d, name)
            with open(path, 'rb') as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


# A zip of stored entries built byte by byte, for what no tool writes: each entry is
# (central name, local name, data, extra fields).
def build_zip(entries, system=0):
    out, central = b'', b''
    for name, local_name, data, extra in entries:
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack('<IHHHIIIIHH', 0x04034b50, 20, 0, 0, 0x5a21, crc, len(data), len(data),
                           len(local_name), len(extra)) + local_name + extra + data
        central += struct.pack('<IHHHHIIIIHHHHHII', 0x02014b50, system << 8 | 20, 20, 0, 0, 0x5a21, crc, len(data),
                               len(data), len(name), len(extra), 0, 0, 0, 0, offset) + name + extra
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
    return out + central + end


def unicode_path(name_field, real_name, crc=None):
    field = struct.pack('<BI', 1, zlib.crc32(name_field) if crc is None else crc) + real_name.encode()
    return struct.pack('<HH', 0x7075, len(field)) + field


class Case:
    def __init__(self, title, maker, opened, sound, expected, kept=(), whole=()):
        self.title, self.maker, self.opened, self.sound, self.expected = title, maker, opened, sound, expected
        self.kept = set(kept)  # files whose local header, name and all, the cut archive still holds
        self.whole = set(whole)  # files the damage leaves whole: each must be restored


def headers_kept(infos, length):
    """The files whose local header and name lie within the first `length` bytes."""
    return {i.filename for i in infos if not i.is_dir() and i.header_offset + 30 + len(i.filename) <= length}


def write_cases(root, out):
    """Each case's archive in a folder of its own; returns the cases."""
    tree = files_below(root)
    cases = []

    def folder(name):
        path = os.path.join(out, name)
        os.makedirs(path)
        return path

    def pieces(path, stem):
        return sorted(n for n in os.listdir(path) if n.lower().startswith(stem.lower()))

    for title, level in (('zip -P to a pipe', []), ('zip -P -0 to a pipe', ['-0'])):
        f = folder(re.sub('[^a-z0-9]+', '-', title))
        sh(['sh', '-c', 'zip -q %s -P %s -r - . | cat > %s' % (' '.join(level), PASSWORD, os.path.join(f, 'a.zip'))],
           root)
        cases.append(Case(title, 'zip', os.path.join(f, 'a.zip'), True, tree))

    f = folder('bsdtar-pipe')
    sh(['sh', '-c', 'bsdtar --format zip --options zip:encryption=traditional --passphrase %s -cf - . | cat > %s'
        % (PASSWORD, os.path.join(f, 'a.zip'))], root)
    cases.append(Case('bsdtar encrypted to a pipe', 'bsdtar', os.path.join(f, 'a.zip'), True, tree))

    f = folder('zip64-split')
    sh(['zip', '-q', '-fz', '-r', '-s', '64k', os.path.join(f, 'zs.zip'), '.'], root)
    cases.append(Case('zip -fz -s 64k (%d pieces)' % len(pieces(f, 'zs')), 'zip', os.path.join(f, 'zs.zip'), True, tree))

    for missing in (False, True):
        f = folder('upper-split' + ('-missing' if missing else ''))
        sh(['zip', '-q', '-r', '-s', '64k', os.path.join(f, 'zs.zip'), '.'], root)
        for name in os.listdir(f):
            os.rename(os.path.join(f, name), os.path.join(f, name.upper()))
        if missing:
            os.remove(os.path.join(f, 'ZS.Z01'))
        cases.append(Case('upper-case pieces ZS.ZIP' + (', ZS.Z01 missing' if missing else ''), 'zip',
                          os.path.join(f, 'ZS.ZIP'), not missing, tree))

    f = folder('upper-volumes')
    sh(['7z', 'a', '-tzip', '-bd', '-bso0', '-v64k', os.path.join(f, 'v.zip'), '.'], root)
    for name in os.listdir(f):
        os.rename(os.path.join(f, name), os.path.join(f, name.upper()))
    cases.append(Case('upper-case volumes V.ZIP.001', '7z', os.path.join(f, 'V.ZIP.001'), True, tree))

    f = folder('unicode-path')
    named = {'日本.txt': b'nihon\n', '中文.txt': b'zhongwen\n', 'other-name.txt': b'renamed\n', 'stale.txt': b'stale\n'}
    entries = [(b'??.txt', b'??.txt', named['日本.txt'], unicode_path(b'??.txt', '日本.txt')),
               (b'??.txt', b'??.txt', named['中文.txt'], unicode_path(b'??.txt', '中文.txt')),
               (b'plain.txt', b'plain.txt', named['other-name.txt'], unicode_path(b'plain.txt', 'other-name.txt')),
               (b'stale.txt', b'stale.txt', named['stale.txt'], unicode_path(b'stale.txt', 'renamed.txt', 1234))]
    with open(os.path.join(f, 'u.zip'), 'wb') as z:
        z.write(build_zip(entries))
    cases.append(Case('Unicode path field (Python)', 'python', os.path.join(f, 'u.zip'), True, named))

    f = folder('short-local-name')
    data = {'first-entry.txt': b'first\n' * 50, 'second.txt': b'second\n' * 40, 'third.txt': b'third\n' * 30}
    entries = [(name.encode(), (b'f.txt' if name == 'first-entry.txt' else name.encode()), body, b'')
               for name, body in data.items()]
    with open(os.path.join(f, 's.zip'), 'wb') as z:
        z.write(build_zip(entries, system=3))
    cases.append(Case('shorter local name (Python)', 'python', os.path.join(f, 's.zip'), False, data,
                      whole=('second.txt', 'third.txt')))

    f = folder('cut')
    made = os.path.join(f, 'made.zip')
    sh(['zip', '-q', '-r', made, '.'], root)
    with zipfile.ZipFile(made) as z:
        infos = sorted(z.infolist(), key=lambda i: i.header_offset)
    fourth = [i for i in infos if not i.is_dir()][3]
    cut = fourth.header_offset + 30 + len(fourth.filename) + fourth.compress_size // 2
    with open(made, 'rb') as src, open(os.path.join(f, 'c.zip'), 'wb') as dst:
        dst.write(src.read(cut))
    os.remove(made)
    cases.append(Case('cut in its fourth entry', 'zip', os.path.join(f, 'c.zip'), False, tree, headers_kept(infos, cut)))

    f = folder('cut-volumes')
    sh(['7z', 'a', '-tzip', '-bd', '-bso0', '-v64k', os.path.join(f, 'v.zip'), '.'], root)
    volumes = pieces(f, 'v.zip.')
    joined = b''.join(open(os.path.join(f, v), 'rb').read() for v in volumes)
    with zipfile.ZipFile(io.BytesIO(joined)) as z:
        intact = z.infolist()
    last = os.path.join(f, volumes[-1])
    # Cut after the last local header that starts in the last volume (with its name), or
    # to half where none does.
    data = open(last, 'rb').read()
    header = data.rfind(b'PK\x03\x04', 0, data.find(b'PK\x01\x02') if b'PK\x01\x02' in data else len(data))
    os.truncate(last, header + 100 if header >= 0 else len(data) // 2)
    cut = sum(os.path.getsize(os.path.join(f, v)) for v in volumes)
    cases.append(Case('7z volumes, last cut', '7z', os.path.join(f, volumes[0]), False, tree,
                      headers_kept(intact, cut)))
    return cases


def warned_names(output):
    """The names warnings give ("warning: NAME: Text")."""
    names = set()
    for line in output.splitlines():
        if line.startswith('warning: '):
            body = line[len('warning: '):]
            for cut in [m.start() for m in re.finditer(': [A-Z]', body)]:
                names.add(body[:cut])
    return names


def result_of(output, command):
    for line in output.splitlines():
        if line.startswith(command + ': '):
            return re.sub(r' in [0-9.]+ s$', '', line[len(command) + 2:])
    return ''


def measure(zipbench, case, work):
    theirs_dir, ours_dir = os.path.join(work, 'theirs'), os.path.join(work, 'ours')
    for d in (theirs_dir, ours_dir):
        shutil.rmtree(d, ignore_errors=True)
    sh(['7z', 'x', '-y', '-bd', '-p' + PASSWORD, '-o' + theirs_dir, case.opened])
    seven_test = sh(['7z', 't', '-bd', '-p' + PASSWORD, case.opened])
    extract = sh([zipbench, 'extract', case.opened, ours_dir, '--password', PASSWORD])
    test = sh([zipbench, 'test', case.opened, '--password', PASSWORD])
    theirs, ours = files_below(theirs_dir), files_below(ours_dir)
    good = {n for n, d in case.expected.items() if ours.get(n) == d}
    wrong = {n for n, d in ours.items() if case.expected.get(n) != d}
    lost = set(case.expected) - good
    warned = warned_names(extract.stdout)
    named = {n for n in lost if n in warned or './' + n in warned}
    # Pieces named (by their file name, any case) stand for the entries they held.
    pieces = {os.path.basename(w) for w in warned if w.startswith(os.path.dirname(case.opened) + '/')}
    ok = lambda text: 'successfully' in text
    row = dict(files=len(case.expected), theirs=sum(1 for n, d in case.expected.items() if theirs.get(n) == d),
               seven_test='sound' if seven_test.returncode == 0 else 'damaged', ours=len(good), wrong=len(wrong),
               named=len(named), silent=len(lost - named), pieces=sorted(pieces),
               extract=result_of(extract.stdout, 'extract'), test=result_of(test.stdout, 'test'))
    # A file whose local header the archive still holds is named whatever piece is.
    row['kept unnamed'] = len((lost & case.kept) - named)
    bad = row['wrong'] or (row['silent'] and not pieces) or row['kept unnamed'] or (case.whole - good) \
        or (case.sound and not (ok(row['extract']) and ok(row['test'])))
    return row, bad


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('zipbench')
    parser.add_argument('--work')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    options = parser.parse_args()
    zipbench = os.path.abspath(options.zipbench)
    work = os.path.abspath(options.work) if options.work else tempfile.mkdtemp(prefix='damage-readers-')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    root = os.path.join(work, 'src')
    make_tree(root)
    cases = write_cases(root, os.path.join(work, 'archives'))
    header = ('archive', 'by', 'sound', 'files', '7z', '7z t', 'ours', 'wrong', 'lost, named',
              'lost without a word / piece named', 'header kept, not named', 'our extract', 'our test')
    lines, bad = [header], 0
    for case in cases:
        row, wrong = measure(zipbench, case, work)
        bad += bool(wrong)
        silent = str(row['silent']) + (' / ' + ', '.join(row['pieces']) if row['silent'] and row['pieces'] else '')
        lines.append((case.title, case.maker, 'yes' if case.sound else 'no', str(row['files']), str(row['theirs']),
                      row['seven_test'], str(row['ours']), str(row['wrong']), str(row['named']), silent,
                      str(row['kept unnamed']), row['extract'], row['test']))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    print('%d cases; %s' % (len(cases), 'no wrong file, no silent loss, no sound archive called damaged' if not bad
                            else '%d rows with a wrong file, a silent loss or a sound archive called damaged' % bad))
    for i, line in enumerate(lines):
        print('| ' + ' | '.join(cell.ljust(width) for cell, width in zip(line, widths)) + ' |')
        if i == 0:
            print('|' + '|'.join('-' * (width + 2) for width in widths) + '|')
    if not options.keep and not options.work:
        shutil.rmtree(work)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
