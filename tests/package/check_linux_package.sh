#!/usr/bin/env bash
# Checks the Linux release archive as its users meet it: unpacked into a
# temporary prefix, its shared object carries the SONAME links, exports and
# version node it should and is stripped; a C and a C++ host built outside the
# source tree find it through find_package(KivUtils) and through pkg-config,
# and run; its kivtool runs. Every guide is there, its links resolving inside
# the archive.
#   check_linux_package.sh ARCHIVE VERSION   (VERSION: major.minor.patch.revision)
set -euo pipefail
archive=$(realpath "$1") version=${2%.*}  # the shared object and the header show major.minor.patch
here=$(cd "$(dirname "$0")" && pwd)
def=$here/../../src/boundary/KivUtils.def
major=${version%%.*}

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$prefix" "$work/consumer"
tar -xzf "$archive" -C "$prefix" --strip-components=1
echo "unpacked $(basename "$archive") into a temporary prefix"

for guide in README host-guide data-files usage-record kivtool; do
  [ -f "$prefix/share/doc/KivUtils/$guide.md" ] || fail "no share/doc/KivUtils/$guide.md in the archive"
done
python3 "$here/check_guide_links.py" "$prefix" || fail "the guides' links do not resolve inside the archive"

lib=$prefix/lib
[ "$(readlink "$lib/libKivUtils.so")" = "libKivUtils.so.$major" ] || fail "libKivUtils.so does not link to libKivUtils.so.$major"
[ "$(readlink "$lib/libKivUtils.so.$major")" = "libKivUtils.so.$version" ] ||
  fail "libKivUtils.so.$major does not link to libKivUtils.so.$version"
"$here/../exports/check_so_exports.sh" "$lib/libKivUtils.so.$version" "$def" "$major"
if readelf -S "$lib/libKivUtils.so.$version" | grep -qE '\.symtab|\.debug_'; then
  fail "the shared object is not stripped"
fi

# The hosts are built from copies, with nothing of the source tree in sight.
cp "$here/CMakeLists.txt" "$here/consumer_host.c" "$here/consumer_host.cpp" "$work/consumer/"

echo "== find_package(KivUtils)"
configure_log=$work/configure.log
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" -DKIV_EXPECTED_VERSION="$version" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$configure_log" 2>&1 ||
  { cat "$configure_log" >&2; fail "the consumer project does not configure"; }
grep -q "KivUtils $version in $prefix/" "$configure_log" || { cat "$configure_log" >&2; fail "KivUtils found elsewhere"; }
cmake --build "$work/consumer/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the consumer project does not build"; }
"$work/consumer/build/consumer_host_c" "$version"
"$work/consumer/build/consumer_host_cpp" "$version"

echo "== pkg-config KivUtils"
export PKG_CONFIG_PATH=$lib/pkgconfig
[ "$(pkg-config --modversion KivUtils)" = "$version" ] || fail "pkg-config gives version $(pkg-config --modversion KivUtils)"
read -r -a flags <<<"$(pkg-config --cflags --libs KivUtils)"
cc -std=c11 -Wall -Wextra -Werror "$work/consumer/consumer_host.c" "${flags[@]}" -o "$work/host_c"
c++ -std=c++17 -Wall -Wextra -Werror "$work/consumer/consumer_host.cpp" "${flags[@]}" -o "$work/host_cpp"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir KivUtils) "$work/host_c" "$version"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir KivUtils) "$work/host_cpp" "$version"

echo "== kivtool"
printf abc >"$work/abc"
[ "$("$prefix/bin/kivtool" md5 "$work/abc")" = "900150983cd24fb0d6963f7d28e17f72  $work/abc" ] || fail "kivtool md5"
echo "kivtool md5: as expected"
echo "the Linux archive works as installed"
