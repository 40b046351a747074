#!/usr/bin/env bash
# Checks that the shared object exports exactly the names of the module
# definition file, as C functions, each under the symbol version node
# KIVUTILS_<MAJOR>, and that its SONAME is libKivUtils.so.<MAJOR>.
#   check_so_exports.sh SO DEF MAJOR
set -euo pipefail
so=$1 def=$2 major=$3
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
unversioned=$(nm -D --defined-only "$so" | awk '$2 == "T" || $2 == "W" || $2 == "i" { print $3 }' |
  grep -v "@@KIVUTILS_$major\$" || true)
if [ -n "$unversioned" ]; then
  echo "FAIL: exports outside the version node KIVUTILS_$major:" >&2
  printf '%s\n' "$unversioned" >&2
  exit 1
fi
soname=$(readelf -d "$so" | sed -n 's/.*(SONAME) *Library soname: \[\(.*\)\]/\1/p')
if [ "$soname" != "libKivUtils.so.$major" ]; then
  echo "FAIL: SONAME '$soname', not libKivUtils.so.$major" >&2
  exit 1
fi
echo "exports: $(printf '%s\n' "$exports" | wc -l) names, version node KIVUTILS_$major, SONAME $soname"
