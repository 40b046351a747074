#!/usr/bin/env python3
"""check_xp_floor.py against images made to break the floor, one way each:
it must fail each for that reason and no other. And its reference lists
against names checked by hand (README.md).

  check_xp_floor_test.py --objdump PATH --nm PATH NAME=IMAGE...
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The failures each image must get, as patterns of the lines after "FAIL: ".
EXPECTED = {
    "vista_import": [r"imports a function Windows XP SP3 lacks: KERNEL32\.dll!GetTickCount64"],
    "vista_delay_import": [r"imports a function Windows XP SP3 lacks: KERNEL32\.dll!GetTickCount64 \(delay-load\)"],
    "ordinal_import": [r"imports by ordinal: KERNEL32\.dll!#1"],
    "other_dll": [r"imports from ADVAPI32\.dll, which it may not: ADVAPI32\.dll!GetUserNameA"],
    "new_versions": [r"operating system version 6\.0 is above 5\.1", r"subsystem version 6\.0 is above 5\.1"],
    "tls_data": [r"native TLS variables: _tls_counter",
                 r"native TLS data: a template of \d+ bytes, \d+ bytes of zero fill"],
    "tls_callback": [r"a TLS callback of its own: _OnThread@12 at 0x[0-9a-f]+"],
    "sse2": [r"instructions beyond the P6 in _Scale: .*mulsd"],
}

# Names checked by hand in the public references, against the lists.
ON_XP = {
    "kernel32-xp-sp3.txt": ["GetFileSizeEx", "MoveFileExW", "FlushFileBuffers", "TlsAlloc", "GetDiskFreeSpaceExW",
                            "GetTickCount", "QueryPerformanceCounter", "GetModuleHandleExW", "AddVectoredExceptionHandler"],
    "msvcrt-xp-sp3.txt": ["_vsnwprintf", "_wfopen", "_fstat64", "_filelengthi64", "_get_heap_handle", "_onexit", "malloc"],
}
NOT_ON_XP = {
    "kernel32-xp-sp3.txt": ["GetTickCount64", "InitializeConditionVariable", "AcquireSRWLockExclusive",
                            "GetFileInformationByHandleEx", "InitOnceExecuteOnce", "FlsAlloc", "GetThreadId",
                            "GetSystemTimePreciseAsFileTime", "GetConsoleProcessList"],
    "msvcrt-xp-sp3.txt": ["_wfopen_s", "_create_locale", "_vsnwprintf_s", "_abs64", "__CxxFrameHandler2"],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("images", nargs="+")
    args = parser.parse_args()
    images = dict(pair.split("=", 1) for pair in args.images)
    problems = []
    if sorted(images) != sorted(EXPECTED):
        problems.append("images given: %s; cases: %s" % (sorted(images), sorted(EXPECTED)))

    for name, patterns in EXPECTED.items():
        if name not in images:
            continue
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_xp_floor.py"), "--objdump", args.objdump,
                              "--nm", args.nm, images[name]], capture_output=True, text=True)
        failures = [line.split("FAIL: ", 1)[1] for line in run.stdout.splitlines() if "FAIL: " in line]
        if run.returncode != 1:
            problems.append("%s: the check exited with %d" % (name, run.returncode))
        for pattern in patterns:
            if not any(re.fullmatch(pattern, failure) for failure in failures):
                problems.append("%s: no failure matches %r" % (name, pattern))
        for failure in failures:
            if not any(re.fullmatch(pattern, failure) for pattern in patterns):
                problems.append("%s: a failure for another reason: %s" % (name, failure))
        if run.stderr.strip():
            problems.append("%s: %s" % (name, run.stderr.strip()))
        print("%s: %s" % (name, "; ".join(failures) or "no failure"))

    for list_name in ON_XP:
        with open(os.path.join(HERE, list_name), encoding="ascii") as f:
            names = {line.strip() for line in f}
        problems += ["%s lacks %s" % (list_name, n) for n in ON_XP[list_name] if n not in names]
        problems += ["%s holds %s" % (list_name, n) for n in NOT_ON_XP[list_name] if n in names]

    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
