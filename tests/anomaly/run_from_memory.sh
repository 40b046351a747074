#!/bin/sh
# Runs PROGRAM [ARGS...] from a copy in a folder of its own on a memory file
# system, with its temporary files there too, when one with room is mounted
# at /dev/shm; otherwise where it lies. The program replaces files thousands
# of times, and on a disk mounted with "discard" each replaced file costs
# milliseconds. Its configuration file lies beside the copy.
program=$1
shift
memory=/dev/shm
free_kib=$(df -Pk "$memory" 2>/dev/null | awk 'NR == 2 { print $4 }')
if [ -d "$memory" ] && [ -w "$memory" ] && [ "${free_kib:-0}" -ge 1048576 ]; then
  dir=$(mktemp -d "$memory/kiv-allocation.XXXXXX") || exit 1
  cp "$program" "$dir/" || exit 1
  status=0
  TMPDIR=$dir "$dir/$(basename "$program")" "$@" || status=$?
  rm -rf "$dir"
  exit "$status"
fi
exec "$program" "$@"
