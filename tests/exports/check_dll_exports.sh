#!/usr/bin/env bash
# Checks the built DLL: a 32-bit PE whose export table holds exactly the names
# of the module definition file, undecorated, each alias at the address of
# its target, which imports nothing but KERNEL32.dll and msvcrt.dll, and whose
# version resource gives VERSION (major.minor.patch.revision) as its file and
# product version, with the fields Windows' file properties show.
#   check_dll_exports.sh OBJDUMP DLL DEF VERSION
set -euo pipefail
objdump=$1 dll=$2 def=$3 version=$4
objcopy=${objdump%objdump}objcopy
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
    kernel32.dll|msvcrt.dll) ;;
    *) fail "imports $dll_name (only KERNEL32.dll and msvcrt.dll may be imported)" ;;
  esac
done

# The version resource: the fixed part (after the signature FEEF04BD) holds
# the file and the product version as four 16-bit numbers each, minor before
# major and revision before patch; the string table holds each field's name
# and value as UTF-16 texts one after the other.
"$objdump" -h "$dll" | grep -q '\.rsrc' || fail "no resource section"
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
"$objcopy" -O binary --only-section=.rsrc "$dll" "$resources"
fixed=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$resources" | head -n 1 | cut -d: -f1)
[ -n "$fixed" ] || fail "no version information"
read -r file_minor file_major file_revision file_patch product_minor product_major product_revision product_patch \
  < <(od -An -tu2 -j $((fixed + 8)) -N16 "$resources")
[ "$file_major.$file_minor.$file_patch.$file_revision" = "$version" ] ||
  fail "file version $file_major.$file_minor.$file_patch.$file_revision, not $version"
[ "$product_major.$product_minor.$product_patch.$product_revision" = "$version" ] ||
  fail "product version $product_major.$product_minor.$product_patch.$product_revision, not $version"
strings=$(iconv -c -f UTF-16LE -t UTF-8 "$resources" | tr -c '[:print:]' '\n' | grep -v '^$' || true)
field() { awk -v name="$1" 'previous == name { print; exit } { previous = $0 }' <<<"$strings"; }
[ "$(field FileVersion)" = "$version" ] || fail "FileVersion text '$(field FileVersion)', not $version"
[ "$(field ProductVersion)" = "$version" ] || fail "ProductVersion text '$(field ProductVersion)', not $version"
[ "$(field OriginalFilename)" = "KivUtils.dll" ] || fail "OriginalFilename '$(field OriginalFilename)'"
for name in CompanyName LegalCopyright FileDescription ProductName; do
  [ -n "$(field "$name")" ] || fail "no $name in the version information"
done

echo "exports: $(printf '%s\n' "$exports" | wc -l) names; imports: ${imports% }; version $version, $(field CompanyName)"
