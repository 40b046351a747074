#!/usr/bin/env bash
# Archives made by Info-ZIP's zip, for the extraction tests: Unix modes, the
# "UT" time stamps zip writes, and an encrypted item between plain ones.
#   make_zip_fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.zip

cd "$work"
mkdir -p top/sub
printf 'plain text\n' > top/plain.txt
printf 'a day later\n' > top/later.txt
printf 'keep me\n' > top/locked.txt
chmod 0644 top/plain.txt top/later.txt
chmod 0444 top/locked.txt
touch -d @1000000000 top/plain.txt
touch -d @1000086400 top/later.txt
zip -q -r "$out/infozip.zip" top

printf 'first\n' > first.txt
printf 'second\n' > second.txt
printf 'third\n' > third.txt
zip -q "$out/mixed-encryption.zip" first.txt
zip -q -P secret "$out/mixed-encryption.zip" second.txt
zip -q "$out/mixed-encryption.zip" third.txt
