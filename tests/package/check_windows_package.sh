#!/usr/bin/env bash
# Checks the Windows release archive as a host team meets it: unpacked
# outside the source tree, its DLL passes the export-table check (exports,
# imports, version resource), is stripped, and names by .gnu_debuglink a
# debug file that matches it; a C host built as Visual C++ builds one (clang's
# Visual C++ target, lld-link) against KivUtils.lib and a C host built by
# mingw-w64 against libKivUtils.dll.a run under Wine beside the shipped DLL,
# and so do the hosts of two CMake projects that find it by its CMake package
# (clang's Visual C++ target over KivUtils.lib, mingw-w64), and its
# kivtool.exe. Every guide is there, its links resolving inside the archive.
#   check_windows_package.sh ARCHIVE VERSION   (VERSION: major.minor.patch.revision)
set -euo pipefail
archive=$(realpath "$1") version=$2
release=${version%.*}
here=$(cd "$(dirname "$0")" && pwd)
tools=i686-w64-mingw32

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$archive")
root=$work/KivUtils-$release-win32
echo "unpacked $(basename "$archive")"
for file in bin/KivUtils.dll bin/KivUtils.dll.debug bin/kivtool.exe lib/KivUtils.lib lib/libKivUtils.dll.a \
            lib/KivUtils.def include/KivUtils.h include/KivUtilsVersion.h share/doc/KivUtils/README.md \
            share/doc/KivUtils/host-guide.md share/doc/KivUtils/data-files.md share/doc/KivUtils/usage-record.md \
            share/doc/KivUtils/kivtool.md lib/cmake/KivUtils/KivUtilsConfig.cmake \
            lib/cmake/KivUtils/KivUtilsConfigVersion.cmake lib/cmake/KivUtils/KivUtilsTargets.cmake; do
  [ -f "$root/$file" ] || fail "no $file in the archive"
done
python3 "$here/check_guide_links.py" "$root" || fail "the guides' links do not resolve inside the archive"
cmp -s "$root/lib/KivUtils.def" "$here/../../src/boundary/KivUtils.def" || fail "the shipped .def is not the source's"

dll=$root/bin/KivUtils.dll debug=$root/bin/KivUtils.dll.debug
"$here/../exports/check_dll_exports.sh" "$(command -v $tools-objdump)" "$dll" "$root/lib/KivUtils.def" "$version"

# Stripped: no debug sections and no symbol table left in the DLL.
sections=$($tools-objdump -h "$dll")
! grep -q ' \.debug_' <<<"$sections" || fail "the DLL keeps debug sections"
[ "$($tools-objdump -t "$dll" | grep -c '^\[')" -eq 0 ] || fail "the DLL keeps its symbol table"

# .gnu_debuglink: the companion's name, padded to 4 bytes, then its CRC-32.
read -r size offset < <(awk '$2 == ".gnu_debuglink" { print $3, $6 }' <<<"$sections")
[ -n "${size:-}" ] || fail "no .gnu_debuglink section"
link_name=$(dd if="$dll" bs=1 skip=$((0x$offset)) count=$((0x$size - 4)) 2>/dev/null | tr -d '\0')
link_crc=$(od -An -tx4 -j $((0x$offset + 0x$size - 4)) -N4 "$dll" | tr -d ' ')
[ "$link_name" = "KivUtils.dll.debug" ] || fail ".gnu_debuglink names '$link_name'"
debug_crc=$(gzip -c "$debug" | tail -c 8 | od -An -tx4 -N4 | tr -d ' ')  # gzip's trailer holds the CRC-32
[ "$link_crc" = "$debug_crc" ] || fail ".gnu_debuglink's CRC $link_crc, the debug file's $debug_crc"
# The debug information describes this DLL's code: an export's address,
# looked up through the stripped DLL, lands in its source file.
dump=$($tools-objdump -p "$dll")
image_base=$(sed -n 's/^ImageBase[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$dump")
index=$(sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] GetBufferMD5$/\1/p' <<<"$dump")
rva=$(sed -n "s/^[[:space:]]*\[ *$index\] +base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA$/\1/p" <<<"$dump")
source_line=$($tools-addr2line -e "$dll" "$(printf '%x' $((0x$image_base + 0x$rva)))")
[[ $source_line == */src/digest/digest_exports.cpp:* ]] || fail "GetBufferMD5 resolves to '$source_line'"
echo "KivUtils.dll: $(stat -c %s "$dll") bytes, stripped; KivUtils.dll.debug: $(stat -c %s "$debug") bytes, CRC $debug_crc; GetBufferMD5 at ${source_line##*/src/}"

# The hosts, built from copies beside the unpacked archive.
cp "$here/consumer_host.c" "$here/../msvc/c_exports_host.c" "$here/../msvc/msvc_host_support.h" "$work/"
clang --target=i686-pc-windows-msvc -O2 -Wall -Wextra -Werror -ffreestanding -fno-stack-protector \
  -mno-stack-arg-probe -I"$root/include" -c "$work/c_exports_host.c" -o "$work/c_exports_host.obj"
lld-link /nologo /safeseh:no /nodefaultlib /entry:KivHostMain /subsystem:console "$work/c_exports_host.obj" \
  "$root/lib/KivUtils.lib" "/usr/$tools/lib/libkernel32.a" /out:"$root/bin/msvc_c_host.exe"
$tools-gcc-posix -std=c11 -Wall -Wextra -Werror -I"$root/include" "$work/consumer_host.c" \
  "$root/lib/libKivUtils.dll.a" -o "$root/bin/mingw_c_host.exe"

# The CMake package, as teams that build with CMake meet it: a project built
# as Visual C++ builds one, whose KivUtils::KivUtils must be KivUtils.lib over
# the DLL, and one built by mingw-w64 (libKivUtils.dll.a).
cmake_consumer() {
  local name=$1 toolchain=$2 log=$work/$1.log
  shift 2
  cmake -S "$work/$name" -B "$work/$name/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKivUtils_DIR="$root/lib/cmake/KivUtils" -DKIV_EXPECTED_VERSION="$release" \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" "$@" >"$log" 2>&1 &&
    cmake --build "$work/$name/build" >>"$log" 2>&1 || { cat "$log" >&2; fail "the $name project"; }
  grep -q "KivUtils $release in $root/lib/cmake/KivUtils" "$log" || { cat "$log" >&2; fail "$name: KivUtils found elsewhere"; }
  cp "$work/$name/build/"*.exe "$root/bin/"
}
cp -r "$here/msvc_consumer" "$work/msvc_consumer"
cp "$here/../msvc/c_exports_host.c" "$here/../msvc/msvc_host_support.h" "$work/msvc_consumer/"
cmake_consumer msvc_consumer "$work/msvc_consumer/clang-msvc-i686.cmake" -DKIV_KERNEL32="/usr/$tools/lib/libkernel32.a"
grep -q "KivUtils::KivUtils [A-Z]*: implib $root/lib/KivUtils.lib, location $root/bin/KivUtils.dll$" \
  "$work/msvc_consumer.log" || { cat "$work/msvc_consumer.log" >&2; fail "KivUtils::KivUtils is not KivUtils.lib over the DLL"; }
mkdir "$work/mingw_consumer"
cp "$here/CMakeLists.txt" "$here/consumer_host.c" "$here/consumer_host.cpp" "$here/../../cmake/mingw-i686.cmake" \
  "$work/mingw_consumer/"
cmake_consumer mingw_consumer "$work/mingw_consumer/mingw-i686.cmake"

# Output goes to files, never into a pipe that Wine's helpers would hold open.
run_in_bin() {
  local status=0
  (cd "$root/bin" && wine "$@" >"$work/out" 2>"$work/err" </dev/null) || status=$?
  tr -d '\r' <"$work/out"
  return $status
}
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1 </dev/null
echo "== under Wine beside the shipped DLL"
run_in_bin msvc_c_host.exe || fail "the Visual C++ host"
run_in_bin mingw_c_host.exe "$release" || fail "the mingw-w64 host"
run_in_bin msvc_cmake_host.exe || fail "the Visual C++ host of find_package(KivUtils)"
run_in_bin consumer_host_c.exe "$release" || fail "the mingw-w64 C host of find_package(KivUtils)"
run_in_bin consumer_host_cpp.exe "$release" || fail "the mingw-w64 C++ host of find_package(KivUtils)"
printf abc >"$root/bin/abc"
[ "$(run_in_bin kivtool.exe md5 abc)" = "900150983cd24fb0d6963f7d28e17f72  abc" ] || fail "kivtool.exe md5"
echo "kivtool.exe md5: as expected"
echo "the Windows archive works as shipped"
