#!/usr/bin/env python3
"""Derives the two reference lists from their public sources (README.md).

  derive_lists.py kernel32 KERNEL32_SPEC > kernel32-xp-sp3.txt
  derive_lists.py msvcrt MSVCRT_DEF_IN > msvcrt-xp-sp3.txt
"""
import re
import sys

XP = 0x501

# ReactOS targets Server 2003 and leaves these unmarked, but the 32-bit
# Windows XP SP3 kernel32.dll has none of them.
KERNEL32_NOT_ON_XP = {
    # Server 2003 and later.
    "AddVectoredContinueHandler", "RemoveVectoredContinueHandler",
    "EnumSystemFirmwareTables", "GetSystemFirmwareTable",
    "FindFirstStreamW", "FindNextStreamW",
    "GetCurrentProcessorNumber", "GetLargePageMinimum", "GetThreadId",
    "GetProcessWorkingSetSizeEx", "SetProcessWorkingSetSizeEx",
    "GetSystemFileCacheSize", "SetSystemFileCacheSize",
    "ReOpenFile", "SetThreadStackGuarantee",
    "Wow64DisableWow64FsRedirection", "Wow64RevertWow64FsRedirection",
    # Vista and later, or on XP only in a separate download's DLL.
    "InterlockedCompareExchange64", "GetNLSVersion", "IsNLSDefinedString",
    # Declared by mingw-w64's headers only for _WIN32_WINNT >= 0x0600.
    "FlsAlloc", "FlsFree", "FlsGetValue", "FlsSetValue",
    "GetNLSVersionEx", "GetProcessIdOfThread", "SetFileCompletionNotificationModes",
}


def version_includes_xp(flag):
    low, _, high = flag.partition("-")
    if low.endswith("+"):
        return int(low[:-1], 16) <= XP
    if not high:
        return int(low, 16) == XP
    return int(low, 16) <= XP <= int(high, 16)


def kernel32(lines):
    names = set()
    for line in lines:
        if not line.startswith("@"):
            continue
        body, _, comment = line.partition(";")
        if "missing in XP SP3" in comment:
            continue
        tokens = body.split()[2:]
        flags = [t for t in tokens if t.startswith("-")]
        name = next(t for t in tokens if not t.startswith("-")).split("(")[0]
        keep = True
        for flag in flags:
            if flag.startswith("-version="):
                keep = keep and version_includes_xp(flag[len("-version="):])
            elif flag.startswith("-arch="):
                keep = keep and "i386" in flag[len("-arch="):].split(",")
        if keep and name not in KERNEL32_NOT_ON_XP:
            names.add(name)
    return names


# func.def.in's macros, as they expand for i386.
MACROS_I386 = {"F32", "F_I386", "F_X86_ANY", "F_X86_NATIVE", "F_NON_X64", "F_NON_ARM64"}
FIRST_SECTION_AFTER_XP = "These symbols were added in Windows Server 2003 OS system version"


def expand(text):
    pattern = re.compile(r"\b(F[0-9A-Z_]*)\(([^()]*)\)")
    while True:
        expanded = pattern.sub(lambda m: m.group(2) if m.group(1) in MACROS_I386 else "", text)
        if expanded == text:
            return text
        text = expanded


def msvcrt(lines):
    names = set()
    active = [True]
    for line in lines:
        if FIRST_SECTION_AFTER_XP in line:
            break
        stripped = line.strip()
        directive = re.match(r"#\s*(ifdef|ifndef|if|else|endif|include|define)\b(.*)", stripped)
        if directive:
            word, rest = directive.group(1), directive.group(2)
            if word in ("ifdef", "ifndef", "if"):
                symbols = re.findall(r"__\w+__", rest)
                value = "__i386__" in symbols
                active.append(active[-1] and (value if word != "ifndef" else not value))
            elif word == "else":
                active[-1] = not active[-1] and active[-2]
            elif word == "endif":
                active.pop()
            continue
        if not active[-1]:
            continue
        code, _, comment = stripped.partition(";")
        # A line left out the same way: "; X replaced by emu, ...".
        left_out = re.match(r"^\s*;\s*([A-Za-z_]\w*)\s*;?\s*replaced by", stripped)
        if left_out:
            names.add(left_out.group(1))
            continue
        # "i386 X replaced by emu/alias": the i386 DLL exports X, mingw-w64's
        # import library uses its own code in its place.
        if re.search(r"\bi386 \S+ replaced by", comment):
            code = code.replace("F_NON_I386(", "F_I386(")
        entry = expand(code).strip()
        if not entry or entry in ("LIBRARY", "EXPORTS") or entry.startswith("LIBRARY"):
            continue
        entry = entry.split("==")[-1].split()[0]  # "ours == theirs": the DLL exports theirs
        if not entry.startswith("?"):
            entry = re.sub(r"@\d+$", "", entry)  # stdcall decoration of the import library
        names.add(entry)
    return names


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    names = kernel32(lines) if kind == "kernel32" else msvcrt(lines)
    for name in sorted(names):
        print(name)


if __name__ == "__main__":
    main()
