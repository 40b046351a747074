#!/usr/bin/env python3
"""Checks that 32-bit Windows images load and run on Windows XP SP3 and a
P6-class processor: a loader refuses an image whose imports its system DLLs
lack, so every import must be in the lists beside this file (README.md).

  check_xp_floor.py [options] IMAGE...

Each image fails on:
  - an import (ordinary or delay-load) from a DLL not allowed (--allow-dll),
    by ordinal, or of a function XP SP3's KERNEL32.dll or msvcrt.dll lacks;
  - operating system or subsystem version fields above 5.1;
  - native TLS: TLS data in the TLS template, or a TLS callback that is not
    the mingw-w64 runtime's own (the pre-Vista loader sets up no TLS for a
    DLL loaded by LoadLibrary);
  - instructions beyond the P6 (MMX, SSE, SSE2 and later) outside the
    functions that dispatch on CPUID (--dispatch), found by objdump.
Options:
  --symbols IMAGE=FILE   where IMAGE's symbols are (a debug file, or the
                         unstripped image of the same code); default: IMAGE
  --objdump PATH, --nm PATH   the binutils of the target (default i686-w64-mingw32-*)
  --no-instructions      skip the instruction check (objdump)
"""
import argparse
import bisect
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_VERSION = (5, 1)

# The reference lists by DLL, lower-case.
REFERENCE_LISTS = {"kernel32.dll": "kernel32-xp-sp3.txt", "msvcrt.dll": "msvcrt-xp-sp3.txt"}

# Code that tests CPUID before it runs what it guards: libdeflate's x86
# routines and its BMI2 decompressor, chosen at run time (lib/x86/), and
# mingw-w64's <fenv.h> functions, which touch MXCSR only when
# __mingw_has_sse() says so.
DEFAULT_DISPATCH = (r"^_*(crc32|adler32)_x86_\w+$|^_*deflate_decompress_bmi2$"
                    r"|^_*(libdeflate_init_x86_cpu_features|get_x86_cpu_features|read_xcr)$"
                    r"|^_fe(clearexcept|getenv|getexceptflag|setenv|setexceptflag|setround|testexcept)$")

# TLS callbacks of mingw-w64's runtime (tlssup.c) and of winpthreads: its DLL
# entry code runs the first itself, the others only clean up after threads.
RUNTIME_TLS_CALLBACKS = {"___dyn_tls_init@12", "___dyn_tls_dtor@12", "___dyn_tls_pthread@12"}
# The runtime's two markers around the TLS template.
RUNTIME_TLS_MARKERS = {"___tls_start__", "___tls_end__", "__tls_start", "__tls_end"}

# Not tzcnt: GCC writes "rep bsf" where any result for zero will do, which a
# processor without BMI1 runs as bsf.
REGISTERS_BEYOND_P6 = re.compile(r"%(x|y|z)mm\d+|%mm[0-7]\b|%k[0-7]\b")
MNEMONICS_BEYOND_P6 = {
    "lfence", "mfence", "sfence", "clflush", "clflushopt", "movnti", "maskmovq", "ldmxcsr", "stmxcsr",
    "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2", "prefetchw", "popcnt", "lzcnt",
    "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "mulx", "pdep", "pext", "rorx", "sarx", "shlx",
    "shrx", "movbe", "adcx", "adox", "crc32", "rdrand", "rdseed", "xgetbv", "emms",
}


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an MZ image")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", d, pe + 4)
        if machine != 0x14C:
            raise ValueError("not an i386 image (machine 0x%x)" % machine)
        opt = pe + 24
        if struct.unpack_from("<H", d, opt)[0] != 0x10B:
            raise ValueError("not a PE32 image")
        self.image_base = struct.unpack_from("<I", d, opt + 28)[0]
        self.os_version = struct.unpack_from("<HH", d, opt + 40)
        self.subsystem_version = struct.unpack_from("<HH", d, opt + 48)
        count = struct.unpack_from("<I", d, opt + 92)[0]
        self.directories = [struct.unpack_from("<II", d, opt + 96 + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw = struct.unpack_from("<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), va, max(vsize, raw_size), raw, raw_size))

    def is_dll(self):
        return bool(self.characteristics & 0x2000)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, va, size, raw, raw_size in self.sections:
            if va <= rva < va + size:
                if rva - va >= raw_size:
                    return None  # inside the section's zero fill
                return raw + rva - va
        raise ValueError("RVA 0x%x lies in no section" % rva)

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def bytes_at(self, rva, size):
        start = self.offset(rva)
        return b"\0" * size if start is None else self.data[start:start + size]

    def thunks(self, rva):
        """(name, None) or (None, ordinal) for each entry of a name table."""
        while True:
            value = self.u32(rva)
            if value == 0:
                return
            yield (None, value & 0xFFFF) if value & 0x80000000 else (self.string(value + 2), None)
            rva += 4

    def imports(self, delay_descriptors=()):
        """[(dll, name, ordinal, delay_loaded)], with the delay-load
        descriptors at the RVAs given besides those of the data directory."""
        found = []
        rva, size = self.directory(1)
        while rva and size:
            lookup, _, _, name, first = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if name == 0:
                break
            for entry, ordinal in self.thunks(lookup or first):
                found.append((self.string(name), entry, ordinal, False))
            rva += 20
        rva, size = self.directory(13)
        descriptors = []
        while rva and size and struct.unpack_from("<I", self.data, self.offset(rva) + 4)[0]:
            descriptors.append(rva)
            rva += 32
        for rva in sorted(set(descriptors) | set(delay_descriptors)):
            attributes, name, _, _, names = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            # Attribute bit 0 clear: the old form, with addresses in place of RVAs.
            shift = 0 if attributes & 1 else self.image_base
            for entry, ordinal in self.thunks_delay(names - shift, shift):
                found.append((self.string(name - shift), entry, ordinal, True))
        return found

    def thunks_delay(self, rva, shift):
        while True:
            value = self.u32(rva)
            if value == 0:
                return
            yield (None, value & 0xFFFF) if value & 0x80000000 else (self.string(value - shift + 2), None)
            rva += 4

    def tls(self):
        """(template bytes, zero fill, [callback addresses]) or None"""
        rva, size = self.directory(9)
        if not rva:
            return None
        start, end, _, callbacks, zero_fill, _ = struct.unpack_from("<IIIIII", self.data, self.offset(rva))
        template = self.bytes_at(start - self.image_base, end - start) if end > start else b""
        found = []
        while callbacks:
            address = self.u32(callbacks - self.image_base)
            if address == 0:
                break
            found.append(address)
            callbacks += 4
        return template, zero_fill, found, (start, end)


def same_code(image, other):
    """False when other holds code (not a debug file's empty sections) and
    it is not image's."""
    for name, _, _, raw, raw_size in other.sections:
        if name == ".text" and raw_size:
            mine = [(r, size) for n, _, _, r, size in image.sections if n == ".text"]
            return bool(mine) and image.data[mine[0][0]:mine[0][0] + mine[0][1]] == other.data[raw:raw + raw_size]
    return True


def read_list(name):
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def symbols_of(nm, path):
    """[(address, name)] sorted, from the target's nm."""
    out = subprocess.run([nm, "--defined-only", "-n", path], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            found.append((int(parts[0], 16), parts[2]))
    return found


def instruction_failures(objdump, path, symbols, dispatch):
    """Instructions beyond the P6 outside the dispatching functions, by function."""
    addresses = [address for address, _ in symbols]
    out = subprocess.run([objdump, "-d", "-j", ".text", "--no-show-raw-insn", "-w", path],
                         check=True, capture_output=True, text=True).stdout
    hits = {}
    for line in out.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\s+(\S+)(.*)$", line)
        if not m:
            continue
        mnemonic, operands = m.group(2), m.group(3)
        if mnemonic in ("rep", "repz", "repnz", "lock", "data16") and operands.split():
            mnemonic = operands.split()[0]
        if not (REGISTERS_BEYOND_P6.search(operands) or mnemonic in MNEMONICS_BEYOND_P6):
            continue
        address = int(m.group(1), 16)
        i = bisect.bisect_right(addresses, address) - 1
        owner = symbols[i][1] if i >= 0 else "?"
        if owner.startswith("."):
            continue  # tables of data the linker put in .text (.gcc_except_table)
        if re.search(dispatch, owner):
            continue
        hits.setdefault(owner, []).append(mnemonic)
    return hits


def check(path, args, lists):
    failures = []
    image = Image(path)
    for field, value in (("operating system", image.os_version), ("subsystem", image.subsystem_version)):
        if tuple(value) > MAX_VERSION:
            failures.append("%s version %d.%d is above %d.%d" % ((field,) + tuple(value) + MAX_VERSION))

    symbol_file = args.symbols.get(path, path)
    symbols = symbols_of(args.nm, symbol_file)
    if symbol_file != path and not same_code(image, Image(symbol_file)):
        return failures + ["the symbols of %s describe other code" % symbol_file], "", {}
    # GNU ld leaves the delay-load directory empty: dlltool's descriptors are
    # found by their names.
    delay = [address - image.image_base for address, name in symbols
             if name.startswith("__DELAY_IMPORT_DESCRIPTOR_")]

    allowed = {dll.lower() for dll in args.allow_dll}
    by_dll = {}
    for dll, name, ordinal, delayed in image.imports(delay):
        key = dll.lower()
        by_dll.setdefault(dll, []).append(name or "#%d" % ordinal)
        where = "%s!%s%s" % (dll, name or "#%d" % ordinal, " (delay-load)" if delayed else "")
        if key not in allowed:
            failures.append("imports from %s, which it may not: %s" % (dll, where))
        elif ordinal is not None:
            failures.append("imports by ordinal: " + where)
        elif key in lists and name not in lists[key]:
            failures.append("imports a function Windows XP SP3 lacks: " + where)

    tls = image.tls()
    if tls:
        template, zero_fill, callbacks, (start, end) = tls
        names = {address: name for address, name in symbols}
        if symbols:
            inside = [n for a, n in symbols
                      if start <= a < end and n not in RUNTIME_TLS_MARKERS and not n.startswith(".")]
            if inside:
                failures.append("native TLS variables: " + ", ".join(sorted(set(inside))))
        if zero_fill or any(template) or len(template) > 8:
            failures.append("native TLS data: a template of %d bytes, %d bytes of zero fill" % (len(template), zero_fill))
        for address in callbacks:
            name = names.get(address)
            if not symbols:
                continue  # without symbols a callback cannot be told from the runtime's
            if name not in RUNTIME_TLS_CALLBACKS:
                failures.append("a TLS callback of its own: %s at 0x%x" % (name or "?", address))

    if not args.no_instructions:
        for owner, mnemonics in sorted(instruction_failures(args.objdump, path, symbols, args.dispatch).items()):
            failures.append("instructions beyond the P6 in %s: %s" % (owner, ", ".join(sorted(set(mnemonics)))))

    summary = "; ".join("%s %d" % (dll, len(names)) for dll, names in by_dll.items())
    return failures, summary, by_dll


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("images", nargs="+")
    parser.add_argument("--allow-dll", action="append", default=None)
    parser.add_argument("--symbols", action="append", default=[])
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--nm", default="i686-w64-mingw32-nm")
    parser.add_argument("--dispatch", default=DEFAULT_DISPATCH)
    parser.add_argument("--no-instructions", action="store_true")
    parser.add_argument("--list-imports", action="store_true", help="print every import")
    args = parser.parse_args()
    args.allow_dll = args.allow_dll or ["KERNEL32.dll", "msvcrt.dll"]
    args.symbols = dict(pair.split("=", 1) for pair in args.symbols)
    lists = {dll: read_list(name) for dll, name in REFERENCE_LISTS.items()}
    status = 0
    for path in args.images:
        try:
            failures, summary, by_dll = check(path, args, lists)
        except (ValueError, struct.error, subprocess.CalledProcessError) as error:
            failures, summary, by_dll = ["cannot be read: %s" % error], "", {}
        name = os.path.basename(path)
        if args.list_imports:
            for dll, names in by_dll.items():
                print("%s: %s: %s" % (name, dll, " ".join(sorted(names))))
        if failures:
            status = 1
            for failure in failures:
                print("%s: FAIL: %s" % (name, failure))
        else:
            print("%s: loads on Windows XP SP3 (imports: %s)" % (name, summary))
    return status


if __name__ == "__main__":
    sys.exit(main())
