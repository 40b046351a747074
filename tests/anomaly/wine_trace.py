#!/usr/bin/env python3
"""The order of the DLL's file-system calls under Wine, for the README's note.

Runs anomaly_driver.exe of a Windows build once per operation (the
operations of crash_states.py), under `strace -f` of the wine process and
of a wineserver started for it (the server does the renames and the
flushes), and prints the calls below the operation's folder in order:
FlushFileBuffers shows as fsync, MoveFileExW as rename. Wine cannot say what
NTFS would persist; this shows only the order the DLL asks for.

  [WINEPREFIX=...] wine_trace.py WINDOWS_BUILD_DIR [OPERATION...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_states  # noqa: E402
import fs_trace  # noqa: E402


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def describe(op, names):
    name = names.get(op.inode, op.path)
    if op.kind == "write":
        return f"write {name} ({len(op.data)} bytes)"
    if op.kind == "fsync":
        return f"fsync {name}"
    if op.kind == "rename":
        return f"rename {op.path} -> {op.target}"
    if op.kind == "truncate":
        return f"truncate {name}"
    return f"{op.kind} {op.path}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    # The build's own prefix unless WINEPREFIX names another (one whose server nothing else uses).
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win32")
    env.setdefault("WINEPREFIX", os.path.join(build, "wineprefix"))
    with tempfile.TemporaryDirectory(prefix="kiv-wine-trace-") as top:
        for operation in crash_states.OPERATIONS:
            if wanted and operation.name not in wanted:
                continue
            work, _ = crash_states.prepare(operation, os.path.join(build, "bin", "anomaly_driver.exe"), top)
            host = os.path.join(work, crash_states.HOST)
            shutil.copy2(os.path.join(build, "bin", "KivUtils.dll"), host)
            os.replace(os.path.join(host, "anomaly_driver"), os.path.join(host, "anomaly_driver.exe"))
            driver = windows_path(os.path.join(host, "anomaly_driver.exe"))

            def wine_arguments(arguments):
                return [windows_path(a) if a.startswith("/") else a for a in crash_states.expand(arguments, work)]

            for arguments in operation.prepare:
                subprocess.run(["wine", driver] + wine_arguments(arguments), env=env, check=True,
                               stdout=subprocess.DEVNULL)
            start_files, _ = crash_states.snapshot(work)
            # A server of its own, started under strace with the program.
            subprocess.run(["wineserver", "-k"], env=env, check=False, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env, check=False)
            status, text, _ = fs_trace.record(["wine", driver] + wine_arguments(operation.arguments),
                                              os.path.join(top, operation.name + ".trace"), work, env)
            ops = fs_trace.parse(text, work, start_files, work)
            names = {}  # each file's name at the time
            print(f"{operation.name} (status {status}):")
            for op in ops:
                if op.kind == "create":
                    names[op.inode] = op.path
                print(f"  {describe(op, names)}")
                if op.kind == "rename":
                    names[op.inode] = op.target


if __name__ == "__main__":
    main()
