#!/usr/bin/env bash
# The release archive's KivUtils.dll and kivtool.exe against the Windows XP
# floor (README.md), as shipped: stripped, so the functions that the
# instruction check names come from the DLL's debug file and from the
# package build's unstripped kivtool.exe, whose code must be the same.
#   check_windows_package_floor.sh ARCHIVE PACKAGE_BUILD_DIR
set -euo pipefail
archive=$(realpath "$1") build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
release=$(basename "$archive" -win32.zip)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$archive")
bin=$work/$release-win32/bin
python3 "$here/check_xp_floor.py" \
  --symbols "$bin/KivUtils.dll=$bin/KivUtils.dll.debug" --symbols "$bin/kivtool.exe=$build/bin/kivtool.exe" \
  "$bin/KivUtils.dll" "$bin/kivtool.exe"
