#!/usr/bin/env python3
"""Restores of archives damaged where a reader most easily takes the wrong turn, per
writer, ours against unzip's and 7-Zip's, as a table.

  inner-cut100   a backup of a.txt, inner.zip (stored, 36 entries) and z.txt whose last
                 100 bytes are lost: the inner zip's end record is the last in the file
  inner-flip     the same backup, one bit of its end record's signature flipped
  stream-cut     an archive written to a pipe (descriptors after every entry's data),
                 cut 1 to 16 bytes before each entry's end
  split-half     a split set (zip -s 64k) whose last piece is cut in half
  split-empty    the same set, its last piece empty
  record-flip    one bit (0, 9, 17, 30) flipped in the central CRC, compressed size and
                 size of a BZip2 and an LZMA entry
  links          a link whose target holds a NUL, a file whose mode turned it into a
                 link, an empty link: the sound files are those beside them
  inner-hidden   the backup written by zip with BZip2, to a file and to a pipe, its
                 last 100 bytes lost and a.txt's local header (or descriptor) damaged,
                 so that no way from the file's start leads to the inner zip
  inner-split-cut  the backup (with a larger file first) split by zip -s 64k, its
                 last piece's last 100 bytes lost: the inner zip's end record is there
  sfx-cut        our self-extracting backup of 24 files (zipbench zip --sfx), cut at
                 39 points through its archive part
  sfx-end-flip   the same, one bit (0 and 1) in each field of its end record
  sfx-record-flip  the same, one bit in each field of its eighth central record
  own-large-crc  our archive of a 20 MiB file (written with a data descriptor) and a
                 small one, one bit (0..31) in the large one's central CRC
  zipcrypto-crc  zip -P of 24 files, one bit (0..31) in the sixth's central CRC
  zipcrypto-data the same, one bit in a byte of the sixth's data
  front-zip      a backup of 8 files (zip) behind another archive and a newline
  front-stub-zip the same behind a program holding an archive and ten newlines
  front-bare-header  the same behind a program holding a bare local header (PK\3\4 and
                 26 zero bytes, as the Python interpreter holds one)
  front-loose    the same behind a program and another archive's local entries
  padding        the same followed by 1 MiB of zeros (more than end records are looked
                 for in)
  sfx-front      the same backup behind our self-extracting backup of another tree and
                 ten newlines
  sfx-bare-header, sfx-loose  the backup behind our extractor (and its block) holding a
                 bare local header, or another archive's local entries
  sfx-padding    our self-extracting backup followed by 1 MiB of zeros
  sfx-inner-cut  our extractor in front of inner-cut100's backup (python)

"sound" counts the files a reader wrote byte for byte as the intact archive holds them
(for the inner zip cases: the backup's three files); "wrong" the files a reader wrote
that the archive does not hold so (the inner zip's entries included).

"extractor" runs each sfx case as the program it is (`--target`): our extractor's own
figures ("-" for the cases that are no self-extracting archive).

Usage: kinds.py ZIPBENCH [--before ZIPBENCH] [--work DIR] [--only KIND,...]   (stdlib
only; needs zip, unzip, 7z; bsdtar where installed)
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

LIMIT = 60


def restore(reader, archive, out, password=None):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    if reader == 'unzip':
        command = ['unzip', '-o', '-qq'] + (['-P', password] if password else []) + [archive, '-d', out]
    elif reader == '7z':
        command = ['7z', 'x', '-y', '-p' + (password or ''), '-o' + out, archive]
    elif reader == 'extractor':
        # The self-extracting archive run as the program it is.
        os.chmod(archive, 0o755)
        command = [archive, '--target', out] + (['--password', password] if password else [])
    else:
        command = [reader, 'extract', archive, out] + (['--password', password] if password else [])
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


def files_of(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def sh(command, cwd=None):
    return subprocess.run(command, cwd=cwd, shell=isinstance(command, str), capture_output=True)


def stream_tree(root):
    rand = random.Random(3)
    os.makedirs(os.path.join(root, 'd'))
    with open(os.path.join(root, 'a.txt'), 'w') as f:
        f.write('alpha line\n' * 300)
    with open(os.path.join(root, 'd/b.bin'), 'wb') as f:
        f.write(bytes(rand.getrandbits(8) for _ in range(3000)))
    with open(os.path.join(root, 'd/c.txt'), 'w') as f:
        f.write(' '.join(str(rand.random()) for _ in range(500)))
    with open(os.path.join(root, 'e.txt'), 'w') as f:
        f.write('tail file\n' * 40)
    return files_of(root)


def central_records(data):
    """The central records of an archive whose end record is whole: (place, name)."""
    end = data.rfind(b'PK\x05\x06')
    size, offset = struct.unpack('<II', data[end + 12:end + 20])
    at = end - size  # where the directory stands, however far the archive is shifted
    records = []
    while data[at:at + 4] == b'PK\x01\x02':
        name_length, extra_length, comment_length = struct.unpack('<HHH', data[at + 28:at + 34])
        records.append((at, data[at + 46:at + 46 + name_length]))
        at += 46 + name_length + extra_length + comment_length
    return records


def flipped(data, at, bit):
    damaged = bytearray(data)
    damaged[at] ^= 1 << bit
    return bytes(damaged)


def own_cases(work, zipbench):
    """Our self-extractor and our large entries, and zip -P's entries, damaged."""
    found = []
    tree = os.path.join(work, 'own-tree')
    os.makedirs(tree)
    rand = random.Random(7)
    for i in range(24):
        with open(os.path.join(tree, 'f%02d.txt' % i), 'w') as f:
            f.write(' '.join(str(rand.random()) for _ in range(200 + 50 * i)))
    files = files_of(tree)
    sfx = os.path.join(work, 'own.exe')
    sh([zipbench, 'zip', tree, sfx, '--sfx'])
    data = open(sfx, 'rb').read()
    # Our entries keep their paths: the sound files are named as restored.
    stored = {os.path.relpath(os.path.join(tree, n), '/'): d for n, d in files.items()}
    records = central_records(data)
    first = min(struct.unpack('<I', data[at + 42:at + 46])[0] for at, _ in records)
    directory = records[0][0]
    for point in range(1, 40):
        found.append(('ours', 'sfx-cut', data[:first + (directory - first) * point // 40], stored, None))
    end = data.rfind(b'PK\x05\x06')
    for field in (4, 6, 8, 10, 12, 16, 20):
        for bit in (0, 1):
            found.append(('ours', 'sfx-end-flip', flipped(data, end + field, bit), stored, None))
    record = records[8][0]
    for field in (0, 10, 16, 20, 24, 28, 30, 42):
        found.append(('ours', 'sfx-record-flip', flipped(data, record + field + 1, 2), stored, None))

    # Bytes that hold zip bytes of their own in front of a backup, or after it.
    front = data[:first]  # our extractor and its block
    back, back_files, other = front_backup(work)
    loose = other[:other.find(b'PK\x01\x02')]
    bare = b'PK\x03\x04' + bytes(26)
    filler = bytes(random.Random(11).getrandbits(8) for _ in range(4000))
    found.append(('zip', 'sfx-front', data + b'\n' * 10 + back, back_files, None))
    found.append(('zip', 'sfx-bare-header', front + filler + bare + filler + back, back_files, None))
    found.append(('zip', 'sfx-loose', front + loose + back, back_files, None))
    found.append(('ours', 'sfx-padding', data + bytes(1 << 20), stored, None))
    inner_data, inner_files = inner_backup()
    found.append(('python', 'sfx-inner-cut', (front + inner_data)[:-100], inner_files, None))

    large_tree = os.path.join(work, 'large-tree')
    os.makedirs(large_tree)
    line = b''.join(b'%d line of a larger file\n' % i for i in range(1000))
    with open(os.path.join(large_tree, 'large.txt'), 'wb') as f:
        f.write((line * 900)[:20 << 20])
    with open(os.path.join(large_tree, 'small.txt'), 'wb') as f:
        f.write(b'small\n' * 100)
    large = os.path.join(work, 'large.zip')
    sh([zipbench, 'zip', large_tree, large])
    data = open(large, 'rb').read()
    large_files = {os.path.relpath(os.path.join(large_tree, n), '/'): d for n, d in files_of(large_tree).items()}
    record = next(at for at, name in central_records(data) if name.endswith(b'large.txt'))
    for bit in range(32):
        found.append(('ours', 'own-large-crc', flipped(data, record + 16 + bit // 8, bit % 8), large_files, None))

    crypt = os.path.join(work, 'crypt.zip')
    sh(['zip', '-q', '-P', 'pass', crypt] + sorted(files), cwd=tree)
    data = open(crypt, 'rb').read()
    record = central_records(data)[5][0]
    for bit in range(32):
        found.append(('zip', 'zipcrypto-crc', flipped(data, record + 16 + bit // 8, bit % 8), files, 'pass'))
    header = struct.unpack('<I', data[record + 42:record + 46])[0]
    start = header + 30 + sum(struct.unpack('<HH', data[header + 26:header + 30])) + 12
    for at in (0, 100, 500):
        found.append(('zip', 'zipcrypto-data', flipped(data, start + at, 4), files, 'pass'))
    return found


def inner_backup():
    """A backup (python) of a.txt, inner.zip (stored, 36 entries) and z.txt; its files."""
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, 'w', zipfile.ZIP_DEFLATED) as z:
        for i in range(36):
            z.writestr('in%02d.txt' % i, ('inner file %d\n' % i) * 20)
    backup_files = {'a.txt': b'first file\n' * 50, 'inner.zip': inner.getvalue(), 'z.txt': b'last file\n' * 50}
    python = io.BytesIO()
    with zipfile.ZipFile(python, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in backup_files.items():
            z.writestr(zipfile.ZipInfo(name), data,
                       compress_type=zipfile.ZIP_STORED if name.endswith('.zip') else zipfile.ZIP_DEFLATED)
    return python.getvalue(), backup_files


def zipped_tree(work, name, texts):
    """An archive written by zip of a tree of text files ({name: text}), and its files."""
    tree = os.path.join(work, name + '-tree')
    if not os.path.isdir(tree):
        os.makedirs(tree)
        for file, text in texts.items():
            with open(os.path.join(tree, file), 'w') as f:
                f.write(text)
        sh(['zip', '-q', '-r', '-D', os.path.join(work, name + '.zip'), '.'], cwd=tree)
    return open(os.path.join(work, name + '.zip'), 'rb').read(), files_of(tree)


def front_backup(work):
    """A backup of 8 files, and another archive of 3 to stand in front of it: the backup's
    bytes and files, the other's bytes."""
    back, files = zipped_tree(work, 'front-back', {'back%d.txt' % i: 'back file %d\n' % i * 40 * i for i in range(1, 9)})
    other, _ = zipped_tree(work, 'front-other', {'front%d.txt' % i: 'front file %d\n' % i for i in range(1, 4)})
    return back, files, other


def cases(work):
    """(writer, kind, archive bytes or a folder's files, the file to open, sound files)."""
    found = []
    # A backup that holds a zip, stored.
    python_backup, backup_files = inner_backup()
    backup_tree = os.path.join(work, 'backup-tree')
    os.makedirs(backup_tree)
    for name, data in backup_files.items():
        with open(os.path.join(backup_tree, name), 'wb') as f:
            f.write(data)
    backups = {'python': python_backup}
    sh(['zip', '-q', os.path.join(work, 'backup-zip.zip'), 'a.txt', 'inner.zip', 'z.txt'], cwd=backup_tree)
    backups['zip'] = open(os.path.join(work, 'backup-zip.zip'), 'rb').read()
    for writer, data in backups.items():
        found.append((writer, 'inner-cut100', data[:-100], backup_files))
        flipped = bytearray(data)
        flipped[data.rfind(b'PK\x05\x06')] ^= 1
        found.append((writer, 'inner-flip', bytes(flipped), backup_files))

    # The same backup whose way from its start to the inner zip is broken as well: BZip2
    # entries to a file (a.txt's local header damaged) and to a pipe (a.txt's descriptor
    # damaged); and split (zip -s 64k, with a larger file first), its last piece cut.
    command = 'zip -q -Z bzip2 %s a.txt inner.zip z.txt'
    sh(command % os.path.join(work, 'backup-bzip2.zip'), cwd=backup_tree)
    damaged = bytearray(open(os.path.join(work, 'backup-bzip2.zip'), 'rb').read()[:-100])
    damaged[18] ^= 0x40
    found.append(('zip', 'inner-hidden', bytes(damaged), backup_files))
    damaged = bytearray(sh((command % '-') + ' | cat', cwd=backup_tree).stdout[:-100])
    descriptor = damaged.find(b'PK\x07\x08')
    damaged[descriptor] ^= 1
    damaged[descriptor + 4] ^= 1
    found.append(('zip', 'inner-hidden', bytes(damaged), backup_files))
    noise = random.Random(5)
    with open(os.path.join(backup_tree, 'big.bin'), 'wb') as f:
        f.write(bytes(noise.getrandbits(8) for _ in range(150000)))
    inner_split = os.path.join(work, 'inner-split')
    os.makedirs(inner_split)
    sh(['zip', '-q', '-s', '64k', os.path.join(inner_split, 'set.zip'), 'big.bin', 'a.txt', 'inner.zip', 'z.txt'],
       cwd=backup_tree)
    pieces = {name: open(os.path.join(inner_split, name), 'rb').read() for name in os.listdir(inner_split)}
    found.append(('zip', 'inner-split-cut', dict(pieces, **{'set.zip': pieces['set.zip'][:-100]}),
                  files_of(backup_tree)))

    # Bytes that hold zip bytes of their own in front of a backup, or after it.
    back, back_files, other = front_backup(work)
    program = bytes(random.Random(12).getrandbits(8) for _ in range(4000))
    found.append(('zip', 'front-zip', other + b'\n' + back, back_files))
    found.append(('zip', 'front-stub-zip', program + other + b'\n' * 10 + back, back_files))
    found.append(('zip', 'front-bare-header', program + b'PK\x03\x04' + bytes(26) + program + back, back_files))
    found.append(('zip', 'front-loose', program + other[:other.find(b'PK\x01\x02')] + back, back_files))
    found.append(('zip', 'padding', back + bytes(1 << 20), back_files))

    # Streamed archives.
    tree = os.path.join(work, 'stream-tree')
    stream_files = stream_tree(tree)
    names = ['a.txt', 'd/b.bin', 'd/c.txt', 'e.txt']
    writers = {
        'python': "'%s' -c 'import sys, zipfile\n"
                  "with zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                  "    [z.write(n) for n in %s]\n' | cat" % (sys.executable, str(names).replace("'", '"')),
        'zip': 'zip -q -r - a.txt d e.txt | cat',
    }
    if shutil.which('bsdtar'):
        writers['bsdtar'] = 'bsdtar --format zip -cf - a.txt d e.txt | cat'
    for writer, command in writers.items():
        data = sh(command, cwd=tree).stdout
        z = zipfile.ZipFile(io.BytesIO(data))
        starts = sorted(i.header_offset for i in z.infolist())
        for end in starts[1:] + [z.start_dir]:
            for cut in range(1, 17):
                found.append((writer, 'stream-cut', data[:end - cut], stream_files))

    # A split set.
    split_tree = os.path.join(work, 'split-tree')
    os.makedirs(split_tree)
    rand = random.Random(9)
    for i in range(36):
        with open(os.path.join(split_tree, 'f%02d.bin' % i), 'wb') as f:
            f.write(bytes(rand.getrandbits(8) for _ in range(6000)))
    split_dir = os.path.join(work, 'split')
    os.makedirs(split_dir)
    sh(['zip', '-q', '-r', '-s', '64k', os.path.join(split_dir, 'set.zip'), '.'], cwd=split_tree)
    pieces = {name: open(os.path.join(split_dir, name), 'rb').read() for name in os.listdir(split_dir)}
    for kind, last in (('split-half', pieces['set.zip'][:len(pieces['set.zip']) // 2]), ('split-empty', b'')):
        found.append(('zip', kind, dict(pieces, **{'set.zip': last}), files_of(split_tree)))

    # BZip2 and LZMA entries, their records damaged.
    method_files = {'a.txt': b'first\n' * 100, 'b.txt': b'bzip two data\n' * 300,
                    'c.txt': b'lzma data here\n' * 300, 'd.txt': b'last\n' * 100}
    methods = io.BytesIO()
    with zipfile.ZipFile(methods, 'w') as z:
        for name, method in (('a.txt', zipfile.ZIP_DEFLATED), ('b.txt', zipfile.ZIP_BZIP2),
                             ('c.txt', zipfile.ZIP_LZMA), ('d.txt', zipfile.ZIP_DEFLATED)):
            z.writestr(name, method_files[name], compress_type=method)
    data = methods.getvalue()
    directory = data.find(b'PK\x01\x02')
    for name in (b'b.txt', b'c.txt'):
        record = data.find(name, directory) - 46
        for field in (16, 20, 24):
            for bit in (0, 9, 17, 30):
                damaged = bytearray(data)
                damaged[record + field + bit // 8] ^= 1 << (bit % 8)
                found.append(('python', 'record-flip', bytes(damaged), method_files))

    # Links no link can be.
    links = io.BytesIO()
    with zipfile.ZipFile(links, 'w') as z:
        z.writestr('plain.txt', 'plain\n')
        for name, target in (('nul', b'plain.txt\0../../outside'), ('flipped.txt', b'a line of text\n' * 300),
                             ('empty', b'')):
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, target)
    found.append(('python', 'links', links.getvalue(), {'plain.txt': b'plain\n'}))
    return found


def shown(count):
    return '-' if count is None else str(count)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('zipbench')
    parser.add_argument('--before')
    parser.add_argument('--work')
    parser.add_argument('--only', help='the kinds to run, separated by commas (default: all)')
    args = parser.parse_args()
    only = set(args.only.split(',')) if args.only else None
    work = args.work or tempfile.mkdtemp(prefix='kinds-')
    os.makedirs(work, exist_ok=True)
    readers = [('unzip', 'unzip'), ('7z', '7z')]
    if args.before:
        readers.append(('before', os.path.abspath(args.before)))
    readers.append(('ours', os.path.abspath(args.zipbench)))
    # Our self-extracting archives are also run as themselves: their own extractor's figures.
    readers.append(('extractor', 'extractor'))
    rows = {}
    every = [case + (None,) for case in cases(work)] + own_cases(work, os.path.abspath(args.zipbench))
    for number, (writer, kind, content, files, password) in enumerate(every):
        if only is not None and kind not in only:
            continue
        own = os.path.join(work, 'case-%d' % number)
        os.makedirs(own)
        if isinstance(content, dict):
            for name, data in content.items():
                with open(os.path.join(own, name), 'wb') as f:
                    f.write(data)
            archive = os.path.join(own, 'set.zip')
        else:
            archive = os.path.join(own, 'damaged.zip')
            with open(archive, 'wb') as f:
                f.write(content)
        row = rows.setdefault((writer, kind), {'cases': 0, 'files': 0, 'wrong': {n: 0 for n, _ in readers},
                                               'sound': {n: 0 for n, _ in readers}})
        row['cases'] += 1
        row['files'] += len(files)
        for name, reader in readers:
            if name == 'extractor' and not kind.startswith('sfx-'):
                row['sound'][name] = row['wrong'][name] = None
                continue
            got = restore(reader, archive, os.path.join(own, 'out-' + name), password)
            row['sound'][name] += sum(1 for f, data in files.items() if got.get(f) == data)
            row['wrong'][name] += sum(1 for f, data in got.items() if files.get(f) != data)
        shutil.rmtree(own, ignore_errors=True)
    names = [n for n, _ in readers]
    header = ['writer', 'kind', 'cases', 'files'] + ['sound: ' + n for n in names] + ['wrong: ' + n for n in names]
    print('| ' + ' | '.join(header) + ' |')
    print('|' + '---|' * len(header))
    for (writer, kind), row in rows.items():
        print('| ' + ' | '.join([writer, kind, str(row['cases']), str(row['files'])]
                                + [shown(row['sound'][n]) for n in names] + [shown(row['wrong'][n]) for n in names]) + ' |')
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
