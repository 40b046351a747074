#!/usr/bin/env bash
# Checks the built DLL: a 32-bit PE whose export table holds exactly the names
# of the module definition file, undecorated, each alias at the address of
# its target, and which imports nothing but system DLLs.
set -euo pipefail
objdump=$1 dll=$2 def=$3
. "$(dirname "$0")/def_names.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$objdump" -f "$dll" | grep -q 'file format pei-i386' || fail "$dll is not a 32-bit PE"
dump=$("$objdump" -p "$dll")

# Rows of the name table: "	[   5] GetPhoneName", the number indexing the
# address table, whose rows are "	[   5] +base[   6] 1740 Export RVA".
name_rows=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \([^ ]*\)$/\1 \2/p')
exports=$(printf '%s\n' "$name_rows" | awk '{ print $2 }' | sort)
expected=$(def_names "$def")
[ -n "$exports" ] || fail "no export names found"
if [ "$exports" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$exports") >&2 || true
  fail "export names differ from the module definition file"
fi

# Export address table rows: "	[   0] +base[   1] 1a30 Export RVA".
declare -A rva_of_ordinal
while read -r ordinal rva; do rva_of_ordinal[$ordinal]=$rva; done < <(
  printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA$/\1 \2/p')
declare -A rva_of_name
while read -r index name; do rva_of_name[$name]=${rva_of_ordinal[$index]:-}; done <<<"$name_rows"

while read -r alias target; do
  [ -n "${rva_of_name[$alias]:-}" ] || fail "no address for $alias"
  [ "${rva_of_name[$alias]}" = "${rva_of_name[$target]}" ] ||
    fail "$alias (${rva_of_name[$alias]}) and $target (${rva_of_name[$target]}) differ"
  echo "alias $alias = $target at ${rva_of_name[$alias]}"
done < <(sed -n 's/^  \([A-Za-z0-9_]*\) *= *\([A-Za-z0-9_]*\).*/\1 \2/p' "$def")

imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
for dll_name in $imports; do
  case "${dll_name,,}" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll) ;;
    *) fail "imports $dll_name (only system DLLs may be imported)" ;;
  esac
done
# The version resource names the file.
"$objdump" -h "$dll" | grep -q '\.rsrc' || fail "no resource section"
LC_ALL=C grep -qaP 'O\x00r\x00i\x00g\x00i\x00n\x00a\x00l\x00F\x00i\x00l\x00e\x00n\x00a\x00m\x00e' "$dll" ||
  fail "no version information"

echo "exports: $(printf '%s\n' "$exports" | wc -l) names; imports: $imports"
