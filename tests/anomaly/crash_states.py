#!/usr/bin/env python3
"""Crash states of the library's file writes.

For each operation (a list save or remove, an INI write, an extraction),
runs anomaly_driver once under strace in a folder of its own, turns the
recorded file-system calls into every state a crash can leave under three
models (crash_models.py: a killed process, ext4 data=ordered, a pessimistic
disk), builds each state on a copy of the starting folder and checks it:

- a list, history or INI file holds, byte for byte, its old content or a
  content the call renamed into place whole (a call that writes several
  values renames several), or nothing after the call removed it; once the
  call returned success, its final content;
- an extracted item that replaces a file is the old file or the whole new
  one, and once the extraction returned success the new one; a new item
  (no file stood at its path) is absent or the whole new file, and once
  the extraction returned success, the new file if the process was killed.
  It is not flushed: a disk that stops (the pessimistic model) may also
  leave it empty, or with zeros where its data was not written out, but
  never with other bytes;
- nothing else but the library's temporary files (".kiv<pid>-<n>.tmp").

Negative controls run the same checks over edited traces (the flushes
removed; the file written in place) and must find faults.

  crash_states.py DRIVER [OPERATION...] [--keep DIR]
"""

import argparse
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_models  # noqa: E402
import fs_trace  # noqa: E402

TEMPORARY = re.compile(r"^\.kiv\d+-\d+\.tmp$")
HOST = "host"  # the folder of the driver's copy; the INI lies beside it
INI = HOST + "/KivConfig.ini"
LIST = "lists/downloads.xml"
DEST = "dest"


def item_bytes(seed, size):
    """Reproducible, barely compressible bytes."""
    out, block = bytearray(), hashlib.sha256(seed.encode()).digest()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


# The archive: a small item, one that takes several writes, one in a folder.
ITEMS = {"small.txt": b"small item\n" * 20, "big.bin": item_bytes("big", 300_000),
         "sub/inner.txt": b"inner item\n" * 300}


def make_archive(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in ITEMS.items():
            archive.writestr(name, data)


def old_items(work):
    for name in ITEMS:
        path = os.path.join(work, DEST, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"old content of " + name.encode() + b"\n")


class Operation:
    """One call: what prepares its starting folder, its arguments, and the files it writes."""

    def __init__(self, name, arguments, watched, prepare=(), setup=None, items=False):
        self.name, self.arguments, self.watched = name, arguments, watched
        self.prepare, self.setup, self.items = prepare, setup, items


def list_operation(name, verb, before, after):
    prepare = [[verb.split("-")[0] + "-save", "{work}/" + LIST] + before] if before else []
    return Operation(name, [verb, "{work}/" + LIST] + after, [LIST], prepare=prepare)


OPERATIONS = [
    list_operation("list-save", "list-save", ["com.example.a", "com.example.b"], ["com.example.c"]),
    list_operation("list-first-save", "list-save", None, ["com.example.a", "com.example.b"]),
    list_operation("list-remove", "list-remove", ["com.example.a", "com.example.b", "com.example.c"],
                   ["com.example.b"]),
    list_operation("history-save", "history-save", ["com.example.a"], ["com.example.b"]),
    list_operation("history-first-save", "history-save", None, ["com.example.a"]),
    list_operation("history-remove", "history-remove", ["com.example.a", "com.example.b"], ["com.example.a"]),
    Operation("config-value", ["config-value", "Download", "SavePath", "d:/new"], [INI],
              prepare=[["config-value", "Download", "SavePath", "c:/old"]]),
    Operation("config-first-value", ["config-value", "Download", "SavePath", "d:/new"], [INI]),
    Operation("settings", ["settings", "2"], [INI], prepare=[["settings", "1"]]),
    Operation("default-ini", ["default-ini"], [INI], prepare=[["settings", "1"]]),
    Operation("extract-over-existing", ["extract", "{work}/" + DEST, "{top}/archive.zip"],
              [DEST + "/" + name for name in ITEMS], setup=old_items, items=True),
    Operation("extract-into-empty", ["extract", "{work}/" + DEST, "{top}/archive.zip"],
              [DEST + "/" + name for name in ITEMS], setup=lambda work: os.makedirs(os.path.join(work, DEST)),
              items=True),
]


# The operations whose checks are also run over edited traces that must fail.
CONTROLLED = ("list-save", "config-value", "extract-over-existing", "extract-into-empty")


def snapshot(root):
    """{relative path: bytes} of the files below root, the driver excepted; and the folders."""
    files, folders = {}, set()
    for folder, subfolders, names in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        if rel_folder != ".":
            folders.add(rel_folder)
        for name in names:
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if rel.startswith(HOST + "/anomaly_driver"):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                files[rel] = f.read()
    return files, folders


def replay(start_files, start_folders, ops):
    """The files and folders after `ops` on the starting state: {path: bytes}, {folders}."""
    names, contents, folders = {}, {}, set(start_folders)
    for number, (path, data) in enumerate(sorted(start_files.items()), start=1):
        names[path], contents[number] = number, bytearray(data)
    for op in ops:
        if op.kind == "create":
            names[op.path] = op.inode
            contents.setdefault(op.inode, bytearray())
        elif op.kind == "truncate":
            data = contents.setdefault(op.inode, bytearray())
            del data[op.size:]
            data.extend(bytes(op.size - len(data)))
        elif op.kind == "write":
            data = contents.setdefault(op.inode, bytearray())
            offset = len(data) if op.offset < 0 else op.offset
            if len(data) < offset:
                data.extend(bytes(offset - len(data)))
            data[offset:offset + len(op.data)] = op.data
        elif op.kind == "rename":
            names.pop(op.path, None)
            names[op.target] = op.inode
        elif op.kind == "unlink":
            names.pop(op.path, None)
        elif op.kind == "mkdir":
            folders.add(op.path)
    files = {}
    for path, inode in names.items():
        parent = os.path.dirname(path)
        if parent == "" or parent in folders:
            files[path] = bytes(contents.get(inode, b""))
    return files, folders


def build_state(start_root, state_root, start_files, files, folders):
    """The state on disk: a copy of the starting folder with the replayed changes."""
    shutil.rmtree(state_root, ignore_errors=True)
    shutil.copytree(start_root + ".start", state_root)
    for folder in sorted(folders):
        os.makedirs(os.path.join(state_root, folder), exist_ok=True)
    for path in start_files:
        if path not in files:
            os.unlink(os.path.join(state_root, path))
    for path, data in files.items():
        if start_files.get(path) != data:
            with open(os.path.join(state_root, path), "wb") as out:
                out.write(data)


def read_state(state_root):
    files, _ = snapshot(state_root)
    return files


class Expectations:
    """What each watched file may hold: its old content, what the call renamed onto it, nothing after the call
    removed it; and what the call left."""

    def __init__(self, operation, start_files, start_folders, ops, final_files):
        self.operation, self.start_files, self.final_files = operation, start_files, final_files
        self.allowed = {path: {start_files.get(path)} for path in operation.watched}
        for end, op in enumerate(ops):
            if op.kind == "rename" and op.target in self.allowed:
                files, _ = replay(start_files, start_folders, ops[:end + 1])
                self.allowed[op.target].add(files.get(op.target))
            elif op.kind == "unlink" and op.path in self.allowed:
                self.allowed[op.path].add(None)
        if operation.items:
            for path in operation.watched:
                self.allowed[path] |= {None, final_files.get(path)}

    def faults(self, files, returned, model):
        out = []
        for path in self.operation.watched:
            got = files.get(path)
            new_item = self.operation.items and self.start_files.get(path) is None
            if new_item and model == "pessimistic" and written_out_in_part(got, self.final_files.get(path)):
                continue
            if got not in self.allowed[path]:
                out.append(f"{path}: {describe(got)}, neither old nor a whole new version")
            elif returned and got != self.final_files.get(path) and not (new_item and model != "killed"):
                out.append(f"{path}: {describe(got)} after the call returned, not its final content")
        for path, data in files.items():
            if path in self.allowed or TEMPORARY.match(os.path.basename(path)):
                continue
            if self.start_files.get(path) != data:
                out.append(f"{path}: unexpected file ({describe(data)})")
        return out


def written_out_in_part(got, final):
    """Absent, or no longer than `final`, each byte either its own or zero: what a disk that stops keeps of a file
    that was not flushed."""
    if got is None:
        return True
    if final is None or len(got) > len(final):
        return False
    return all(g == f or g == 0 for g, f in zip(got, final))


def describe(data):
    if data is None:
        return "absent"
    if data and not data.strip(b"\0"):
        return f"{len(data)} zero bytes"
    return f"{len(data)} bytes"


def expand(arguments, work):
    """{work}: the operation's folder; {top}: the folder above it, where the archive lies."""
    return [a.format(work=work, top=os.path.dirname(work)) for a in arguments]


def run_driver(driver_copy, arguments, work, env):
    done = subprocess.run([driver_copy] + expand(arguments, work), cwd=work, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{arguments}: status {done.returncode}: {done.stderr.decode(errors='replace')}")


def prepare(operation, driver, top):
    """A fresh folder for `operation` with its starting files; returns (work, driver copy)."""
    work = os.path.join(top, operation.name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, HOST))
    os.makedirs(os.path.join(work, os.path.dirname(LIST)))
    driver_copy = os.path.join(work, HOST, "anomaly_driver")
    shutil.copy2(driver, driver_copy)  # the INI lies beside the executable as the system names it
    make_archive(os.path.join(top, "archive.zip"))
    if operation.setup:
        operation.setup(work)
    return work, driver_copy


def environment():
    env = dict(os.environ)
    # LeakSanitizer stops the process with ptrace, which strace holds.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


def check_trace(operation, work, start_files, start_folders, ops, expectations, keep=None):
    """Every state of every model: {model: (crash points, distinct states, faults)}."""
    results = {}
    state_root = os.path.join(os.path.dirname(work), operation.name + ".state")
    for model, states in crash_models.MODELS.items():
        seen, faults = set(), []
        for end, persisted in states(ops):
            files, folders = replay(start_files, start_folders, persisted)
            returned = end == len(ops)
            key = (returned, tuple(sorted((p, hashlib.sha1(d).hexdigest()) for p, d in files.items())),
                   tuple(sorted(folders)))
            if key in seen:
                continue
            seen.add(key)
            build_state(work, state_root, start_files, files, folders)
            found = expectations.faults(read_state(state_root), returned, model)
            if found and len(faults) < 5:
                faults.append(f"after {end} of {len(ops)} operations: " + "; ".join(found))
                if keep:
                    shutil.copytree(state_root, os.path.join(keep, f"{operation.name}-{model}-{len(faults)}"))
            elif found and faults[-1] != "...":
                faults.append("...")
        results[model] = (len(ops) + 1, len(seen), faults)
    shutil.rmtree(state_root, ignore_errors=True)
    return results


def without_flushes(ops):
    return [op for op in ops if op.kind not in ("fsync", "fsync_dir", "syncfs")]


def in_place(ops, watched):
    """The same data written straight into the watched files: opened with truncation, no temporary, no rename."""
    renamed = {op.inode: op.target for op in ops if op.kind == "rename" and op.target in watched}
    target_inode = {}
    out = []
    for op in ops:
        if op.kind == "create" and op.inode in renamed:
            out.append(fs_trace.Op("truncate", inode=op.inode, size=0))
            out.append(fs_trace.Op("rename", path=op.path, target=renamed[op.inode], inode=op.inode))
            target_inode[op.inode] = renamed[op.inode]
        elif op.kind == "rename" and op.inode in target_inode:
            continue
        else:
            out.append(op)
    # The rename now stands at the creation: the name holds the file from its first byte on.
    return out


def record_operation(operation, driver, top):
    work, driver_copy = prepare(operation, driver, top)
    env = environment()
    for arguments in operation.prepare:
        run_driver(driver_copy, arguments, work, env)
    start_files, start_folders = snapshot(work)
    shutil.copytree(work, work + ".start", ignore=shutil.ignore_patterns("anomaly_driver*"))
    command = [driver_copy] + expand(operation.arguments, work)
    status, text, _ = fs_trace.record(command, os.path.join(top, operation.name + ".trace"), work, env)
    ops = fs_trace.parse(text, work, start_files, work)
    final_files, _ = snapshot(work)
    return work, start_files, start_folders, ops, final_files, status


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("driver")
    parser.add_argument("operations", nargs="*", help="names of operations (default: all)")
    parser.add_argument("--keep", help="copy faulty states into this folder")
    parser.add_argument("--no-controls", action="store_true")
    args = parser.parse_intermixed_args()
    if shutil.which("strace") is None:
        sys.exit("strace is missing: scripts/setup installs it")
    chosen = [op for op in OPERATIONS if not args.operations or op.name in args.operations]
    failed = False
    with tempfile.TemporaryDirectory(prefix="kiv-crash-states-") as top:
        for operation in chosen:
            work, start_files, start_folders, ops, final_files, status = record_operation(
                operation, os.path.abspath(args.driver), top)
            if status != 0:
                print(f"FAIL {operation.name}: the call failed (status {status})")
                failed = True
                continue
            # What the call renamed into place, as recorded, is what a whole new version can be.
            expectations = Expectations(operation, start_files, start_folders, ops, final_files)
            results = check_trace(operation, work, start_files, start_folders, ops, expectations, args.keep)
            summary = ", ".join(f"{model} {states}" for model, (_, states, _) in results.items())
            faulty = {model: faults for model, (_, _, faults) in results.items() if faults}
            print(f"{'FAIL' if faulty else 'ok  '} {operation.name}: {len(ops)} operations, {len(ops) + 1} crash points; "
                  f"distinct states checked: {summary}")
            for model, faults in faulty.items():
                failed = True
                for fault in faults:
                    print(f"       {model}: {fault}")
            if args.no_controls or operation.name not in CONTROLLED:
                continue
            # The checker's teeth: the same call without its flushes, and written in place (new items are not
            # flushed anyway).
            controls = {"without flushes": (without_flushes(ops), ("ext4", "pessimistic")),
                        "in place": (in_place(without_flushes(ops), operation.watched), ("killed", "ext4"))}
            if operation.name == "extract-into-empty":
                del controls["without flushes"]
            for control, (edited, must_fail) in controls.items():
                results = check_trace(operation, work, start_files, start_folders, edited, expectations)
                caught = [m for m in must_fail if results[m][2]]
                verdict = "ok  " if caught == list(must_fail) else "FAIL"
                failed |= verdict == "FAIL"
                counts = ", ".join(f"{m} {len(results[m][2])}{'+' if '...' in results[m][2] else ''} faulty"
                                   for m in results)
                print(f"{verdict} control {operation.name} {control}: {counts} (must fail: {', '.join(must_fail)})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
