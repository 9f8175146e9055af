#!/usr/bin/env python3
"""Restores and removals that must give back what the archive holds, ours against 7-Zip's.

Sound archives made by Info-ZIP zip, 7-Zip, bsdtar, Python's zipfile and Pendrel hold the
cases a restore or a removal must get right:

  times         files of 1970, 1979, odd seconds and 2108, archived under
                TZ=America/New_York and restored under UTC: each must come back with its
                own time where the archive keeps it in UTC (always in Pendrel's)
  modes         a 4755 and a 444 file, a 2750 and a 1777 folder: each comes back with
                its mode (set-user-ID and set-group-ID dropped, as unzip drops them; the
                user's umask applied);
                Pendrel's self-extractor too (pendrel-sfx)
  user-partial  a file of the user's named like a partial file of a restore that was
                killed (.NAME.pendrel-part-PID-N of a process that has ended) lies in
                the folder restored into: it must stay
  dot-names     a/./b/../c.txt stays inside the folder: restored as a/c.txt
  long-names    a 300-byte name and a 4,200-byte path: not restorable, each must be
                named with its reason (too long for the file system)
  delete-*      Delete on 7-Zip's volumes (refused: a split set), on an archive whose
                comment holds the end record's signature (removed; 7z t finds it sound),
                on one whose two records share one local header (refused: damaged, the
                file left as it was)

For each: the files (or outcomes) the case holds, those 7-Zip gets right, ours, the
files we restore wrong (or outcomes we get wrong), those lost without being named, and
our result line. Exits 1 when any file is restored wrong or lost without its name.

Usage: restores.py ZIPBENCH [--work DIR] [--keep]   (stdlib only; needs zip, unzip, 7z, bsdtar)
"""
import argparse
import calendar
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import zipfile

NEW_YORK = dict(os.environ, TZ='America/New_York')
UTC = dict(os.environ, TZ='UTC')

TIMES = {
    'y1970.txt': calendar.timegm((1970, 1, 2, 3, 4, 5)),
    'y1979.txt': calendar.timegm((1979, 6, 1, 12, 0, 1)),
    'odd.txt': calendar.timegm((2007, 3, 4, 5, 6, 7)),
    'y2108.txt': calendar.timegm((2108, 1, 1, 10, 0, 0)),
}
# The user's umask, which a restore applies as it does to the user's own new files.
UMASK = os.umask(0o022)
os.umask(UMASK)
# Mode stored, mode a restore gives back.
MODES = {name: (stored, back & ~UMASK) for name, (stored, back) in
         {'suid.sh': (0o4755, 0o755), 'readonly.txt': (0o444, 0o444), 'sgid': (0o2750, 0o750),
          'sticky': (0o1777, 0o1777)}.items()}


def sh(args, cwd=None, env=None):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, errors='replace')


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


class Makers:
    """Each writes the tree `root` into the archive `archive` (under `env`)."""

    def __init__(self, zipbench):
        self.zipbench = zipbench

    def zip(self, root, archive, env):
        return sh(['zip', '-q', '-r', archive, '.'], cwd=root, env=env)

    def sevenzip(self, root, archive, env):
        return sh(['7z', 'a', '-tzip', '-bd', archive, '.'], cwd=root, env=env)

    def bsdtar(self, root, archive, env):
        return sh(['bsdtar', '--format', 'zip', '-cf', archive] + sorted(os.listdir(root)), cwd=root, env=env)

    def python(self, root, archive, env):
        with zipfile.ZipFile(archive, 'w', zipfile.ZIP_DEFLATED, strict_timestamps=False) as z:
            for folder, dirs, files in os.walk(root):
                for name in sorted(dirs) + sorted(files):
                    path = os.path.join(folder, name)
                    z.write(path, os.path.relpath(path, root))

    def pendrel(self, root, archive, env):
        return sh([self.zipbench, 'zip', root, archive], env=env)

    @staticmethod
    def stored_at(folder, maker, root):
        """Where the tree lies in `folder` once restored: Pendrel stores whole paths."""
        return os.path.join(folder, root.lstrip('/')) if maker.startswith('pendrel') else folder

    def all(self):
        return [('zip', self.zip), ('7z', self.sevenzip), ('bsdtar', self.bsdtar), ('python', self.python),
                ('pendrel', self.pendrel)]


def ours_extract(zipbench, archive, folder, env=None, keep=False):
    if not keep:
        shutil.rmtree(folder, ignore_errors=True)
    run = sh([zipbench, 'extract', archive, folder], env=env)
    warnings = [line[len('warning: '):] for line in run.stderr.splitlines() if line.startswith('warning: ')]
    result = ''
    for line in run.stderr.splitlines():
        if line.startswith('extract: '):
            result = re.sub(r' in [0-9.]+ s$', '', line[len('extract: '):])
    return warnings, result


def seven_extract(archive, folder, env=None):
    shutil.rmtree(folder, ignore_errors=True)
    sh(['7z', 'x', '-y', '-bd', '-o' + folder, archive], env=env)


def mtime(path):
    try:
        return int(os.lstat(path).st_mtime)
    except OSError:
        return None


def mode(path):
    try:
        return stat.S_IMODE(os.lstat(path).st_mode)
    except OSError:
        return None


def case_times(zipbench, maker, make, work):
    root = os.path.join(work, 'times-src')
    shutil.rmtree(root, ignore_errors=True)
    for name, when in TIMES.items():
        write(os.path.join(root, name), name.encode())
        os.utime(os.path.join(root, name), (when, when))
    archive = os.path.join(work, 'times-%s.zip' % maker)
    make(root, archive, NEW_YORK)
    ours, theirs = os.path.join(work, 'ours'), os.path.join(work, 'theirs')
    _, result = ours_extract(zipbench, archive, ours, UTC)
    seven_extract(archive, theirs, UTC)
    ours, theirs = Makers.stored_at(ours, maker, root), Makers.stored_at(theirs, maker, root)
    seven = sum(1 for n, t in TIMES.items() if mtime(os.path.join(theirs, n)) == t)
    good = sum(1 for n, t in TIMES.items() if mtime(os.path.join(ours, n)) == t)
    # Wrong: a time the archive keeps (7-Zip reads it; ours always keep it) that we do not give back.
    wrong = sum(1 for n, t in TIMES.items() if mtime(os.path.join(ours, n)) != t
                and (maker == 'pendrel' or mtime(os.path.join(theirs, n)) == t))
    return [(maker, 'times', len(TIMES), seven, good, wrong, 0, result)]


def make_modes(root):
    shutil.rmtree(root, ignore_errors=True)
    for name, (stored, _) in MODES.items():
        path = os.path.join(root, name)
        if name.endswith(('.sh', '.txt')):
            write(path, name.encode())
        else:
            write(os.path.join(path, 'inside.txt'), b'inside\n')
        os.chmod(path, stored)


def modes_right(folder):
    return sum(1 for n, (_, back) in MODES.items() if mode(os.path.join(folder, n)) == back)


def case_modes(zipbench, maker, make, work):
    root = os.path.join(work, 'modes-src')
    make_modes(root)
    archive = os.path.join(work, 'modes-%s.zip' % maker)
    make(root, archive, None)
    stored = {}
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            stored[info.filename.rstrip('/')] = (info.external_attr >> 16) & 0o7777
    ours, theirs = os.path.join(work, 'ours'), os.path.join(work, 'theirs')
    _, result = ours_extract(zipbench, archive, ours)
    seven_extract(archive, theirs)
    stored = {n[len(root.lstrip('/')) + 1:] if maker == 'pendrel' else n: m for n, m in stored.items()}
    ours_tree, theirs_tree = Makers.stored_at(ours, maker, root), Makers.stored_at(theirs, maker, root)
    # Wrong: a mode the archive keeps whole (ours must) that we do not give back.
    wrong = sum(1 for n, (kept, back) in MODES.items()
                if (stored.get(n) == kept or maker == 'pendrel') and mode(os.path.join(ours_tree, n)) != back)
    rows = [(maker, 'modes', len(MODES), modes_right(theirs_tree), modes_right(ours_tree), wrong, 0, result)]
    if maker == 'pendrel':
        exe = os.path.join(work, 'modes.exe')
        sh([zipbench, 'zip', root, exe, '--sfx'])
        out = os.path.join(work, 'sfx-out')
        shutil.rmtree(out, ignore_errors=True)
        run = sh([exe, '--target', out])
        tree = Makers.stored_at(out, maker, root)
        wrong = sum(1 for n, (kept, back) in MODES.items() if mode(os.path.join(tree, n)) != back)
        rows.append(('pendrel-sfx', 'modes', len(MODES), '-', modes_right(tree), wrong, 0, 'exit %d' % run.returncode))
    for folder in (ours, theirs, root):
        sh(['chmod', '-R', 'u+rwx', folder])
    return rows


def ended_process():
    child = subprocess.Popen(['true'])
    child.wait()
    return child.pid


def case_user_partial(zipbench, maker, make, work):
    root = os.path.join(work, 'partial-src')
    shutil.rmtree(root, ignore_errors=True)
    write(os.path.join(root, 'report.txt'), b'restored\n')
    archive = os.path.join(work, 'partial-%s.zip' % maker)
    make(root, archive, None)
    ours = os.path.join(work, 'ours')
    shutil.rmtree(ours, ignore_errors=True)
    # Beside the file restored, where a restore looks for its partial files.
    mine = os.path.join(Makers.stored_at(ours, maker, root), '.notes.txt.pendrel-part-%d-0' % ended_process())
    write(mine, b"the user's own\n")
    _, result = ours_extract(zipbench, archive, ours, keep=True)
    kept = os.path.exists(mine)
    return [(maker, 'user-partial', 1, '-', int(kept), int(not kept), 0, result)]


def python_archive(path, names):
    with zipfile.ZipFile(path, 'w') as z:
        for name in names:
            z.writestr(name, name.encode()[:40] + b'\n')


def case_dot_names(zipbench, work):
    archive = os.path.join(work, 'dots.zip')
    python_archive(archive, ['a/./b/../c.txt', 'd/e.txt'])
    ours, theirs = os.path.join(work, 'ours'), os.path.join(work, 'theirs')
    warnings, result = ours_extract(zipbench, archive, ours)
    seven_extract(archive, theirs)
    expected = {'a/c.txt': b'a/./b/../c.txt\n', 'd/e.txt': b'd/e.txt\n'}

    def right(folder):
        return sum(1 for n, data in expected.items() if os.path.isfile(os.path.join(folder, n))
                   and open(os.path.join(folder, n), 'rb').read() == data)
    good = right(ours)
    lost = [n for n in expected if not os.path.isfile(os.path.join(ours, n))]
    silent = sum(1 for n in lost if not any(w.startswith('a/./b/../c.txt' if n == 'a/c.txt' else n) for w in warnings))
    # A name that stays inside, refused, is restored wrong (named or not).
    return [('python', 'dot-names', len(expected), right(theirs), good, len(expected) - good, silent, result)]


def case_long_names(zipbench, work):
    long_name = 'n' * 296 + '.txt'
    deep = '/'.join(['f%03d' % i + 'x' * 196 for i in range(21)]) + '/deep.txt'
    archive = os.path.join(work, 'long.zip')
    python_archive(archive, ['short.txt', long_name, deep])
    ours, theirs = os.path.join(work, 'ours'), os.path.join(work, 'theirs')
    warnings, result = ours_extract(zipbench, archive, ours)
    seven_extract(archive, theirs)
    good = int(os.path.isfile(os.path.join(ours, 'short.txt')))
    # Each long one must be named, and named as too long.
    silent = sum(1 for n in (long_name, deep) if not any(w.startswith(n) and 'too long' in w for w in warnings))
    return [('python', 'long-names', 3, int(os.path.isfile(os.path.join(theirs, 'short.txt'))), good, 1 - good,
             silent, result)]


def remove(zipbench, archive, entry):
    run = sh([zipbench, 'remove', archive, entry])
    for line in run.stderr.splitlines():
        if line.startswith('remove: '):
            return re.sub(r' in [0-9.]+ s$', '', line[len('remove: '):])
    return run.stderr.strip().splitlines()[-1] if run.stderr.strip() else ''


def case_deletes(zipbench, work):
    rows = []
    root = os.path.join(work, 'del-src')
    shutil.rmtree(root, ignore_errors=True)
    for i in range(4):
        write(os.path.join(root, 'f%d.bin' % i), os.urandom(40000))
    # 7-Zip's volumes: a split set.
    volumes = os.path.join(work, 'vol')
    shutil.rmtree(volumes, ignore_errors=True)
    os.makedirs(volumes)
    sh(['7z', 'a', '-tzip', '-mx0', '-v50k', '-bd', os.path.join(volumes, 'v.zip'), '.'], cwd=root)
    result = remove(zipbench, os.path.join(volumes, 'v.zip.001'), 'f1.bin')
    right = 'split or spanned' in result and not result.startswith('Removing completed')
    rows.append(('7z', 'delete-volumes', 1, '-', int(right), int(not right), 0, result))
    # A comment holding the end record's signature (7z, unzip and Python take it for the
    # end of a set and read no entry: the archive is checked with our list and test).
    commented = os.path.join(work, 'comment.zip')
    with zipfile.ZipFile(commented, 'w') as z:
        z.writestr('only.txt', b'the one file\n')
        z.writestr('other.txt', b'the other\n')
        z.comment = b'Copied end record: PK\x05\x06\x01\x00\x01\x00' + bytes(14)
    result = remove(zipbench, commented, 'other.txt')
    listed = [line.split('\t')[0] for line in sh([zipbench, 'list', commented]).stdout.splitlines()]
    right = listed == ['only.txt'] and sh([zipbench, 'test', commented]).returncode == 0
    rows.append(('python', 'delete-comment', 1, '-', int(right), int(not right), 0, result))
    # Two central records sharing one local header.
    shared = os.path.join(work, 'shared.zip')
    python_archive(shared, ['one.txt', 'two.txt'])
    data = bytearray(open(shared, 'rb').read())
    end = data.rfind(b'PK\x05\x06')
    directory, = struct.unpack_from('<I', data, end + 16)
    second = data.find(b'PK\x01\x02', directory + 4)
    struct.pack_into('<I', data, second + 42, 0)
    data[second + 46:second + 53] = b'one.txt'
    open(shared, 'wb').write(bytes(data))
    before = bytes(data)
    result = remove(zipbench, shared, 'one.txt')
    right = open(shared, 'rb').read() == before and 'damaged' in result
    rows.append(('python', 'delete-shared-header', 1, '-', int(right), int(not right), 0, result))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('zipbench')
    parser.add_argument('--work')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    options = parser.parse_args()
    zipbench = os.path.abspath(options.zipbench)
    work = options.work or tempfile.mkdtemp(prefix='damage-restores-')
    os.makedirs(work, exist_ok=True)
    rows = []
    for maker, make in Makers(zipbench).all():
        for case in (case_times, case_modes, case_user_partial):
            rows.extend(case(zipbench, maker, make, work))
    rows.extend(case_dot_names(zipbench, work))
    rows.extend(case_long_names(zipbench, work))
    rows.extend(case_deletes(zipbench, work))
    header = ('archive', 'case', 'files', '7z', 'ours', 'wrong', 'silent', 'our result')
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print(' | '.join(str(v).ljust(widths[i]) for i, v in enumerate(r)).rstrip())
    if not options.keep and not options.work:
        sh(['chmod', '-R', 'u+rwx', work])
        shutil.rmtree(work)
    return 1 if any(r[5] or r[6] for r in rows) else 0


if __name__ == '__main__':
    sys.exit(main())
