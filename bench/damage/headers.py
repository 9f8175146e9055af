#!/usr/bin/env python3
"""Restores of archives damaged in their headers, against 7-Zip's.

Usage: headers.py ZIPBENCH [--work DIR] [--keep]

Archives of one small tree are written by Info-ZIP zip, 7-Zip, Python's zipfile,
bsdtar and zipbench (plain and AES; 7-Zip AES too), then damaged one kind at a time:

  central-name  one byte of an entry's name in the central directory (notes.md -> notes.}d)
  local-swap    two local records of equal length swapped (small files)
  attribute     the MS-DOS attribute byte of a 600-byte file's central record set to 0xFF
  dot-entry     none: the archive as bsdtar writes it, with its "./" entry

Split sets (zip -s, zipbench --split) take the damage in their last piece, which holds
the central directory.

Each is restored by `7z x` and by `zipbench extract`. Per archive and damage the table
gives the files 7-Zip restores whole, ours, the files we wrote wrong (a file whose bytes
or name the intact archive does not hold, or a folder where it holds a file), the files
we lost without a warning naming their entry, and the result zipbench reports. The
files counted are those `7z x` gives from the intact archive.
"""

import argparse
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PASSWORD = 'secret'


def sh(args, cwd=None):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors='replace')


def make_tree(root):
    def write(name, data):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)

    lines = b''.join(b'line %03d of the notes\n' % i for i in range(27))
    write('docs/notes.md', lines[:600])
    write('a.txt', b'hello\n')
    write('docs/report.txt', b''.join(b'report line %d, much the same\n' % i for i in range(200)))
    seed = 7
    noise = bytearray()
    for _ in range(3000):
        seed = (seed * 1664525 + 1013904223) & 0xffffffff
        noise.append(seed >> 24)
    write('bin/r0.bin', bytes(noise))
    # Small files of one size, whose records are as long as each other.
    for i, word in enumerate((b'alpha', b'bravo', b'delta', b'gamma')):
        write('small/s%d.txt' % i, word + b'!\n')
    write('small/readme.txt', b'four small files\n')
    write('deep/er/file.txt', b'deep down\n')
    write('top.txt', b'at the top\n')


def write_archives(zipbench, root, out):
    made = {}
    os.makedirs(out, exist_ok=True)

    def add(name, args, cwd=root):
        path = os.path.join(out, name + '.zip')
        result = sh([a.replace('%a', path) for a in args], cwd)
        if os.path.exists(path):
            made[name] = path
        else:
            print('%s: not written: %s' % (name, result.stdout.strip()), file=sys.stderr)

    add('zip', ['zip', '-q', '-r', '%a', '.'])
    add('7z', ['7z', 'a', '-tzip', '-bd', '-bso0', '%a', '.'])
    add('7z-aes', ['7z', 'a', '-tzip', '-mem=AES256', '-p' + PASSWORD, '-bd', '-bso0', '%a', '.'])
    add('python', [sys.executable, '-c',
                   'import os, sys, zipfile\n'
                   'with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n'
                   '    for d, _, fs in sorted(os.walk(".")):\n'
                   '        for f in sorted(fs):\n'
                   '            z.write(os.path.join(d, f))\n', '%a'])
    add('bsdtar', ['bsdtar', '-a', '-cf', '%a', '.'])
    add('pendrel', [zipbench, 'zip', root, '%a'])
    add('pendrel-aes', [zipbench, 'zip', root, '%a', '--password', PASSWORD])
    # Split sets: the damage goes to the last piece, which holds the central directory
    # (local records lie across pieces: they are not swapped).
    with open(os.path.join(root, 'bin/big.bin'), 'wb') as f:
        f.write(bytes((i * 7919 + (i >> 8) * 31) & 0xff for i in range(200000)))
    add('zip-split', ['zip', '-q', '-r', '-s', '64k', '%a', '.'])
    add('pendrel-split', [zipbench, 'zip', root, '%a', '--split', '65536'])
    os.remove(os.path.join(root, 'bin/big.bin'))
    return made


# The central directory: (offset of the record, its fields), in order.
def central_records(data):
    end = data.rfind(b'PK\x05\x06')
    count, size, offset = struct.unpack_from('<HII', data, end + 10)
    if offset == 0xffffffff:
        locator = data.rfind(b'PK\x06\x07', 0, end)
        zip64 = struct.unpack_from('<Q', data, locator + 8)[0]
        size, offset = struct.unpack_from('<QQ', data, zip64 + 40)
    records = []
    at = offset
    while at + 46 <= offset + size and data[at:at + 4] == b'PK\x01\x02':
        made_by, = struct.unpack_from('<H', data, at + 4)
        csize, usize, nlen, xlen, clen = struct.unpack_from('<IIHHH', data, at + 20)
        external, local = struct.unpack_from('<II', data, at + 38)
        name = data[at + 46:at + 46 + nlen]
        extra = data[at + 46 + nlen:at + 46 + nlen + xlen]
        if local == 0xffffffff or csize == 0xffffffff:
            pos = 0
            while pos + 4 <= len(extra):
                tag, length = struct.unpack_from('<HH', extra, pos)
                if tag == 1:
                    values = list(struct.unpack_from('<%dQ' % (length // 8), extra, pos + 4))
                    if usize == 0xffffffff:
                        values.pop(0)
                    if csize == 0xffffffff:
                        csize = values.pop(0)
                    if local == 0xffffffff:
                        local = values.pop(0)
                pos += 4 + length
        records.append(dict(at=at, made_by=made_by, name=name, csize=csize, external=external, local=local))
        at += 46 + nlen + xlen + clen
    return records, offset


def record_of(records, suffix):
    for i, r in enumerate(records):
        if r['name'].endswith(suffix):
            return i, r
    return None, None


def central_name(data):
    records, _ = central_records(data)
    i, r = record_of(records, b'notes.md')
    if r is None:
        return None
    at = r['at'] + 46 + len(r['name']) - 2
    return data[:at] + b'}' + data[at + 1:]


def local_swap(data):
    records, directory = central_records(data)
    starts = sorted(r['local'] for r in records)
    extent = {s: (s, (starts[k + 1] if k + 1 < len(starts) else directory)) for k, s in enumerate(starts)}
    small = [r for r in records if b'small/s' in r['name']]
    for a in range(len(small)):
        for b in range(a + 1, len(small)):
            sa, ea = extent[small[a]['local']]
            sb, eb = extent[small[b]['local']]
            if ea - sa == eb - sb and ea <= sb:
                return data[:sa] + data[sb:eb] + data[ea:sb] + data[sa:ea] + data[eb:]
    return None


def attribute(data):
    records, _ = central_records(data)
    i, r = record_of(records, b'notes.md')
    if r is None:
        return None
    at = r['at'] + 38
    return data[:at] + b'\xff' + data[at + 1:]


def dot_entry(data):
    records, _ = central_records(data)
    return data if any(r['name'] in (b'./', b'.') for r in records) else None


DAMAGES = [('central-name', central_name), ('local-swap', local_swap), ('attribute', attribute),
           ('dot-entry', dot_entry)]


def files_below(folder):
    found = {}
    for d, dirs, files in os.walk(folder):
        for name in files + [x for x in dirs if os.path.islink(os.path.join(d, x))]:
            path = os.path.join(d, name)
            rel = os.path.relpath(path, folder)
            found[rel] = None if os.path.islink(path) else open(path, 'rb').read()
    return found


def folders_below(folder):
    return {os.path.relpath(os.path.join(d, x), folder) for d, dirs, _ in os.walk(folder) for x in dirs}


def seven_extract(archive, folder, password):
    shutil.rmtree(folder, ignore_errors=True)
    sh(['7z', 'x', '-y', '-bd', '-p' + (password or ''), '-o' + folder, archive])
    return files_below(folder)


def ours_extract(zipbench, archive, folder, password):
    shutil.rmtree(folder, ignore_errors=True)
    args = [zipbench, 'extract', archive, folder] + (['--password', password] if password else [])
    run = sh(args)
    warned = set()
    result = ''
    for line in run.stdout.splitlines():
        if line.startswith('warning: '):
            # "warning: NAME: TEXT": the name may hold ": " itself; the texts never start lower case.
            body = line[len('warning: '):]
            for cut in [m.start() for m in re.finditer(': [A-Z]', body)]:
                warned.add(body[:cut])
        elif line.startswith('extract: '):
            result = re.sub(r' in [0-9.]+ s$', '', line[len('extract: '):])
    return files_below(folder), folders_below(folder), warned, result


def entry_path(name):
    text = name.decode('utf-8', 'replace')
    while text.startswith('./'):
        text = text[2:]
    return text


def measure(zipbench, name, archive, work):
    password = PASSWORD if name.endswith('-aes') else None
    intact = open(archive, 'rb').read()
    whole = seven_extract(archive, os.path.join(work, 'intact'), password)
    whole = {k: v for k, v in whole.items() if v is not None}
    names, _ = central_records(intact)
    rows = []
    for kind, damage in DAMAGES:
        damaged = None if name.endswith('-split') and kind == 'local-swap' else damage(intact)
        if damaged is None:
            continue
        path = os.path.join(work, '%s-%s.zip' % (name, kind))
        for piece in glob.glob(archive[:-3] + 'z[0-9][0-9]'):
            shutil.copyfile(piece, path[:-3] + piece[-3:])
        with open(path, 'wb') as f:
            f.write(damaged)
        theirs = seven_extract(path, os.path.join(work, 'theirs'), password)
        ours, our_folders, warned, result = ours_extract(zipbench, path, os.path.join(work, 'ours'), password)
        after, _ = central_records(damaged)
        # The names a warning may give a file by: its entry's, before and after the damage.
        called = {}
        for i, r in enumerate(names):
            called.setdefault(entry_path(r['name']), set()).add(r['name'].decode('utf-8', 'replace'))
            if i < len(after):
                called[entry_path(r['name'])].add(after[i]['name'].decode('utf-8', 'replace'))
        sevens = sum(1 for f, data in whole.items() if theirs.get(f) == data)
        good = sum(1 for f, data in whole.items() if ours.get(f) == data)
        wrong = sum(1 for f, data in ours.items() if whole.get(f) != data)
        wrong += sum(1 for f in our_folders if f in whole)
        silent = sum(1 for f, data in whole.items()
                     if ours.get(f) != data and not (called.get(f, set()) & warned))
        seven_wrong = sum(1 for f, data in theirs.items() if whole.get(f) != data)
        rows.append((name, kind, len(whole), sevens, seven_wrong, good, wrong, silent, result))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('zipbench')
    parser.add_argument('--work')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    options = parser.parse_args()
    zipbench = os.path.abspath(options.zipbench)
    work = options.work or tempfile.mkdtemp(prefix='damage-headers-')
    os.makedirs(work, exist_ok=True)
    root = os.path.join(work, 'src')
    shutil.rmtree(root, ignore_errors=True)
    make_tree(root)
    archives = write_archives(zipbench, root, os.path.join(work, 'archives'))
    header = ('archive', 'damage', 'files', '7z', '7z wrong', 'ours', 'wrong', 'silent', 'our result')
    rows = []
    for name, archive in archives.items():
        rows.extend(measure(zipbench, name, archive, work))
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print(' | '.join(str(v).ljust(widths[i]) for i, v in enumerate(r)).rstrip())
    if not options.keep and not options.work:
        shutil.rmtree(work)
    bad = [r for r in rows if r[6] or r[7]]
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
