#!/usr/bin/env bash
# Checks that the shared object exports exactly the names of the module
# definition file, as C functions.
set -euo pipefail
so=$1 def=$2
. "$(dirname "$0")/def_names.sh"

exports=$(nm -D --defined-only "$so" | awk '$2 == "T" || $2 == "W" || $2 == "i" { print $3 }' | sed 's/@.*//' | sort)
expected=$(def_names "$def")
if [ "$exports" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$exports") >&2 || true
  echo "FAIL: exported names differ from the module definition file" >&2
  exit 1
fi
other=$(nm -D --defined-only "$so" | awk '$2 != "T" && $2 != "W" && $2 != "i" && $2 != "A" { print }')
if [ -n "$other" ]; then
  echo "FAIL: other exported symbols:" >&2
  printf '%s\n' "$other" >&2
  exit 1
fi
echo "exports: $(printf '%s\n' "$exports" | wc -l) names"
