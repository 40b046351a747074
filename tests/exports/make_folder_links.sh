#!/usr/bin/env bash
# Makes ROOT afresh with folders and symbolic links for the extraction tests:
#   outside/              where no item may land
#   dest/sub -> ../outside, dest/real/deeper -> ../../outside
#   real-dest/, linked-dest -> real-dest    a destination that is a link
set -euo pipefail
root=${1:?usage: make_folder_links.sh ROOT}
rm -rf "$root"
mkdir -p "$root/outside/kept" "$root/dest/real" "$root/real-dest"
echo kept > "$root/outside/kept/file.txt"
ln -s ../outside "$root/dest/sub"
ln -s ../../outside "$root/dest/real/deeper"
ln -s real-dest "$root/linked-dest"
