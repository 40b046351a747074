"""The states a crash can leave after a recorded sequence of operations
(fs_trace.Op), under three models of what reaches the disk.

- killed: the process is killed, the system goes on: everything the process
  issued persists, in order. A state per prefix of the operations.
- ext4: ext4 with data=ordered, as the system stops. Operations on folders
  (create, rename, unlink, mkdir) reach the journal in order, and an fsync
  commits all issued so far; a file's data persists before a rename of it
  (ext4's auto_da_alloc); other data may be cut after any whole write, or
  half-way through one (a block boundary), but never holds bytes that were
  not written there.
- pessimistic: only fsync and fdatasync of a file make its data persist, and
  only fsync of a folder makes its entries persist (syncfs does both for
  everything issued before it); anything else may be
  lost independently, and a write that is not synced may be lost, persist
  as zeros, or be torn (its first half, the rest zeros).

A state is a list of operations to replay, some writes changed by their fate.
"""

import itertools

# More unordered folder operations than this at one crash point: not every
# subset, but the prefixes, the suffixes, each one alone and each one left
# out.
MAX_FREE_FOLDER_OPS_FOR_ALL_SUBSETS = 8


def killed_process_states(ops):
    for end in range(len(ops) + 1):
        yield end, ops[:end]


def _last_index(ops, predicate):
    for index in range(len(ops) - 1, -1, -1):
        if predicate(ops[index]):
            return index
    return -1


def _write_fates(writes, fate):
    """The writes of one file after `fate`: all, lost, zero, torn, or ('prefix', n[, half])."""
    if fate == "all":
        return list(writes)
    if fate == "lost":
        return []
    if fate == "zero":
        return [_with_data(w, bytes(len(w.data))) for w in writes]
    if fate == "torn":
        out = []
        total = sum(len(w.data) for w in writes)
        kept = total // 2
        for w in writes:
            take = min(kept, len(w.data))
            out.append(_with_data(w, w.data[:take] + bytes(len(w.data) - take)))
            kept -= take
        return out
    _, count, half = fate
    out = list(writes[:count])
    if half and count < len(writes):
        w = writes[count]
        out.append(_with_data(w, w.data[:(len(w.data) // 2) // 4096 * 4096]))
    return out


def _with_data(write, data):
    return type(write)(write.kind, inode=write.inode, offset=write.offset, data=data)


def _assemble(issued, kept_folder_ops, data_by_inode):
    """The operations of `issued` that persist: the folder operations kept, the other operations that are not
    writes, and each file's writes as given (in the place of its first write)."""
    out, placed = [], set()
    for index, op in enumerate(issued):
        if op.is_directory_op:
            if index in kept_folder_ops:
                out.append(op)
        elif op.kind == "write":
            if op.inode not in placed:
                placed.add(op.inode)
                out.extend(data_by_inode.get(op.inode, []))
        else:
            out.append(op)
    return out


def _synced_through(issued):
    """Per file, the index of the last sync that forced its data: an fsync of it, or a syncfs after it was
    written."""
    synced, written = {}, set()
    for index, op in enumerate(issued):
        if op.kind == "write":
            written.add(op.inode)
        elif op.kind == "fsync":
            synced[op.inode] = index
        elif op.kind == "syncfs":
            for inode in written:
                synced[inode] = index
    return synced


def _writes_by_inode(issued, forced_through):
    """Per file, its forced writes (issued before its last sync) and its free ones."""
    forced, free = {}, {}
    for index, op in enumerate(issued):
        if op.kind != "write":
            continue
        target = forced if index < forced_through.get(op.inode, -1) else free
        target.setdefault(op.inode, []).append(op)
    return forced, free


def _data_choices(forced, free, fates):
    """Combinations of fates of the free writes: all persist; all take a fate; one file takes a fate, the rest
    persist."""
    combos = [{inode: "all" for inode in free}]
    for fate in fates(None):
        combos.append({inode: fate for inode in free})
    for inode in free:
        for fate in fates(free[inode]):
            combo = {other: "all" for other in free}
            combo[inode] = fate
            combos.append(combo)
    for combo in combos:
        data = {inode: list(writes) for inode, writes in forced.items()}
        for inode, fate in combo.items():
            data.setdefault(inode, []).extend(_write_fates(free[inode], fate))
        yield data


def ext4_ordered_states(ops):
    for end in range(len(ops) + 1):
        issued = ops[:end]
        committed = _last_index(issued, lambda op: op.kind in ("fsync", "fsync_dir", "syncfs"))
        folder_ops = [i for i, op in enumerate(issued) if op.is_directory_op]
        cuts = [i for i in folder_ops if i > committed]
        for cut_count in range(len(cuts) + 1):
            kept = {i for i in folder_ops if i <= committed} | set(cuts[:cut_count])
            # Data forced: before a sync of the file, or before a rename of it that persisted.
            forced_through = _synced_through(issued)
            for index, op in enumerate(issued):
                if op.kind == "rename" and index in kept:
                    forced_through[op.inode] = max(index, forced_through.get(op.inode, -1))
            forced, free = _writes_by_inode(issued, forced_through)

            def fates(writes):
                if writes is None:
                    return [("prefix", 0, False)]
                return [("prefix", n, half) for n in range(len(writes)) for half in (False, True)]

            for data in _data_choices(forced, free, fates):
                yield end, _assemble(issued, kept, data)


def _subsets(items):
    if len(items) <= MAX_FREE_FOLDER_OPS_FOR_ALL_SUBSETS:
        for size in range(len(items) + 1):
            yield from itertools.combinations(items, size)
        return
    seen = set()
    candidates = [items[:n] for n in range(len(items) + 1)] + [items[n:] for n in range(len(items) + 1)]
    candidates += [(item,) for item in items] + [tuple(i for i in items if i != item) for item in items]
    for subset in candidates:
        key = tuple(subset)
        if key not in seen:
            seen.add(key)
            yield key


def pessimistic_states(ops):
    for end in range(len(ops) + 1):
        issued = ops[:end]
        forced_folder_ops, free_folder_ops = set(), []
        for index, op in enumerate(issued):
            if not op.is_directory_op:
                continue
            synced = any(later.kind == "syncfs" or (later.kind == "fsync_dir" and later.path in op.folders())
                         for later in issued[index + 1:])
            (forced_folder_ops.add if synced else free_folder_ops.append)(index)
        forced, free = _writes_by_inode(issued, _synced_through(issued))
        for subset in _subsets(free_folder_ops):
            kept = forced_folder_ops | set(subset)
            for data in _data_choices(forced, free, lambda writes: ["lost", "zero", "torn"]):
                yield end, _assemble(issued, kept, data)


MODELS = {"killed": killed_process_states, "ext4": ext4_ordered_states, "pessimistic": pessimistic_states}
