#!/usr/bin/env python3
"""The built program end to end, as it runs unattended.

A configuration that is due now (a required daily schedule that never ran) is written into
a world of the test's own (home, settings, program and runtime folders), `Pendrel
/autostart` is started there with the announcement period at one second, and once the
run has ended other tools check what it stored: `unzip -t` and `7z t` test the archive,
`7z x` extracts it for a comparison with the sources, Python's configparser reads the
status the run wrote, and the application log must hold the run's lines.

    scheduledrun.py PENDREL CASE [ZIPBENCH]

CASE is stores_the_sources, or a_missing_source_is_named_and_no_success: a source file
named in the configuration is removed before the start; the run's log must name it, the
status must not be OK, and nothing may be reported as stored that the archive lacks; or
keeps_the_times_across_zones (with ZIPBENCH, the engine's bench program): the run goes
under New York's zone, and the archive restored under UTC by the engine, unzip and 7z
gives each file its own time.
"""

import calendar
import configparser
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

NAME = "Nightly"
# The whole run, from the start to the written status (the sanitizer build is slow).
RUN_SECONDS = 240


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser


def environment(root):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER")}
    folders = {
        "HOME": "home",
        "PENDREL_HOME": "program",
        "XDG_CONFIG_HOME": "home/.config",
        "XDG_DATA_HOME": "home/.local/share",
        "XDG_CACHE_HOME": "home/.cache",
        "XDG_RUNTIME_DIR": "runtime",
    }
    for variable, folder in folders.items():
        env[variable] = os.path.join(root, folder)
        os.makedirs(env[variable], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    env["QT_QPA_PLATFORM"] = "offscreen"
    # The machine's services stay out of reach: the system bus is a socket that does not exist.
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(root, "runtime", "no-system-bus")
    write_settings(env)
    return env


def write_settings(env):
    # The options dialog's Backup page: the announcement lasts a second, and a required
    # run that was missed starts at once.
    write(os.path.join(env["XDG_CONFIG_HOME"], "Pendrel", "Pendrel.conf"),
          b"[General]\nWarningPeriod=1\nRequiredDelay=0\n")


def make_sources(source):
    rng = random.Random(65)
    files = {
        "readme.txt": b"Pendrel end to end\n",
        "docs/report.txt": b"".join(b"line %d of the report\n" % i for i in range(2000)),
        "docs/deep/data.bin": bytes(rng.getrandbits(8) for _ in range(150000)),
        "empty.txt": b"",
    }
    for relative, data in files.items():
        write(os.path.join(source, relative), data)
    return sorted(files)


def write_configuration(env, entries, destination):
    lines = [
        "[Backup]", "Status=OK",
        # Daily at midnight, required and never run: due at the program's start.
        "[When]", "OptManual=False", "OptAlways=True", "AlwaysAt=00:00:00", "Daily=1", "Days=0", "Required=1",
        "[Destination]", "BaseDir=" + destination, "FileName=Data.zip",
        "[GeneralOptions]", "ProcessSubFolders=1", "PreservePaths=1",
        "[Entries]",
    ]
    lines += ["%d=%s" % (k + 1, entry) for k, entry in enumerate(entries)]
    path = os.path.join(env["PENDREL_HOME"], "Configurations", NAME + ".ZVB")
    write(path, ("\r\n".join(lines) + "\r\n").encode())
    return path


def application_log(env):
    try:
        with open(os.path.join(env["PENDREL_HOME"], "Log", "PendrelApp.ZVL"), encoding="utf-8",
                  errors="replace") as file:
            return file.read().splitlines()
    except FileNotFoundError:
        return []


def run_ended(configuration):
    """True once the run has written its status: a successful run its time, another one
    a status other than the OK it found."""
    stored = read_ini(configuration)
    return (stored.get("Backup", "Status", fallback="OK") != "OK"
            or stored.get("When", "LastSuccessful", fallback="") != "")


def run_program(program, root, env, configuration):
    output = open(os.path.join(root, "pendrel.out"), "wb")
    process = subprocess.Popen([program, "/autostart"], cwd=root, env=env, stdout=output,
                               stderr=subprocess.STDOUT)
    started = time.monotonic()
    try:
        while time.monotonic() < started + RUN_SECONDS and process.poll() is None:
            if run_ended(configuration):
                print("the run ended %.1f s after the start" % (time.monotonic() - started))
                # The last lines of the run and its files, then the program is ended.
                time.sleep(1)
                break
            time.sleep(0.25)
        else:
            with open(os.path.join(root, "pendrel.out"), errors="replace") as file:
                print(file.read())
            fail("no run ended within %d s (program %s)" % (
                RUN_SECONDS, "running" if process.poll() is None else "ended with %s" % process.returncode))
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        output.close()


def tool(arguments):
    result = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode(errors="replace")


def stored_names(archive):
    code, listing = tool(["unzip", "-Z1", archive])
    if code != 0:
        fail("unzip -Z1 %s:\n%s" % (archive, listing))
    return [name for name in listing.splitlines() if not name.endswith("/")]


def check_archive(archive, extracted):
    for arguments in (["unzip", "-t", archive], ["7z", "t", archive]):
        code, output = tool(arguments)
        if code != 0:
            fail("%s: exit code %d\n%s" % (" ".join(arguments), code, output))
    code, output = tool(["7z", "x", "-y", "-o" + extracted, archive])
    if code != 0:
        fail("7z x: exit code %d\n%s" % (code, output))


def compare_trees(source, copy, names):
    if not os.path.isdir(copy):
        fail("the extraction holds no folder %s" % copy)
    _, mismatch, errors = filecmp.cmpfiles(source, copy, names, shallow=False)
    if mismatch or errors:
        fail("extracted files differ from the sources: %s, missing: %s" % (mismatch, errors))
    found = sorted(os.path.relpath(os.path.join(folder, name), copy)
                   for folder, _, files in os.walk(copy) for name in files)
    if found != names:
        fail("the extraction holds %s, the sources %s" % (found, names))


def run_lines(env):
    """The application log's lines of the last run: from the last separator on."""
    lines = application_log(env)
    starts = [i for i, line in enumerate(lines) if line.startswith("_" * 52)]
    if not starts:
        fail("the application log holds no run:\n" + "\n".join(lines))
    return lines[starts[-1]:]


def stores_the_sources(program, root, env):
    source = os.path.join(root, "source")
    destination = os.path.join(root, "backup")
    os.makedirs(destination)
    names = make_sources(source)
    configuration = write_configuration(env, [source], destination)
    run_program(program, root, env, configuration)

    archive = os.path.join(destination, "Data.zip")
    if not os.path.isfile(archive):
        fail("no archive at " + archive)
    extracted = os.path.join(root, "extracted")
    check_archive(archive, extracted)
    # Stored with their paths: the source folder's path below the extraction.
    compare_trees(source, os.path.join(extracted, source.lstrip("/")), names)

    stored = read_ini(configuration)
    status = stored.get("Backup", "Status", fallback="<none>")
    if status != "OK":
        fail("[Backup] Status=%s, not OK" % status)
    if not stored.get("When", "LastSuccessful", fallback=""):
        fail("no LastSuccessful after a successful run")
    lines = run_lines(env)
    for expected in ("Starting Scheduled backup " + configuration, archive + " Processed"):
        if not any(line.startswith(expected) for line in lines):
            fail("no line of the run in the application log begins %r:\n%s" % (expected, "\n".join(lines)))


def a_missing_source_is_named_and_no_success(program, root, env):
    source = os.path.join(root, "source")
    destination = os.path.join(root, "backup")
    os.makedirs(destination)
    write(os.path.join(source, "kept.txt"), b"kept\n")
    gone = os.path.join(root, "elsewhere", "gone.txt")
    write(gone, b"gone before the run\n")
    configuration = write_configuration(env, [source, gone], destination)
    os.remove(gone)
    run_program(program, root, env, configuration)

    lines = run_lines(env)
    run_log = "\n".join(lines)
    if "gone.txt" not in run_log:
        fail("the run's log does not name the missing source:\n" + run_log)
    # Whatever word the status uses for a run that could not store everything, it is
    # not the one of a run that did.
    status = read_ini(configuration).get("Backup", "Status", fallback="<none>")
    if status == "OK":
        fail("[Backup] Status=OK after a run that could not store gone.txt")
    # Nothing reported as stored that the archive lacks.
    archive = os.path.join(destination, "Data.zip")
    stored = stored_names(archive) if os.path.isfile(archive) else []
    if any(name.endswith("gone.txt") for name in stored):
        fail("the archive holds the missing file: %s" % stored)
    if os.path.isfile(archive):
        check_archive(archive, os.path.join(root, "extracted"))
    for line in lines:
        if "gone.txt" in line and ("Adding" in line or "added" in line.lower()):
            fail("the log reports the missing file as stored: " + line)


# Modification times the MS-DOS time of an entry cannot carry across zones, or at all:
# odd seconds, before 1980, after 2107 (unzip reads no NTFS times: not that one).
TIMES = {
    "odd.txt": (calendar.timegm((2024, 7, 1, 12, 30, 21)), True),
    "y1970.txt": (calendar.timegm((1970, 1, 2, 3, 4, 5)), True),
    "y1979.txt": (calendar.timegm((1979, 6, 1, 12, 0, 1)), True),
    "y2108.txt": (calendar.timegm((2108, 1, 1, 10, 0, 0)), False),
}


def keeps_the_times_across_zones(program, root, env, zipbench):
    """Backed up under New York's zone, restored under UTC by this program's engine,
    unzip and 7z: every file has its own time."""
    source = os.path.join(root, "source")
    destination = os.path.join(root, "backup")
    os.makedirs(destination)
    for name, (when, _) in TIMES.items():
        write(os.path.join(source, name), name.encode())
        os.utime(os.path.join(source, name), (when, when))
    configuration = write_configuration(env, [source], destination)
    run_program(program, root, dict(env, TZ="America/New_York"), configuration)
    archive = os.path.join(destination, "Data.zip")
    if not os.path.isfile(archive):
        fail("no archive at " + archive)
    utc = dict(os.environ, TZ="UTC")
    restores = {
        "pendrel": [zipbench, "extract", archive, os.path.join(root, "pendrel")],
        "unzip": ["unzip", "-q", archive, "-d", os.path.join(root, "unzip")],
        "7z": ["7z", "x", "-y", "-o" + os.path.join(root, "7z"), archive],
    }
    for who, arguments in restores.items():
        result = subprocess.run(arguments, env=utc, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            fail("%s: exit code %d\n%s" % (" ".join(arguments), result.returncode, result.stdout.decode(errors="replace")))
        for name, (when, unzip_reads) in TIMES.items():
            if who == "unzip" and not unzip_reads:
                continue
            restored = os.path.join(root, who, source.lstrip("/"), name)
            got = int(os.stat(restored).st_mtime)
            if got != when:
                fail("%s restored %s with the time %d, not %d (%+d s)" % (who, name, got, when, got - when))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    program, case = sys.argv[1:3]
    cases = {f.__name__: f for f in (stores_the_sources, a_missing_source_is_named_and_no_success)}
    if case == keeps_the_times_across_zones.__name__:
        if len(sys.argv) != 4:
            sys.exit(__doc__)
        zipbench = os.path.abspath(sys.argv[3])
        cases[case] = lambda program, root, env: keeps_the_times_across_zones(program, root, env, zipbench)
    for needed in ("unzip", "7z"):
        if not shutil.which(needed):
            fail(needed + " is not installed")
    root = tempfile.mkdtemp(prefix="pendrel-endtoend-")
    try:
        cases[case](os.path.abspath(program), root, environment(root))
    except SystemExit:
        print("the test's folder is kept: " + root)
        raise
    shutil.rmtree(root)
    print("PASSED " + case)


if __name__ == "__main__":
    main()
