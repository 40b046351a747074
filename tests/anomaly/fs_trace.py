"""The file-system calls of one process tree, as `strace -f -y -xx` records
them, turned into operations on files and folders below one root folder.

An operation names files by their path relative to the root and by an inode
number of its own (the same file keeps its number across renames), so that
a crash model can drop or keep each operation and still know which file a
write went to.
"""

import dataclasses
import os
import re
import subprocess

TRACED_CALLS = ("open,openat,creat,write,pwrite64,writev,pwritev,close,rename,renameat,renameat2,unlink,unlinkat,"
                "mkdir,mkdirat,rmdir,fsync,fdatasync,syncfs,ftruncate,truncate,lseek,dup,dup2,dup3")
STRACE = ["strace", "-f", "-qq", "-y", "-xx", "-s", "16777216", "-e", "trace=" + TRACED_CALLS]


@dataclasses.dataclass
class Op:
    """One operation. kind: create (path, inode), truncate (inode, size), write (inode, offset, data),
    rename (path -> target, inode), unlink (path, inode), mkdir (path), fsync (inode), fsync_dir (path),
    syncfs (the whole file system: every file's data and every folder's entries)."""
    kind: str
    path: str = ""
    target: str = ""
    inode: int = -1
    offset: int = 0
    data: bytes = b""
    size: int = 0

    @property
    def is_directory_op(self):
        return self.kind in ("create", "rename", "unlink", "mkdir")

    def folders(self):
        """The folders whose entries this operation changes."""
        paths = [self.path] + ([self.target] if self.kind == "rename" else [])
        return {os.path.dirname(p) for p in paths}


def record(command, trace_file, cwd, env):
    """Runs `command` under strace; returns its exit status and the trace's text."""
    done = subprocess.run(STRACE + ["-o", trace_file] + command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    with open(trace_file, "rb") as trace:
        return done.returncode, trace.read().decode("latin-1"), done.stdout.decode(errors="replace")


_ESCAPE = re.compile(r"\\x([0-9a-fA-F]{2})|\\(.)")
_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "v": "\v", "f": "\f", "\\": "\\", '"': '"', "0": "\0"}


def _unescape(text):
    return _ESCAPE.sub(lambda m: chr(int(m.group(1), 16)) if m.group(1) else _SIMPLE_ESCAPES.get(m.group(2), m.group(2)),
                       text)


def _split_arguments(text):
    """The top-level arguments of a call: commas inside quotes, brackets, braces and <...> do not split."""
    parts, depth, quoted, start, i = [], 0, False, 0, 0
    while i < len(text):
        c = text[i]
        if quoted:
            if c == "\\":
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c in "[{(<":
            depth += 1
        elif c in "]})>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
        i += 1
    parts.append(text[start:].strip())
    return parts


def _string(argument):
    """The bytes of a quoted string argument (strace's hex form)."""
    m = re.fullmatch(r'"(.*)"(\.\.\.)?', argument, re.S)
    if not m:
        raise ValueError(f"not a string: {argument[:80]}")
    if m.group(2):
        raise ValueError("a string was cut: raise strace's -s")
    return _unescape(m.group(1)).encode("latin-1")


def _descriptor(argument):
    """(number, path) of a descriptor as -y prints it: 3</a/b>, AT_FDCWD</a>."""
    m = re.match(r"(-?\d+|AT_FDCWD)(?:<(.*)>)?", argument, re.S)
    if not m:
        raise ValueError(f"not a descriptor: {argument[:80]}")
    return m.group(1), _unescape(m.group(2)) if m.group(2) is not None else None


_CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)(?:<(.*?)>)?(?:\s.*)?$", re.S)


def _calls(text):
    """(pid, name, arguments, result, result path) of each finished call, resumed calls joined."""
    pending = {}
    for line in text.splitlines():
        m = re.match(r"^(\d+)\s+(.*) <unfinished \.\.\.>$", line)
        if m:
            pending[m.group(1)] = m.group(2)
            continue
        m = re.match(r"^(\d+)\s+<\.\.\. \w+ resumed>(.*)$", line)
        if m:
            line = f"{m.group(1)} {pending.pop(m.group(1), '')}{m.group(2)}"
        m = _CALL.match(line)
        if not m:
            continue  # signals, exits
        pid, name, args, result, result_path = m.groups()
        if result == "?" or int(result) < 0:
            continue
        yield pid, name, _split_arguments(args), int(result), _unescape(result_path) if result_path else None


class _Files:
    """The names and inodes known while a trace is read, to number the inodes."""

    def __init__(self, root, start_files):
        self.root = root
        self.names = {}
        self.next_inode = 0
        # Numbered as crash_states.replay numbers them.
        for path in sorted(start_files):
            self.names[path] = self.new_inode()

    def new_inode(self):
        self.next_inode += 1
        return self.next_inode

    def relative(self, path):
        """The path below the root, or None outside it."""
        if path is None:
            return None
        path = os.path.normpath(path)
        if path == self.root:
            return ""
        if not path.startswith(self.root + os.sep):
            return None
        return path[len(self.root) + 1:]


def parse(text, root, start_files, cwd):
    """The operations below `root` (absolute) of a trace. `start_files`: the files there before, relative."""
    files = _Files(os.path.normpath(root), start_files)
    descriptors = {}  # (pid, fd) -> [inode (None for a folder), offset, append, relative path]
    ops = []

    def absolute(at, path):
        if not os.path.isabs(path):
            path = os.path.join(cwd if at[1] is None else at[1], path)
        # Folders reached through links (Wine's dosdevices\z: is "/") by their own path.
        return os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))

    def known_descriptor(pid, argument):
        """A descriptor's entry; one that came another way (Wine's server passes them) by the path -y shows."""
        number, path = _descriptor(argument)
        if number == "AT_FDCWD":
            return None
        if (pid, int(number)) in descriptors:
            return descriptors[(pid, int(number))]
        rel = files.relative(path)
        if rel is None:
            return None
        inode = files.names.get(rel)
        return [inode, -1, True, rel] if inode is not None else [None, 0, False, rel]

    for pid, name, args, result, result_path in _calls(text):
        if name in ("open", "openat", "creat"):
            if name == "openat":
                at, path, flags = _descriptor(args[0]), _string(args[1]).decode("utf-8", "replace"), args[2]
            else:
                at, path = ("AT_FDCWD", None), _string(args[0]).decode("utf-8", "replace")
                flags = "O_WRONLY|O_CREAT|O_TRUNC" if name == "creat" else args[1]
            rel = files.relative(result_path or absolute(at, path))
            if rel is None:
                continue
            if "O_DIRECTORY" in flags:
                descriptors[(pid, result)] = [None, 0, False, rel]
                continue
            if "O_WRONLY" not in flags and "O_RDWR" not in flags:
                descriptors[(pid, result)] = [files.names.get(rel, -1), 0, False, rel]
                continue
            inode = files.names.get(rel)
            if inode is None:
                inode = files.new_inode()
                files.names[rel] = inode
                ops.append(Op("create", path=rel, inode=inode))
            elif "O_TRUNC" in flags:
                ops.append(Op("truncate", inode=inode, size=0))
            descriptors[(pid, result)] = [inode, 0, "O_APPEND" in flags, rel]
        elif name in ("write", "pwrite64", "writev", "pwritev"):
            known = known_descriptor(pid, args[0])
            if not known or known[0] is None:
                continue
            if name in ("writev", "pwritev"):
                data = b"".join(_string(m) for m in re.findall(r'iov_base=("(?:[^"\\]|\\.)*")', args[1]))
            else:
                data = _string(args[1])
            data = data[:result]
            if name.startswith("pwrite"):
                offset = int(args[-1])
            elif known[2] or known[1] < 0:
                offset = -1  # the end, whatever it is then
            else:
                offset = known[1]
                known[1] += len(data)
            ops.append(Op("write", inode=known[0], offset=offset, data=data))
        elif name == "lseek":
            fd, _ = _descriptor(args[0])
            if (pid, int(fd)) in descriptors:
                descriptors[(pid, int(fd))][1] = result
        elif name == "ftruncate":
            fd, _ = _descriptor(args[0])
            known = descriptors.get((pid, int(fd)))
            if known and known[0] is not None:
                ops.append(Op("truncate", inode=known[0], size=int(args[1])))
        elif name in ("fsync", "fdatasync"):
            known = known_descriptor(pid, args[0])
            if known is None:
                continue
            if known[0] is None:
                ops.append(Op("fsync_dir", path=known[3]))
            else:
                ops.append(Op("fsync", inode=known[0]))
        elif name == "syncfs":
            if known_descriptor(pid, args[0]) is not None:
                ops.append(Op("syncfs"))
        elif name == "close":
            fd, _ = _descriptor(args[0])
            descriptors.pop((pid, int(fd)), None)
        elif name in ("dup", "dup2", "dup3"):
            fd, _ = _descriptor(args[0])
            if (pid, int(fd)) in descriptors:
                descriptors[(pid, result)] = descriptors[(pid, int(fd))]
        elif name in ("rename", "renameat", "renameat2"):
            if name == "rename":
                source = absolute(("AT_FDCWD", None), _string(args[0]).decode())
                target = absolute(("AT_FDCWD", None), _string(args[1]).decode())
            else:
                source = absolute(_descriptor(args[0]), _string(args[1]).decode())
                target = absolute(_descriptor(args[2]), _string(args[3]).decode())
            source, target = files.relative(source), files.relative(target)
            if source is None or target is None:
                continue
            inode = files.names.pop(source, None)
            if inode is None:
                continue
            files.names[target] = inode
            ops.append(Op("rename", path=source, target=target, inode=inode))
        elif name in ("unlink", "unlinkat", "rmdir"):
            if name == "unlinkat":
                path = absolute(_descriptor(args[0]), _string(args[1]).decode())
            else:
                path = absolute(("AT_FDCWD", None), _string(args[0]).decode())
            rel = files.relative(path)
            if rel not in files.names or name == "rmdir" or "AT_REMOVEDIR" in args[-1]:
                continue
            ops.append(Op("unlink", path=rel, inode=files.names.pop(rel)))
        elif name in ("mkdir", "mkdirat"):
            if name == "mkdirat":
                path = absolute(_descriptor(args[0]), _string(args[1]).decode())
            else:
                path = absolute(("AT_FDCWD", None), _string(args[0]).decode())
            rel = files.relative(path)
            if rel:
                ops.append(Op("mkdir", path=rel))
    return ops
