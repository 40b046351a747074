#!/usr/bin/env bash
# Checks what scripts/package's signing gives: a copy of the Windows release
# archive, its KivUtils.dll and kivtool.exe signed by scripts/sign with a
# code-signing certificate made on the spot by a CA made on the spot, passes
# `osslsigncode verify` against that CA, differs from the unsigned file only
# by the signature (and the PE header's checksum and pointer to it), and
# passes every check of
# check_windows_package.sh (export table, stripped DLL and its debug link,
# hosts and kivtool.exe under Wine).
#   check_signed_package.sh ARCHIVE VERSION   (VERSION: major.minor.patch.revision)
set -euo pipefail
archive=$(realpath "$1") version=$2
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=KivUtils test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=KivUtils test signer" 2>/dev/null
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile signer.ext \
  -out signer.pem 2>/dev/null
# The key behind a password, in a PKCS#12 file, as a release manager keeps it.
export KIV_SIGN_PASSWORD=test-password
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout env:KIV_SIGN_PASSWORD -out signer.p12

mkdir unpacked
(cd unpacked && cmake -E tar xf "$archive")
top=$(ls unpacked)
KIV_SIGN_PKCS12=$work/signer.p12 bash "$here/../../scripts/sign" "unpacked/$top/bin/KivUtils.dll" "unpacked/$top/bin/kivtool.exe"
for file in KivUtils.dll kivtool.exe; do
  osslsigncode verify -CAfile ca.pem -in "unpacked/$top/bin/$file" >verify.log 2>&1 ||
    { cat verify.log >&2; fail "the signature of $file does not verify"; }
  grep -q "CN=KivUtils test signer" verify.log || { cat verify.log >&2; fail "$file is not signed by the test signer"; }
  # Signing changes the PE checksum and the certificate table's entry and
  # appends the signature, nothing else: anyone can compare a signed release
  # with a build of their own.
  unzip -p "$archive" "$top/bin/$file" >"unsigned-$file"
  [ "$(stat -c %s "unpacked/$top/bin/$file")" -gt "$(stat -c %s "unsigned-$file")" ] || fail "$file unchanged by signing"
  pe=$(od -An -tu4 -j60 -N4 "unsigned-$file" | tr -d ' ')  # e_lfanew
  changed=$({ cmp -l "unsigned-$file" "unpacked/$top/bin/$file" 2>/dev/null || true; } |
    awk -v checksum=$((pe + 88)) -v certificates=$((pe + 152)) \
      '{ at = $1 - 1 } at < checksum || (at >= checksum + 4 && at < certificates) || at >= certificates + 8' | wc -l)
  [ "$changed" -eq 0 ] || fail "signing changed $changed bytes of $file beyond its checksum and certificate table entry"
  echo "$file: signed, the signature verifies against the test CA; the rest of the file is the unsigned one"
done
(cd unpacked && find "$top" | sort | zip -X -q -@ "$work/$(basename "$archive")")
echo "== the signed copy, checked as the unsigned archive is"
bash "$here/check_windows_package.sh" "$work/$(basename "$archive")" "$version"
