#!/usr/bin/env python3
"""What a Refresh costs against a full backup, side by side with Info-ZIP and 7-Zip.

A tree of FILES small text files (in folders of 1,000) and LARGE large files is backed up
whole, then refreshed: with nothing changed, after CHANGED files got a line more and a new
time, after MANY files did, and after ADDED new files joined the tree. Each step runs, one
after the other on the same tree, the built program (`Pendrel /autostart` running a
configuration with "Refresh Existing File", in a world of its own, the run timed from
its start line to its end written in the configuration), the engine alone (`zipbench
zip`, given the seal of the archive it wrote before, as the program's record keeps it),
Info-ZIP (`zip -r`, then `zip -u`) and 7-Zip (`7z a`, then `7z u`), all at strength 6.
For each: the wall time, the peak memory (maximum resident set size; the program's with
its windows, and how much that grew during the run), and the bytes it read and wrote
(/proc's rchar and wchar: every byte through a read or write, from the disk or its cache;
the program's from its start to its end). With SPLIT_MB the program and the engine write
a split set of pieces of that many MiB (zip and 7z cannot update one: not run). Each
archive must pass `7z t` (a split set) or
`unzip -t` at the end of a round. ROUNDS rounds, each from a fresh tree and no archive;
the figures of every round are printed, then the best of each. Not part of `make test`.

    refreshcost.py [FILES] [LARGE] [ROUNDS] [WORKDIR]

FILES   small files (default 100000); LARGE large files of 96 MiB each, half of them
        noise (default 3); ROUNDS (default 2); WORKDIR where the tree, the archives and
        the program's world go (default: a fresh folder under /tmp; a tree made there
        before with the same counts is used again as its pristine copy).
CHANGED (default 100), MANY (default 10000; 0 leaves the step out), ADDED (default 10000;
0 leaves it out) and SPLIT_MB (default 0: one archive) come from the environment, as do the
binaries: PENDREL and ZIPBENCH (default: those of build/ beside this script). A zipbench
without --seal (one built before seals) refreshes without one.
"""

import configparser
import datetime
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build")
PENDREL = os.environ.get("PENDREL", os.path.join(BUILD, "bin", "Pendrel"))
ZIPBENCH = os.environ.get("ZIPBENCH", os.path.join(BUILD, "bench", "zipbench"))
CHANGED = int(os.environ.get("CHANGED", "100"))
MANY = int(os.environ.get("MANY", "10000"))
ADDED = int(os.environ.get("ADDED", "10000"))
SPLIT_MB = int(os.environ.get("SPLIT_MB", "0"))
LEVEL = 6
MIB = 1024.0 * 1024.0
NAME = "Bench"
RUN_SECONDS = 3600
WORDS = ("backup archive folder refresh piece entry record table report index value number letter "
         "invoice summary budget plan music photo draft copy").split()


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def write_text_file(path, rng, lines):
    with open(path, "w") as out:
        for line in range(lines):
            out.write(" ".join(rng.choice(WORDS) + str(rng.randrange(1000)) for _ in range(7)) + "\n")


def make_pristine(pristine, files, large):
    """The tree before any change, with one time for every file."""
    shutil.rmtree(pristine, ignore_errors=True)
    os.makedirs(pristine)
    rng = random.Random(137)
    for i in range(files):
        folder = os.path.join(pristine, "d%03d" % (i // 1000))
        if i % 1000 == 0:
            os.makedirs(folder)
        write_text_file(os.path.join(folder, "file%06d.txt" % i), rng, rng.randrange(20, 120))
    block = 1 << 20
    text = ("".join(rng.choice(WORDS) + " " for _ in range(block // 6))[:block]).encode()
    for n in range(large):
        with open(os.path.join(pristine, "large%d.bin" % n), "wb") as out:
            for b in range(96):
                out.write(os.urandom(block) if b % 2 else text)
    stamp = datetime.datetime(2024, 1, 1, 12).timestamp()
    for folder, _, names in os.walk(pristine):
        for name in names:
            os.utime(os.path.join(folder, name), (stamp, stamp))


def change_tree(tree, files, count):
    step = max(1, files // count)
    for i in range(0, step * count, step):
        with open(os.path.join(tree, "d%03d" % (i // 1000), "file%06d.txt" % i), "a") as out:
            out.write("changed before the refresh\n")


def add_to_tree(tree):
    rng = random.Random(138)
    for i in range(ADDED):
        folder = os.path.join(tree, "added%02d" % (i // 1000))
        os.makedirs(folder, exist_ok=True)
        write_text_file(os.path.join(folder, "new%05d.txt" % i), rng, rng.randrange(20, 120))


def warm(tree):
    subprocess.run("tar cf - . | cat > /dev/null", shell=True, cwd=tree, check=False)


def io_so_far():
    """The bytes this process and the children it waited for read and wrote."""
    with open("/proc/self/io") as io:
        fields = dict(line.split(": ") for line in io.read().splitlines())
    return int(fields["rchar"]), int(fields["wchar"])


def timed(arguments, cwd):
    """Wall seconds, peak memory (MiB), and MiB read and written of a command, which must succeed."""
    subprocess.run(["sync"], check=False)
    before = io_so_far()
    result = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + arguments, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    after = io_so_far()
    lines = result.stderr.decode(errors="replace").strip().splitlines()
    if result.returncode not in (0, 12) or not lines:  # zip -u: 12 is "nothing to do"
        fail("%s: exit code %d\n%s" % (" ".join(arguments), result.returncode, "\n".join(lines)))
    seconds, kib = lines[-1].split()
    return float(seconds), int(kib) / 1024.0, (after[0] - before[0]) / MIB, (after[1] - before[1]) / MIB


class Program:
    """The built program in a world of its own, running one configuration by /autostart."""

    def __init__(self, work, tree):
        self.world = os.path.join(work, "world")
        shutil.rmtree(self.world, ignore_errors=True)
        self.dest = os.path.join(work, "program-dest")
        self.archive = os.path.join(self.dest, NAME + ".zip")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER")}
        for variable, folder in (("HOME", "home"), ("PENDREL_HOME", "program"), ("XDG_CONFIG_HOME", "home/.config"),
                                 ("XDG_DATA_HOME", "home/.local/share"), ("XDG_CACHE_HOME", "home/.cache"),
                                 ("XDG_RUNTIME_DIR", "runtime")):
            self.env[variable] = os.path.join(self.world, folder)
            os.makedirs(self.env[variable], exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        self.env["QT_QPA_PLATFORM"] = "offscreen"
        self.env["LC_ALL"] = "C.UTF-8"
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.world, "runtime", "no-system-bus")
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "Pendrel"), exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "Pendrel", "Pendrel.conf"), "w") as out:
            out.write("[General]\nWarningPeriod=1\nRequiredDelay=0\nShowMessage=0\nShowSummary=0\n"
                      "[Options]\nShow%20Tips%20at%20Startup=0\n")
        self.configuration = os.path.join(self.env["PENDREL_HOME"], "Configurations", NAME + ".ZVB")
        os.makedirs(os.path.dirname(self.configuration))
        self.applog = os.path.join(self.env["PENDREL_HOME"], "Log", "PendrelApp.ZVL")
        lines = ["[Backup]", "Status=Never Run ",
                 "[When]", "OptManual=False", "OptAlways=True", "AlwaysAt=00:00:00", "Daily=1", "Days=0",
                 "Required=1",
                 "[Destination]", "BaseDir=" + self.dest, "FileName=" + NAME + ".zip", "IfExist=2", "KeepLast=0",
                 "CustomDir=0", "DatedDirectories=0",
                 "[GeneralOptions]", "ProcessSubfolders=1", "PreservePaths=1", "AutoVerify=0", "UseLog=0",
                 "[ZipOptions]", "CompLevel=1"] + (
                    ["Splitting=1", "SplitSize=%d" % (SPLIT_MB * 1024)] if SPLIT_MB else []) + [
                 "[Entries]", "1=" + tree]
        with open(self.configuration, "w") as out:
            out.write("\n".join(lines) + "\n")

    def stored(self, section, key):
        parser = configparser.ConfigParser(interpolation=None, strict=False)
        parser.optionxform = str
        parser.read(self.configuration, encoding="utf-8")
        return parser.get(section, key, fallback="")

    def make_due(self):
        """Due at the next start, as never run, its record and last success kept."""
        due = (datetime.datetime.now() + datetime.timedelta(seconds=1)).strftime("%H:%M:%S")
        with open(self.configuration, encoding="utf-8") as file:
            lines = file.read().splitlines()
        section = ""
        for i, line in enumerate(lines):
            if line.startswith("["):
                section = line.strip("[]")
            elif section == "Backup" and line.startswith("Status="):
                lines[i] = "Status=Never Run "
            elif section == "When" and line.startswith("AlwaysAt="):
                lines[i] = "AlwaysAt=" + due
        with open(self.configuration, "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")

    def starts(self):
        try:
            with open(self.applog, encoding="utf-8", errors="replace") as file:
                return file.read().count("Starting Scheduled backup")
        except FileNotFoundError:
            return 0

    def run(self):
        """The run's wall seconds (start line to end written), the program's peak memory
        (MiB), MiB it read and wrote, and how much its memory grew from the run's start."""
        self.make_due()
        before = self.starts()
        subprocess.run(["sync"], check=False)
        io_before = io_so_far()
        figures = None
        process = subprocess.Popen([PENDREL, "/autostart"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        journal = self.configuration + ".run"
        deadline = time.monotonic() + RUN_SECONDS
        started = None
        at_start = 0.0
        try:
            while time.monotonic() < deadline and process.poll() is None:
                if started is None and self.starts() > before:
                    started = time.monotonic()
                    at_start = peak_of(process.pid)
                if (started is not None and self.stored("Backup", "Status").strip() not in ("Never Run", "")
                        and not os.path.exists(journal)):
                    ended = time.monotonic()
                    peak = peak_of(process.pid)
                    status = self.stored("Backup", "Status")
                    if status != "OK":
                        fail("the program's run ended with status %s" % status)
                    figures = (ended - started, peak, peak - at_start)
                    break
                time.sleep(0.01)
            if figures is None:
                fail("the program's run did not end (program %s)" % ("running" if process.poll() is None else "ended"))
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        io_after = io_so_far()
        return figures[0], figures[1], (io_after[0] - io_before[0]) / MIB, (io_after[1] - io_before[1]) / MIB, figures[2]


def peak_of(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def zipbench_seals():
    result = subprocess.run([ZIPBENCH], stderr=subprocess.PIPE)
    return b"--seal" in result.stderr


def main():
    files = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    large = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    work = os.path.realpath(sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="refreshcost-"))
    for binary in (PENDREL, ZIPBENCH):
        if not os.access(binary, os.X_OK):
            fail("%s not found (build first, or set PENDREL and ZIPBENCH)" % binary)
    os.makedirs(work, exist_ok=True)
    pristine = os.path.join(work, "pristine")
    marker = pristine + ".count"
    counts = "%d %d" % (files, large)
    if not os.path.exists(marker) or open(marker).read() != counts:
        print("making the tree: %d small files, %d large ones" % (files, large), flush=True)
        make_pristine(pristine, files, large)
        with open(marker, "w") as out:
            out.write(counts)
    tree = os.path.join(work, "tree")
    seal = os.path.join(work, "zipbench.seal")
    sealing = ["--seal", seal] if zipbench_seals() else []
    archives = {"engine": os.path.join(work, "zipbench.zip"), "zip": os.path.join(work, "zip.zip"),
                "7z": os.path.join(work, "7z.zip")}
    steps = ["full", "unchanged", "changed"] + (["many"] if MANY else []) + (["added"] if ADDED else [])
    tools = ("program", "engine") + (() if SPLIT_MB else ("zip", "7z"))
    results = {}
    archive_size = 0
    print("load: %s" % open("/proc/loadavg").read().split()[:3], flush=True)
    for round_ in range(1, rounds + 1):
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(pristine, tree, symlinks=True)
        # Each archive, with the pieces of a split set.
        for path in list(archives.values()) + [seal]:
            for name in glob.glob(glob.escape(path[:-4]) + ".z[0-9][0-9]") + [path]:
                if os.path.exists(name):
                    os.remove(name)
        program = Program(work, tree)
        shutil.rmtree(program.dest, ignore_errors=True)
        os.makedirs(program.dest)
        for step in steps:
            if step == "changed":
                change_tree(tree, files, CHANGED)
            elif step == "many":
                change_tree(tree, files, MANY)
            elif step == "added":
                add_to_tree(tree)
            warm(tree)
            update = step != "full"
            commands = {
                "engine": [ZIPBENCH, "zip", tree, archives["engine"], "--level", str(LEVEL)] + sealing + (
                    ["--split", str(SPLIT_MB << 20)] if SPLIT_MB else []),
                "zip": ["zip", "-q", "-r", "-y"] + (["-u"] if update else []) + ["-%d" % LEVEL, archives["zip"], tree],
                "7z": ["7z", "u" if update else "a", "-tzip", "-snl", "-mx=%d" % LEVEL, archives["7z"], tree],
            }
            row = {"program": program.run()}
            for tool in tools[1:]:
                row[tool] = timed(commands[tool], work)
            if step == "full":
                archive_size = sum(os.path.getsize(os.path.join(program.dest, name)) for name in os.listdir(program.dest))
            results.setdefault(step, []).append(row)
            print("round %d %-9s %s  [load %s]" % (
                round_, step, "  ".join("%s %.2f s %.0f MiB read %.0f wrote %.0f MiB" % ((tool,) + figures[:4])
                                        for tool, figures in row.items()),
                " ".join(open("/proc/loadavg").read().split()[:3])), flush=True)
        checked = [(tool, path) for tool, path in archives.items() if tool in tools] + [("program", program.archive)]
        for tool, path in checked:
            # Info-ZIP's unzip reads no split set (and zip -s 0 joins one wrongly): 7z tests it.
            test = ["7z", "t", path] if SPLIT_MB else ["unzip", "-tq", path]
            if subprocess.run(test, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT).returncode != 0:
                fail("%s fails on the %s's archive %s" % (" ".join(test[:2]), tool, path))

    print("\nbest of %d round(s), %d small files and %d large ones; %d changed, %d changed, %d added; %s; "
          "the program's archive %.0f MiB:" % (rounds, files, large, CHANGED, MANY, ADDED,
                                                "split in pieces of %d MiB" % SPLIT_MB if SPLIT_MB else "one archive",
                                                archive_size / MIB))
    print("%-10s " % "step" + " ".join("%-36s" % tool for tool in tools))
    for step in steps:
        best = {tool: [min(row[tool][k] for row in results[step]) for k in range(4)] for tool in tools}
        print("%-10s " % step + " ".join("%6.1f s %5.0f MiB r %6.0f w %6.0f MiB" % tuple(best[tool]) for tool in tools))
        if step != "full":
            read = best["program"][2] * MIB / archive_size if archive_size else 0
            against = "" if SPLIT_MB else ", program/zip -u %.2f (goal: 1.3 or less)" % (best["program"][0] / best["zip"][0])
            print("%-10s program read %.2f of its archive's size%s" % ("", read, against))
    full = results["full"]
    print("full backup peak memory: %s, the program's grew %.0f MiB" % (
        ", ".join("%s %.0f MiB" % (tool, min(r[tool][1] for r in full)) for tool in tools),
        min(r["program"][4] for r in full)))

if __name__ == "__main__":
    main()
