#!/usr/bin/env python3
"""An I/O error at every point: for one operation of the library, make each
of its file-system calls fail in turn and check what is left.

    io_errors.py DRIVER OPERATION [OPERATION...]

DRIVER is anomaly_driver (native build). For each operation the harness
builds the files the operation starts from, records one clean run under
`strace -f -qq -y -xx -e trace=%file,%desc`, and takes as injection points
every (system call, Nth call of it in the process) whose arguments or result
name a file or folder of the operation. Then, each in a fresh copy of the
starting files, it runs the operation with exactly that call failing
(`strace -e inject=CALL:error=E:when=N`; E is EACCES for calls that open,
make, rename or remove, ENOSPC for writes, EIO for the others) and checks:

- the process went on: it printed the call's result and exited normally,
  with no sanitizer report;
- no file is torn and no temporary file is left: every file is the old one
  or the new one (an INI file written key by key: each key old or new),
  and no name exists that neither the start nor the clean run has;
- a failure reported leaves the old files (the configuration file written
  key by key: the last key old); a success reported leaves what the clean
  run left. A success despite the failed call is allowed and listed: the
  call's failure did not matter to the result, or cannot be seen by it.

Failures that the result does not show, each for a reason: the close of a
file only read; fchown (the old owner is given back only where the user
may); the fstat that decides whether set-ID bits stay (they are dropped);
the open, fsync and close of the folder after the rename (the new file is
in place: the folder's flush only makes the rename durable sooner); stat
and lstat of folders and of the free space (a later call makes, finds or
refuses what matters); the times of an extracted file (documented: the time
of writing stays); the first two reads of the archive (the look for an
archive of no items, whose failure means "not one"; the search for the end
of its directory, which reads the archive again); a folder level
made again by the next level's call; and, by their contract, every write of
SaveKivPCSeting and CreateKivPCDefaultIniFile but the last, whose result is
theirs (each write is whole: its key is old or new).

Exit status 0 when every point held. Standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

TRACE = ["strace", "-f", "-qq", "-y", "-xx", "-e", "trace=%file,%desc"]
LINE = re.compile(r"^(\d+)\s+([a-z0-9_]+)\((.*)$")
HEX = re.compile(r"\\x([0-9a-fA-F]{2})")

# What an injected failure looks like, by the kind of call.
REFUSED = ("open", "openat", "openat2", "creat", "mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink",
           "unlinkat", "rmdir", "link", "linkat", "symlink", "symlinkat", "chmod", "fchmod", "fchmodat", "chown",
           "fchown", "fchownat", "lchown", "utimensat", "futimesat", "execve")
FULL = ("write", "pwrite64", "writev", "pwritev", "pwritev2", "fallocate", "ftruncate", "truncate", "copy_file_range")

# Files the list operations start from, made by the driver itself.
LIST = "data/DownloadInfo.xml"
INI = "host/KivConfig.ini"
ABSENT = "absent"  # never equal to a file's bytes


def error_for(call):
    if call in REFUSED:
        return "EACCES"
    return "ENOSPC" if call in FULL else "EIO"


def decoded(line):
    return HEX.sub(lambda m: chr(int(m.group(1), 16)), line)


class Operation:
    """One operation: how its starting files are made and the driver's arguments (paths relative to the run's
    folder). `ini` marks the configuration file written key by key, whose last key decides the result."""

    def __init__(self, name, arguments, prepare=(), files=None, ini_last_key=None):
        self.name = name
        self.arguments = arguments
        self.prepare = prepare  # driver argument lists run before, to make the old files
        self.files = files or {}  # further files: relative path -> bytes (None: a folder)
        self.ini_last_key = ini_last_key


def zip_bytes(entries):
    path = tempfile.mktemp(suffix=".zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    with open(path, "rb") as made:
        content = made.read()
    os.unlink(path)
    return content


ARCHIVE = zip_bytes([("top.txt", b"new top " * 50), ("sub/", b""), ("sub/inner.bin", bytes(range(256)) * 40),
                     ("sub/deeper/last.txt", b"new last"), ("empty/", b"")])

OPERATIONS = {
    op.name: op for op in [
        Operation("list-save", ["list-save", LIST, "a", "b", "c"], prepare=[["list-save", LIST, "a", "b"]]),
        Operation("list-remove", ["list-remove", LIST, "b"], prepare=[["list-save", LIST, "a", "b", "c"]]),
        Operation("history-save", ["history-save", LIST, "h1", "h2", "h3"],
                  prepare=[["history-save", LIST, "h1", "h2"]]),
        Operation("history-remove", ["history-remove", LIST, "h2"], prepare=[["history-save", LIST, "h1", "h2", "h3"]]),
        Operation("first-save", ["list-save", LIST, "a"], files={"data": None}),
        Operation("config-value", ["config-value", "Download", "SavePath", "d:/new"],
                  prepare=[["config-value", "Download", "SavePath", "d:/old"], ["config-value", "Other", "x", "1"]]),
        Operation("settings", ["settings", "2"], prepare=[["settings", "1"], ["config-value", "Other", "x", "1"]],
                  ini_last_key=("Updata", "UpdataAutoLevel")),
        Operation("default-ini", ["default-ini"], prepare=[["settings", "2"], ["config-value", "Other", "x", "1"]],
                  ini_last_key=("Download", "DownloadedSound")),
        Operation("extract-over", ["extract", "data/dest", "data/archive.zip"],
                  files={"data/archive.zip": ARCHIVE, "data/dest/top.txt": b"old top", "data/dest/sub/inner.bin":
                         b"old inner", "data/dest/sub/deeper/last.txt": b"old last", "data/dest/keep.txt": b"kept"}),
        Operation("extract-empty", ["extract", "data/dest", "data/archive.zip"],
                  files={"data/archive.zip": ARCHIVE, "data/dest": None}),
    ]
}


class File(bytes):
    """A file's bytes with its permission bits: two files are the same when both agree."""

    def __new__(cls, mode, content):
        made = super().__new__(cls, content)
        made.mode = mode
        return made

    def __eq__(self, other):
        return isinstance(other, File) and self.mode == other.mode and bytes.__eq__(self, other)

    def __ne__(self, other):
        return not self == other

    __hash__ = bytes.__hash__


def snapshot(root):
    """Every file and folder below `root`: relative path -> File, or None for a folder. The driver is left out."""
    state = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            state[os.path.relpath(os.path.join(folder, name), root)] = None
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative != "host/anomaly_driver":
                with open(path, "rb") as f:
                    state[relative] = File(os.lstat(path).st_mode & 0o7777, f.read())
    return state


def ini_values(text):
    """The keys of an INI text as {(section, key): value}; None when a line is neither a section nor a key."""
    values, section = {}, None
    try:
        text = text.decode("utf-8", "strict")
    except UnicodeDecodeError:
        return None
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].strip().lower()
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            values[(section, key.strip().lower())] = value.strip()
        else:
            return None
    return values


class Harness:

    def __init__(self, driver, work):
        self.driver = driver
        self.work = work

    def run(self, folder, arguments, strace=None):
        # Paths absolute, so that the trace names them whole.
        arguments = [os.path.join(folder, a) if a.startswith("data/") else a for a in arguments]
        command = (strace or []) + [os.path.join(folder, "host", "anomaly_driver")] + arguments
        env = dict(os.environ)
        if strace:
            # LeakSanitizer cannot work under ptrace; the rest of the sanitizers can.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        return subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              check=False)

    def start(self, op):
        """A template folder holding the old files and the driver."""
        template = os.path.join(self.work, op.name + "-start")
        os.makedirs(os.path.join(template, "host"))
        shutil.copy2(self.driver, os.path.join(template, "host", "anomaly_driver"))
        for relative, content in op.files.items():
            path = os.path.join(template, relative)
            if content is None:
                os.makedirs(path, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)
        for arguments in op.prepare:
            os.makedirs(os.path.join(template, "data"), exist_ok=True)
            done = self.run(template, arguments)
            if done.returncode != 0:
                raise RuntimeError("preparing %s: %s failed: %s" % (op.name, arguments, done.stderr.decode()))
        # Permissions of their own, which a replacement keeps.
        for relative, content in snapshot(template).items():
            if content is not None:
                os.chmod(os.path.join(template, relative), 0o640)
        return template

    def fresh(self, template, name):
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(template, folder, symlinks=True)
        return folder

    def points(self, folder, trace):
        """(call, n, line) for each call of the trace that names something in `folder`."""
        counts, found = {}, []
        with open(trace, "r", encoding="latin-1") as lines:
            for raw in lines:
                match = LINE.match(raw)
                if not match or "resumed>" in raw:
                    continue
                call = match.group(2)
                counts[call] = counts.get(call, 0) + 1
                text = decoded(raw)
                if call != "execve" and folder + "/" in text:
                    found.append((call, counts[call], text.strip()))
        return found

    def check(self, op, start, clean, ran, after):
        """The faults of one injected run: an empty list when it held."""
        faults = []
        out = ran.stdout.decode(errors="replace")
        err = ran.stderr.decode(errors="replace")
        if ran.returncode not in (0, 1) or "result" not in out:
            faults.append("the process did not go on: status %d, %s" % (ran.returncode, err.strip()[-300:]))
            return faults
        if "Sanitizer" in err or "runtime error" in err:
            faults.append("sanitizer: " + err.strip()[-300:])
        succeeded = ran.returncode == 0
        for name in sorted(set(after) - set(start) - set(clean)):
            faults.append("left behind: " + name)
        for name in sorted(set(after) | set(start) | set(clean)):
            now, old, new = after.get(name, ABSENT), start.get(name, ABSENT), clean.get(name, ABSENT)
            if now is None or old is None or new is None:
                continue  # a folder
            if op.ini_last_key and name == INI:
                faults += self.check_ini(op, old, new, now, succeeded)
            elif now not in (old, new):
                faults.append("%s is neither the old file nor the new one (%d bytes)" %
                              (name, len(now) if isinstance(now, bytes) else -1))
        if not op.ini_last_key and not op.name.startswith("extract"):
            expected = clean if succeeded else start
            if after != expected:
                faults.append("reported %s but the files are not the %s ones" %
                              ("success" if succeeded else "failure", "new" if succeeded else "old"))
        if op.name.startswith("extract") and succeeded and after != clean:
            faults.append("reported success but the items are not all extracted")
        return faults

    def check_ini(self, op, old, new, now, succeeded):
        if now == ABSENT:
            return [] if op.name == "default-ini" or old == ABSENT else ["the configuration file is gone"]
        values = ini_values(now)
        if values is None:
            return ["the configuration file is torn"]
        olds = ini_values(old) if old != ABSENT else {}
        news = ini_values(new)
        faults = ["key %s=%s is neither old nor new" % (k, v) for k, v in values.items()
                  if v != olds.get(k) and v != news.get(k)]
        if op.name != "default-ini":
            faults += ["key %s lost" % (k,) for k in olds if k not in values]
        last = values.get(op.ini_last_key)
        if succeeded and last != news.get(op.ini_last_key):
            faults.append("reported success but the last key is not new")
        if not succeeded and last == news.get(op.ini_last_key) and last != olds.get(op.ini_last_key):
            faults.append("reported failure but the last key is new")
        return faults

    def operation(self, op):
        template = self.start(op)
        start = snapshot(template)
        folder = self.fresh(template, op.name + "-clean")
        trace = os.path.join(self.work, op.name + ".trace")
        ran = self.run(folder, op.arguments, TRACE + ["-o", trace])
        if ran.returncode != 0:
            print("%s: the clean run failed: %s" % (op.name, ran.stderr.decode()[-500:]))
            return False
        clean = snapshot(folder)
        points = self.points(folder, trace)
        held, unseen, failed = 0, [], 0
        for call, n, line in points:
            run_folder = self.fresh(template, op.name + "-run")
            injected_trace = os.path.join(self.work, op.name + "-run.trace")
            spec = "inject=%s:error=%s:when=%d" % (call, error_for(call), n)
            ran = self.run(run_folder, op.arguments, TRACE + ["-e", spec, "-o", injected_trace])
            faults = self.check(op, start, clean, ran, snapshot(run_folder))
            with open(injected_trace, "r", encoding="latin-1") as t:
                injected = [decoded(l) for l in t if l.rstrip().endswith("(INJECTED)")]
            if len(injected) != 1 or run_folder + "/" not in injected[0]:
                faults.append("the failure did not reach the call recorded: %s" % (injected[:1],))
            if faults:
                failed += 1
                print("FAULT %s %s#%d (%s)\n  recorded: %s\n  %s" % (op.name, call, n, spec, line[:300],
                                                                      "\n  ".join(faults)))
            else:
                held += 1
                if ran.returncode == 0:
                    unseen.append("%s#%d" % (call, n))
        print("%s: %d injection points, %d held, %d faults" % (op.name, len(points), held, failed))
        if unseen:
            print("  success despite the failure (not seen by the result): " + ", ".join(unseen))
        return failed == 0 and len(points) > 0


def main():
    if len(sys.argv) < 3 or any(name not in OPERATIONS for name in sys.argv[2:]):
        sys.exit("usage: io_errors.py DRIVER OPERATION...\n  operations: " + " ".join(OPERATIONS))
    driver = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kivutils-io-errors-")
    try:
        harness = Harness(driver, work)
        ok = all([harness.operation(OPERATIONS[name]) for name in sys.argv[2:]])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
