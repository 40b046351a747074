#!/bin/bash
# Runs kivtool as its users do and checks exit statuses and output, one
# command family a call, on fixtures made here.
#   kivtool_test.sh FAMILY WORKDIR TOOL PROBE [RUNNER]
# RUNNER is the build's wine-run for kivtool.exe. Programs always write into
# files, never into pipes: a Wine program writing into a pipe while a
# persistent wineserver runs can hang. Paths given to the programs are
# relative, so that Wine finds them through the current directory.
set -u
family=$1
work=$2
tool=$3
probe=$4
runner=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run STATUS ARGS...: the tool's output lands in `out` and `err`, CR removed.
# Standard input is the file named by $stdin, else empty.
run_program() {
  local expected=$1 program=$2
  shift 2
  $runner "$program" "$@" > out.raw 2> err.raw < "${stdin:-/dev/null}"
  local status=$?
  tr -d '\r' < out.raw > out
  tr -d '\r' < err.raw > err
  if [ "$status" != "$expected" ]; then
    fail "$(basename "$program") $*: exit $status, expected $expected; stderr: $(cat err)"
    return 1
  fi
}
run() { run_program "$1" "$tool" "${@:2}"; }

# contains STREAM TEXT: `out` or `err` holds TEXT (a fixed string).
contains() {
  grep -qF -- "$2" "$1" || fail "$last: $1 lacks '$2'; it holds: $(cat "$1")"
}

# Cases, one a line: STATUS|ARGUMENTS|STREAM|TEXT. Arguments are split at
# spaces, a last one "<FILE" is standard input; STREAM (out or err) must
# hold TEXT when given, and "!out" or "!err" must not.
cases() {
  local status words stream text stdin
  while IFS='|' read -r status words stream text; do
    [ -z "$status" ] && continue
    last="kivtool $words"
    stdin=
    case $words in *" <"*) stdin=${words##* <} words=${words% <*} ;; esac
    set -f
    # shellcheck disable=SC2086
    if run "$status" $words; then
      case $stream in
        "") ;;
        !*) ! grep -qF -- "$text" "${stream#!}" || fail "$last: ${stream#!} holds '$text': $(cat "${stream#!}")" ;;
        *) contains "$stream" "$text" ;;
      esac
    fi
    set +f
  done
}

# json FILE EXPRESSION...: FILE holds JSON, one document a line, that
# Python's json module parses; each Python EXPRESSION holds of it, with `d`
# the first document and `lines` all of them.
json() {
  python3 "$here/check_json.py" "$@" || fail "$last: JSON checks failed"
}

# The content of a data file for the bytes of a file: Base64 of their
# nibble text (each byte as high nibble + 0x78, low nibble + 0x7A). Made
# here without the library, so that the library's reading is what is tested.
data_file() {
  printf "$(LC_ALL=C od -An -v -tu1 "$1" | awk '{for (i = 1; i <= NF; i++) printf "\\%03o\\%03o", int($i / 16) + 120, $i % 16 + 122}')" \
    | base64 -w0
}

# XML fixtures of n bytes with n % 3 == 2, the length the loader takes.
write_fixtures() {
  printf '%s' "<SafetyLibrary Version='1'><ApkPermissions><permissions enname='android.permission.INTERNET' cnname='net' scores='5' suggest='ok'/></ApkPermissions><apkmd5><e value='900150983cd24fb0d6963f7d28e17f72' rate='safe' suggest='install'/></apkmd5><safetylevel><l scoresMin='0' scoresMax='59' rate='low' suggest='careful' starlevel='1'/></safetylevel></SafetyLibrary>" > library.xml
  printf '%s' "<divurur version='1'><phonelist><vendor id='18d1'><product id='4ee2'><debug module='true'/><identify type='productstring'/><modulelist><module><xp32driver>xp32.inf</xp32driver><win764driver>w764.inf</win764driver></module></modulelist></product></vendor></phonelist></divurur>" > catalogue.xml
}

test_dat() {
  write_fixtures
  last="dat encode"
  run 0 dat encode library.xml library.dat && [ -s library.dat ] || fail "dat encode wrote nothing"
  # The round trip: the library's own export opens what the tool wrote.
  last="open_dat_probe"
  run_program 0 "$probe" library.dat ANDROID.permission.internet
  contains out "cnname: net"
  contains out "scores: 5"
  # Every XML length: the padding makes each one load.
  for pad in "" " " "  "; do
    printf '<a>x</a>%s' "$pad" > padded.xml
    last="dat encode padded (${#pad})"
    run 0 dat encode padded.xml padded.dat && run 0 dat check padded.dat
  done
  # decode gives the padded text back; encoding it again gives the same file.
  last="dat decode"
  run 0 dat decode library.dat decoded.xml && run 0 dat encode decoded.xml again.dat
  cmp -s library.dat again.dat || fail "decode then encode changed the data file"
  run 0 dat decode library.dat
  contains out "<SafetyLibrary Version='1'>"

  # Files that break one rule each, made without the library.
  printf '<a/>  ' > length.xml && data_file length.xml > length.dat
  printf '<a><b></a>\n' > parse.xml && data_file parse.xml > parse.dat
  printf '<!-- none  -->' > noroot.xml && data_file noroot.xml > noroot.dat
  for _ in $(seq 300); do printf '<d>'; done > deep.xml
  printf '  ' >> deep.xml && data_file deep.xml > deep.dat
  data_file library.xml | sed 's/^..../!!!!/' > notbase64.dat
  printf 'QUJDREVG' > notnibble.dat
  printf 'QUJDRA=' > groups.dat
  : > empty.dat
  printf '<a><b></a>' > bad.xml
  printf '<a/>' > good.xml
  printf '<a/>\0<b/>' > zero.xml
  mkdir folder
  cases <<'TABLE'
0|dat check library.dat|out|library.dat: loads, root element <SafetyLibrary>
1|dat check missing.dat|err|kivtool: missing.dat: no such file
1|dat check empty.dat|err|kivtool: empty.dat: empty file
1|dat check length.dat|err|length rule: the document text is 6 bytes
1|dat check groups.dat|err|length rule: 7 characters
1|dat check notbase64.dat|err|not Base64: character 0x21 at offset 0
1|dat check notnibble.dat|err|not nibble text
1|dat check parse.dat|err|XML parse error at row 1, column
1|dat check noroot.dat|err|no root element
1|dat check deep.dat|err|nested deeper than 256 elements
1|dat decode length.dat|err|kivtool: length.dat: length rule
1|dat decode missing.dat|err|kivtool: missing.dat: no such file
1|dat encode bad.xml bad.dat|err|kivtool: bad.xml: XML parse error at row 1, column 7
1|dat encode zero.xml zero.dat|err|holds a zero byte at offset 4
1|dat encode missing.xml out.dat|err|kivtool: missing.xml: no such file
0|dat encode good.xml good.dat||
1|dat encode good.xml nowhere/good.dat|err|kivtool: nowhere/good.dat: cannot be written
1|dat check folder|err|kivtool: folder: cannot be read
0|dat check good.dat|out|loads, root element <a>
2|dat frob x|err|kivtool: dat: unknown subcommand 'frob'
2|dat encode library.xml|err|kivtool: dat encode: missing arguments
1|dat check library.dat missing.dat good.dat|err|kivtool: missing.dat: no such file
2|dat check --level 3 library.dat|err|kivtool: dat: unknown option --level
TABLE
  [ -e bad.dat ] && fail "dat encode wrote a file for XML that does not parse"
  [ -e zero.dat ] && fail "dat encode wrote a file for XML with a zero byte"
  last="dat check of several files"
  run 1 dat check library.dat missing.dat good.dat
  contains out "library.dat: loads" && contains out "good.dat: loads"

  # Standard input and output.
  cases <<'TABLE'
0|dat encode - piped.dat <library.xml||
0|dat check piped.dat|out|piped.dat: loads, root element <SafetyLibrary>
0|dat check - <library.dat|out|-: loads, root element <SafetyLibrary>
0|dat decode - <library.dat|out|<SafetyLibrary Version='1'>
0|dat decode library.dat -|out|<SafetyLibrary Version='1'>
1|dat check - <notnibble.dat|err|kivtool: -: not nibble text
2|dat decode --json library.dat -|err|OUT cannot be '-'
TABLE
  last="dat encode - -"
  stdin=library.xml run 0 dat encode - - && cp out.raw stdout.dat && cmp -s stdout.dat library.dat \
    || fail "dat encode - - wrote other bytes than dat encode to a file"

  # Declared encodings against the bytes, and the conversion to GBK.
  printf '<?xml version="1.0" encoding="gb2312" ?><a t="\344\270\255\346\226\207"/>' > utf8.xml
  printf '<?xml version="1.0" encoding="utf-8" ?><a t="\326\320\316\304"/>' > gbkutf.xml
  printf '<a t="\344\270\255"/>' > nodecl.xml
  printf '<a t="\340\270\201"/>' > thai.xml
  printf '<a t="\326\320"/>' > notutf8.xml
  cases <<'TABLE'
0|dat encode utf8.xml utf8.dat|err|kivtool: utf8.xml: warning: the text is UTF-8, but the declaration names gb2312
0|dat check utf8.dat|err|kivtool: utf8.dat: warning: the text is UTF-8, but the declaration names gb2312: hosts whose ANSI code page is 936 show its texts garbled
0|dat encode gbkutf.xml gbkutf.dat|err|warning: the declaration names utf-8, but the text is not UTF-8
0|dat encode --from-utf8 --codepage 936 utf8.xml gbk.dat|!err|warning
0|dat check gbk.dat|!err|warning
0|dat encode --from-utf8 --codepage=936 nodecl.xml nodecl.dat|!err|warning
0|dat decode nodecl.dat|out|<?xml version="1.0" encoding="gb2312" ?>
1|dat encode --from-utf8 --codepage 936 thai.xml thai.dat|err|kivtool: thai.xml: line 1: the character U+0E01 has no form in code page 936
1|dat encode --from-utf8 --codepage 936 notutf8.xml x.dat|err|kivtool: notutf8.xml: not UTF-8 text
1|dat encode --from-utf8 --codepage 437 utf8.xml x.dat|err|no encoding name known for code page 437
2|dat encode --codepage 936 utf8.xml x.dat|err|--from-utf8 and --codepage go together
2|dat encode --from-utf8 --codepage many utf8.xml x.dat|err|--codepage: a code page number
2|dat check --codepage 936 utf8.dat|err|belong to dat encode
TABLE
  last="dat decode of the converted file"
  run 0 dat decode gbk.dat gbk.xml
  printf '<?xml version="1.0" encoding="gb2312" ?><a t="\326\320\316\304"/>' > expected.xml
  cmp -s gbk.xml expected.xml || fail "GBK conversion: $(od -c gbk.xml | head -3)"

  # Leading byte order marks, repeated as editors leave them, go; the
  # declaration is rewritten where it stands. A declaration the parser reads
  # otherwise than the rewrite meant (its last encoding attribute counts) is
  # no success.
  printf '\357\273\277\357\273\277<?xml version="1.0" encoding="gb2312" ?><a t="\344\270\255"/>' > marks.xml
  printf '<?xml version="1.0" encoding="gb2312" encoding="big5" ?><a/>' > twice.xml
  local page
  for page in 65001 936; do
    last="dat encode --from-utf8 --codepage $page of a text with two byte order marks"
    run 0 dat encode --from-utf8 --codepage $page marks.xml marks.dat && run 0 dat decode marks.dat marks.out.xml
    sed -i 's/ *$//' marks.out.xml
    if [ $page = 936 ]; then
      printf '<?xml version="1.0" encoding="gb2312" ?><a t="\326\320"/>' > expected.xml
    else
      printf '<?xml version="1.0" encoding="utf-8" ?><a t="\344\270\255"/>' > expected.xml
    fi
    cmp -s marks.out.xml expected.xml || fail "$last: $(od -c marks.out.xml | head -3)"
  done
  cases <<'TABLE'
1|dat encode --from-utf8 --codepage 65001 twice.xml twice.dat|err|kivtool: twice.xml: not written: after the conversion the declaration names 'big5', not utf-8
TABLE
  [ -e twice.dat ] && fail "dat encode wrote a file whose declaration names another encoding"

  # --json: a line a file for check, the file's make-up for decode.
  last="dat check --json"
  run 1 dat check --json library.dat missing.dat utf8.dat parse.dat
  json out 'len(lines) == 4' 'd == {"file": "library.dat", "loads": True, "root": "SafetyLibrary", "fault": None, "warnings": []}' \
    'lines[1]["loads"] is False and lines[1]["fault"] == "cannot be read"' \
    'lines[2]["loads"] and "declaration names gb2312" in lines[2]["warnings"][0]' \
    'lines[3]["root"] is None and lines[3]["fault"].startswith("XML parse error")'
  last="dat decode --json"
  run 0 dat decode --json padded.dat json.xml
  json out 'd["file"] == "padded.dat" and d["root"] == "a" and d["fault"] is None' \
    'd["document_bytes"] == 11 and d["padding"] == 3 and d["encoding"] is None'
  [ -s json.xml ] || fail "dat decode --json did not write OUT"
  run 0 dat decode --json utf8.dat
  json out 'd["encoding"] == "gb2312" and len(d["warnings"]) == 1'
}

test_usage() {
  last="usage build"
  run 0 usage build --hostid host-1 --clickcount_install 3 --runtime_once=-5 || return
  contains out "KIVVER=1000&UIRECORDINFO="
  local record
  record=$(cat out)
  last="usage decode"
  run 0 usage decode "$record"
  contains out '"clickcount_install" : 3,'
  contains out '"runtime_once" : -5'
  contains out '"hostid" : "host-1",'
  contains out '"clickcount_detail" : 0,'
  cases <<'TABLE'
1|usage decode KIVVER=1000&UIRECORDINFO=%zz|err|kivtool: usage decode: UIRECORDINFO holds a malformed %-escape
1|usage decode KIVVER=1000&UIRECORDINFO=|err|no UIRECORDINFO
1|usage decode KIVVER=999&UIRECORDINFO=eA%3D%3D|err|unknown KIVVER 999
1|usage decode UIRECORDINFO=eA%3D%3D|err|no KIVVER
1|usage decode KIVVER=1000&UIRECORDINFO=QUJDRA%3D%3D|err|does not decode to a JSON object
2|usage build --clickcount_install 3|err|missing --hostid
2|usage build --hostid h --clickcount_install 3x|err|--clickcount_install: not a 32-bit integer
2|usage build --hostid h --runtime_once 2147483648|err|--runtime_once: not a 32-bit integer
2|usage build --hostid h --clicks 1|err|unknown option --clicks
2|usage build --hostid|err|option --hostid needs a value
2|usage decode|err|missing arguments
2|usage build --hostid h --json|err|kivtool: usage build: takes no --json
TABLE
  # The value alone, and one line of JSON.
  last="usage decode of the value alone"
  run 0 usage decode "${record#*UIRECORDINFO=}" && contains out '"hostid" : "host-1",'
  last="usage decode --json"
  run 0 usage decode --json "$record"
  json out 'd["clickcount_install"] == 3 and d["runtime_once"] == -5 and d["hostid"] == "host-1"' 'len(d) == 11'

  # Records that decode but are no record, made here without the library.
  encode_record() {
    python3 -c 'import base64, sys, urllib.parse
text = sys.argv[1].encode()
nibbles = bytes(b for c in text for b in ((c >> 4) + 0x78, (c & 0xF) + 0x7A))
print("KIVVER=1000&UIRECORDINFO=" + urllib.parse.quote(base64.b64encode(nibbles).decode(), safe=""))' "$1"
  }
  local counters='"clickcount_choosechange":0,"clickcount_delete":0,"clickcount_detail":0,"clickcount_install":0,"clickcount_phoneorsd":0,"clickcount_popuplist":0,"clickcount_uninstall":0,"installcount_once":0,"installtime_once":0'
  local json_text why
  while IFS='|' read -r json_text why; do
    last="usage decode of $json_text"
    run 1 usage decode "$(encode_record "${json_text//COUNTERS/$counters}")" && contains err "$why"
  done <<'TABLE'
{COUNTERS,"hostid":"h","runtime_once":0,"extra":1}|the record has an unknown member extra
{COUNTERS,"hostid":"h"}|the record has no runtime_once
{COUNTERS,"hostid":"h","runtime_once":1.5}|the record's runtime_once is not a 32-bit integer
{COUNTERS,"hostid":"h","runtime_once":4294967296}|the record's runtime_once is not a 32-bit integer
{COUNTERS,"hostid":"h","runtime_once":[1]}|the record's runtime_once is not a 32-bit integer
{COUNTERS,"hostid":7,"runtime_once":0}|the record's hostid is not a text
{COUNTERS,"hostid":"h","hostid":"i","runtime_once":0}|the record has hostid twice
{COUNTERS,"hostid":"h","runtime_once":0} x|UIRECORDINFO does not decode to a JSON object
[1]|UIRECORDINFO does not decode to a JSON object
TABLE
  last="usage decode of an escaped host id"
  run 0 usage decode --json "$(encode_record "{$counters,\"hostid\":\"a\\\"b\\u4e2d\\ud83d\\ude00\",\"runtime_once\":-2147483648}")"
  json out 'd["hostid"] == "a\"b\u4e2d\U0001F600" and d["runtime_once"] == -2**31'
  # A lone surrogate becomes U+FFFD; the character after it stays, as
  # Python's json module keeps it.
  local escapes expected
  while IFS='|' read -r escapes expected; do
    last="usage decode of the host id $escapes"
    run 0 usage decode --json "$(encode_record "{$counters,\"hostid\":\"$escapes\",\"runtime_once\":0}")" \
      && json out "d[\"hostid\"] == \"$expected\""
  done <<'TABLE'
\ud800\u0041BC|\ufffdABC
\ud800\ud83d\ude00|\ufffd\U0001F600
\ude00\u0041|\ufffdA
\ud800x|\ufffdx
\ud800|\ufffd
TABLE

  # A server's stream: a record a line, bad lines reported and skipped.
  {
    printf '%s\n' "$record"
    printf '%s\r\n' "${record#*UIRECORDINFO=}"
    printf '\nKIVVER=1000&UIRECORDINFO=%%zz\n'
    printf 'KIVVER=2&UIRECORDINFO=x\n'
    printf '%s' "$record"
  } > records.txt
  last="usage decode -"
  stdin=records.txt run 1 usage decode -
  contains err "kivtool: usage decode: line 4: UIRECORDINFO holds a malformed %-escape"
  contains err "kivtool: usage decode: line 5: unknown KIVVER 2"
  contains err "kivtool: usage decode: 2 lines skipped"
  json out 'len(lines) == 3' 'all(line == lines[0] for line in lines)' 'd["clickcount_install"] == 3'
  printf '%s\n' "$record" "$record" > good.txt
  last="usage decode - of good records"
  stdin=good.txt run 0 usage decode - && json out 'len(lines) == 2'
}

test_digest() {
  printf 'abc' > abc.txt
  printf '123456789' > check.txt
  : > empty.txt
  # A name outside the ANSI code page reaches kivtool.exe whole only as
  # UTF-16 (wmain); it is printed in the code page, so only the digest counts.
  printf 'abc' > жук.txt
  mkdir folder
  cases <<'TABLE'
0|md5 жук.txt|out|900150983cd24fb0d6963f7d28e17f72  
1|md5 folder|err|kivtool: folder: cannot be read
0|md5 abc.txt|out|900150983cd24fb0d6963f7d28e17f72  abc.txt
0|md5 empty.txt|out|d41d8cd98f00b204e9800998ecf8427e  empty.txt
0|crc check.txt|out|cbf43926  check.txt
0|crc empty.txt|out|00000000  empty.txt
1|md5 abc.txt missing.txt check.txt|err|kivtool: missing.txt: no such file
1|crc missing.txt check.txt|err|kivtool: missing.txt: no such file
2|md5|err|kivtool: md5: missing arguments
2|crc --fast check.txt|err|unknown option --fast
TABLE
  # The files after a missing one are still done, in order.
  last="md5 with a missing file"
  run 1 md5 abc.txt missing.txt check.txt
  [ "$(cat out)" = "900150983cd24fb0d6963f7d28e17f72  abc.txt
25f9e794323b453885f5181f1b624d0b  check.txt" ] || fail "md5 output: $(cat out)"
  # Check mode on lists that md5sum wrote (text and binary marks, a name
  # with a space) and that kivtool crc wrote.
  printf 'x' > 'with space.txt'
  printf 'x' > -c
  md5sum abc.txt check.txt > sums.md5
  md5sum -b 'with space.txt' >> sums.md5
  { md5sum abc.txt; echo "d41d8cd98f00b204e9800998ecf8427e  missing.txt"; } > missing.md5
  { md5sum abc.txt; echo 'not a digest line'; } > malformed.md5
  sed '1s/^9/0/' sums.md5 > wrong.md5
  printf '%s\r\n' "$(md5sum abc.txt)" > crlf.md5
  printf 'cbf43926  check.txt\n' > sums.crc
  : > nothing.md5
  cases <<'TABLE'
0|md5 -c sums.md5|out|with space.txt: OK
0|md5 -c sums.md5|err|kivtool: md5 -c sums.md5: all 3 files OK
0|md5 --check crlf.md5|out|abc.txt: OK
0|md5 -c -q sums.md5|!out|OK
1|md5 -c wrong.md5|out|abc.txt: FAILED
1|md5 -c wrong.md5|err|kivtool: md5 -c wrong.md5: 1 of 3 computed checksums did NOT match
1|md5 -qc wrong.md5|out|abc.txt: FAILED
1|md5 -c missing.md5|out|missing.txt: FAILED open or read
1|md5 -c missing.md5|err|1 listed file could not be read
1|md5 -c malformed.md5|err|kivtool: md5 -c malformed.md5: line 2: not a '<digest>  <name>' line of 32 hexadecimal digits
1|md5 -c malformed.md5|out|abc.txt: OK
1|md5 -c nothing.md5|err|no lines to check
1|md5 -c absent.md5|err|kivtool: absent.md5: no such file
0|md5 -c - <sums.md5|out|check.txt: OK
0|crc -c sums.crc|out|check.txt: OK
1|crc -c sums.md5|err|line 1: not a '<digest>  <name>' line of 8 hexadecimal digits
0|md5 - <abc.txt|out|900150983cd24fb0d6963f7d28e17f72  -
0|crc - <check.txt|out|cbf43926  -
0|md5 -- -c|out|9dd4e461268c8034f5c8564e155c67a6  -c
2|md5 -q abc.txt|err|kivtool: md5: -q goes with -c
2|md5 -x abc.txt|err|kivtool: md5: unknown option -x
TABLE
  # Names that md5sum escapes read back from the list, through md5sum -c and
  # kivtool -c. The tool reads a backslash as a folder separator on every
  # system, and escapes it all the same; a Windows name holds no line feed.
  mkdir -p sub && printf 'x' > sub/in.txt
  local names=() name
  [ -z "$runner" ] && names=($'line\nfeed.txt' $'carriage\rreturn.txt' 'plain.txt')
  for name in "${names[@]}"; do printf 'x' > "$name"; done
  if [ -z "$runner" ]; then
    last="md5 of names that need escapes, against md5sum"
    run 0 md5 "${names[@]}" && cp out md5sum-names.md5
    md5sum "${names[@]}" > md5sum.md5
    cmp -s md5sum.md5 md5sum-names.md5 || fail "$last: $(cat md5sum-names.md5)"
    md5sum -c md5sum-names.md5 > md5sum.out 2>&1 || fail "md5sum -c of kivtool md5's list: $(cat md5sum.out)"
  fi
  names+=('sub\in.txt')
  last="md5 of names that need escapes"
  run 0 md5 "${names[@]}" && cp out escaped.md5
  grep -qxF '\9dd4e461268c8034f5c8564e155c67a6  sub\\in.txt' escaped.md5 || fail "$last: $(cat escaped.md5)"
  last="md5 -c of escaped names"
  run 0 md5 -c escaped.md5 && contains err "all ${#names[@]} file"
  # The report escapes a name only when it holds a line feed, as md5sum's.
  contains out 'sub\in.txt: OK'
  [ -z "$runner" ] && contains out '\line\nfeed.txt: OK'
  last="crc of names that need escapes"
  run 0 crc "${names[@]}" && cp out escaped.crc && grep -qxF '\8cdc1683  sub\\in.txt' escaped.crc \
    || fail "$last: $(cat escaped.crc)"
  run 0 crc -c escaped.crc && contains err "all ${#names[@]} file"

  last="md5 of standard input between files"
  stdin=abc.txt run 0 md5 check.txt - empty.txt
  [ "$(sed -n 2p out)" = "900150983cd24fb0d6963f7d28e17f72  -" ] || fail "md5 check.txt - empty.txt: $(cat out)"
}

test_cipher() {
  last="encrypt"
  run 0 encrypt "hello world" || return
  local hex
  hex=$(cat out)
  [ ${#hex} = 64 ] || fail "encrypt 'hello world': ${#hex} digits, expected 64 (two blocks)"
  last="decrypt"
  run 0 decrypt "$hex"
  [ "$(cat out)" = "hello world" ] || fail "decrypt gave '$(cat out)'"
  cases <<'TABLE'
1|decrypt abc|err|kivtool: decrypt: not hexadecimal text
1|decrypt 0x112233|err|not hexadecimal text
1|decrypt 00112233|err|not whole blocks of 16 bytes
2|encrypt|err|kivtool: encrypt: missing arguments
2|decrypt a b|err|unexpected argument 'b'
TABLE
}

test_lookups() {
  write_fixtures
  last="dat encode"
  run 0 dat encode library.xml library.dat && run 0 dat encode catalogue.xml UbrConfig.dat || return
  printf 'QUJDREVG' > broken.dat
  cases <<'TABLE'
0|permission library.dat ANDROID.PERMISSION.INTERNET|out|cnname: net
0|permission - android.permission.INTERNET <library.dat|out|cnname: net
1|permission - android.permission.INTERNET <broken.dat|err|kivtool: -: does not load
0|driver 18d1 4ee2 --catalogue - <UbrConfig.dat|out|xp32driver: xp32.inf
0|permission library.dat android.permission.INTERNET|out|scores: 5
0|permission library.dat android.permission.INTERNET|out|suggest: ok
1|permission library.dat android.permission.CAMERA|err|kivtool: android.permission.CAMERA: no such permission
1|permission missing.dat android.permission.INTERNET|err|kivtool: missing.dat: no such file
1|permission broken.dat android.permission.INTERNET|err|kivtool: broken.dat: does not load
0|rate library.dat --md5 900150983CD24FB0D6963F7D28E17F72 --score 1|out|rate: safe
0|rate library.dat --score 30|out|rate: low
0|rate library.dat --score 30|out|starlevel: 1
1|rate library.dat --score 60|err|kivtool: rate: no entry and no level
1|rate library.dat --score -1|err|no entry and no level
2|rate library.dat|err|kivtool: rate: missing --score
2|rate library.dat --score many|err|--score: not a 32-bit integer
0|driver 18D1 0x4ee2 --catalogue UbrConfig.dat|out|xp32driver: xp32.inf
0|driver 18d1 4ee2 --catalogue UbrConfig.dat|out|debugModule: 1
0|driver 18d1 4ee2 --catalogue UbrConfig.dat|out|identifyType: 2
0|driver 18d1 4ee2 --catalogue UbrConfig.dat|out|win764driver: w764.inf
1|driver 18d1 4ee3 --catalogue UbrConfig.dat|err|kivtool: driver: 18d1:4ee3: not in the catalogue
1|driver 18d1 4ee2 --catalogue library.xml|err|kivtool: library.xml: does not load
2|driver 18d1 phone --catalogue UbrConfig.dat|err|VID and PID are hexadecimal numbers
2|driver 18d1|err|kivtool: driver: missing arguments
TABLE
  grep -q xp64driver out && fail "driver printed a driver the catalogue lacks"
  last="lookups --json"
  run 0 permission --json library.dat android.permission.INTERNET
  json out 'd == {"enname": "android.permission.INTERNET", "cnname": "net", "scores": 5, "suggest": "ok"}'
  run 0 rate library.dat --score 30 --json
  json out 'd == {"rate": "low", "suggest": "careful", "starlevel": 1}'
  run 0 driver --json 18d1 4ee2 --catalogue UbrConfig.dat
  json out 'd["vendor"] == "18d1" and d["product"] == "4ee2" and d["debugModule"] == 1 and d["identifyType"] == 2' \
    'd["xp32driver"] == "xp32.inf" and d["xp64driver"] == "" and d["win764driver"] == "w764.inf"'
  run 1 permission --json library.dat android.permission.CAMERA && [ ! -s out ] || fail "a lookup that failed printed JSON"
  # By default the catalogue beside the tool, where the library looks.
  mkdir beside && cp "$tool" beside/ && cp UbrConfig.dat beside/
  local copy
  copy=beside/$(basename "$tool")
  last="driver beside the tool"
  run_program 0 "$copy" driver 18d1 4ee2 && contains out "xp32driver: xp32.inf"
  rm beside/UbrConfig.dat
  run_program 1 "$copy" driver 18d1 4ee2 && contains err "UbrConfig.dat: no such file"
}

test_list() {
  printf '%s' '<?xml version="1.0" encoding="gb2312" ?><KivInfo><DownloadList Count="2"><app1 Crc32="1a2b" Url="http://x/a.apk" FileSize="12" FilePath="a.apk" StartTime="5" SustainedTime="6" MaxDownloadSpeed="1.5" MinDownloadSpeed="0.25"/><app2 Url="http://x/b.apk"/></DownloadList><DownloadHistoryList Count="7"><old Filesize="99" FilePath="o.apk" DownloadedTime="1700000000" Crc32="ffff" Url="http://x/o.apk"/></DownloadHistoryList></KivInfo>' > lists.xml
  printf '<KivInfo><DownloadList Count="0">' > broken.xml
  printf '<KivInfo/>' > nolists.xml
  cases <<'TABLE'
0|list show lists.xml|out|DownloadList: 2 items, Count 2
0|list show lists.xml|out|DownloadHistoryList: 1 items, Count 7
0|list show nolists.xml|out|DownloadHistoryList: 0 items, Count 0
1|list show broken.xml|err|kivtool: broken.xml: does not parse as XML
1|list show missing.xml|err|kivtool: missing.xml: no such file
2|list view lists.xml|err|kivtool: list: unknown subcommand 'view'
2|list show|err|kivtool: list: missing arguments
TABLE
  last="list show"
  run 0 list show lists.xml
  # A row a record, its cells in the header's columns.
  grep -qE '^app1 +12 +1a2b +5 +6 +1\.50 +0\.25 +http://x/a\.apk +a\.apk$' out || fail "download row: $(cat out)"
  grep -qE '^app2 +0 +0 +0 +0\.00 ' out || fail "row of defaults: $(cat out)"
  grep -qE '^old +99 +ffff +1700000000 +http://x/o\.apk +o\.apk$' out || fail "history row: $(cat out)"
  last="list show --json"
  run 0 list show --json lists.xml
  json out 'd["file"] == "lists.xml" and d["DownloadList"]["Count"] == 2 and len(d["DownloadList"]["items"]) == 2' \
    'd["DownloadList"]["items"][0] == {"Key": "app1", "FileSize": 12, "Crc32": "1a2b", "StartTime": 5, "SustainedTime": 6, "MaxDownloadSpeed": 1.5, "MinDownloadSpeed": 0.25, "Url": "http://x/a.apk", "FilePath": "a.apk", "ImgUrl": "", "ImgFilePath": ""}' \
    'd["DownloadHistoryList"] == {"Count": 7, "items": [{"Key": "old", "Filesize": 99, "Crc32": "ffff", "DownloadedTime": 1700000000, "Url": "http://x/o.apk", "FilePath": "o.apk", "ImgUrl": ""}]}' 
}

test_ini() {
  printf '[Download]\r\nSavePath="c:/Kiv Download"\r\nEmpty=\r\n' > kiv.ini
  cases <<'TABLE'
0|ini get kiv.ini download savepath|out|c:/Kiv Download
1|ini get kiv.ini Download Missing|err|kivtool: Download/Missing: not found
1|ini get kiv.ini Other SavePath|err|not found
1|ini get missing.ini Download SavePath|err|kivtool: missing.ini: no such file
0|ini set kiv.ini BaseApp ExitOption 1||
0|ini get kiv.ini BASEAPP exitoption|out|1
0|ini set new.ini A B c||
0|ini get new.ini a b|out|c
0|ini set kiv.ini Download SavePath||
1|ini get kiv.ini Download SavePath|err|not found
2|ini put kiv.ini A B|err|kivtool: ini: unknown subcommand 'put'
2|ini get kiv.ini A|err|kivtool: ini: missing arguments
2|ini get kiv.ini A B C|err|kivtool: ini get: unexpected argument 'C'
TABLE
  last="ini get of an empty value"
  run 0 ini get kiv.ini Download Empty && [ "$(cat out)" = "" ] || fail "empty value read as '$(cat out)'"
}

test_unzip() {
  python3 - <<'PYTHON'
import zipfile, zlib
with zipfile.ZipFile("good.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("docs/", "")
    z.writestr("docs/readme.txt", "read me\n" * 100)
    z.writestr("../outside.txt", "lands inside\n")
with zipfile.ZipFile("device.zip", "w") as z:
    z.writestr("first.txt", "1")
    z.writestr("sub/CON.txt", "2")
    z.writestr("after.txt", "3")
with zipfile.ZipFile("crc.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("first.txt", "1")
    z.writestr("broken.txt", "hello, archive")
data = open("crc.zip", "rb").read()
crc = zlib.crc32(b"hello, archive").to_bytes(4, "little")
open("crc.zip", "wb").write(data.replace(crc, b"\0\0\0\0"))
# 4,096 items of one byte that each declare 4 GiB.
import struct
local, central = b"", b""
for i in range(4096):
    name = b"huge%d" % i
    fields = struct.pack("<HHHHHIIIH", 20, 0, 0, 0, 0x21, zlib.crc32(b"x"), 1, 0xFFFFFFFF, len(name))
    central += struct.pack("<IH", 0x02014B50, 20) + fields + struct.pack("<HHHHII", 0, 0, 0, 0, 0, len(local)) + name
    local += struct.pack("<I", 0x04034B50) + fields + struct.pack("<H", 0) + name + b"x"
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 4096, 4096, len(central), len(local), 0)
open("huge.zip", "wb").write(local + central + end)
PYTHON
  printf 'plain\n' > plain.txt
  printf 'secret\n' > secret.txt
  zip -q encrypted.zip plain.txt
  zip -q -P password encrypted.zip secret.txt
  printf 'not an archive' > not.zip
  cases <<'TABLE'
0|unzip good.zip dest|out|3 of 3 items extracted to dest
1|unzip device.zip dest2|out|1 of 3 items extracted to dest2
1|unzip device.zip dest3|err|kivtool: stopped at item 2 (sub/CON.txt): cannot be created: a refused name
1|unzip crc.zip dest4|err|item 2 (broken.txt): corrupted data
1|unzip encrypted.zip dest5|err|item 2 (secret.txt): encrypted
1|unzip not.zip dest6|err|kivtool: not.zip: not a zip archive
1|unzip huge.zip dest8|err|kivtool: huge.zip: its items declare 17592186040320 bytes, more than the
1|unzip huge.zip dest8|err|bytes free for dest8; nothing was extracted
1|unzip missing.zip dest7|err|missing.zip
2|unzip good.zip|err|kivtool: unzip: missing arguments
2|unzip --password x good.zip dest|err|kivtool: unzip: unknown option
TABLE
  last="unzip results on disk"
  [ "$(cat dest/docs/readme.txt | head -1)" = "read me" ] || fail "dest/docs/readme.txt not extracted"
  [ -f dest/outside.txt ] && [ ! -e outside.txt ] || fail "../outside.txt did not land inside dest"
  [ -f dest2/first.txt ] && [ ! -e dest2/after.txt ] && [ ! -e dest2/sub/CON.txt ] || fail "device.zip: wrong items"
  [ -f dest5/plain.txt ] && [ ! -e dest5/secret.txt ] || fail "encrypted.zip: wrong items"
  [ ! -e dest6 ] || fail "not.zip created its destination"
  [ ! -e dest8 ] || fail "huge.zip created its destination"

  python3 - <<'PYTHON'
import zipfile
with zipfile.ZipFile("many.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(150):
        z.writestr(zipfile.ZipInfo(f"f{i:03}.txt", (2021, 6, 15, 10, 30, 8)), "x" * i)
with zipfile.ZipFile("listed.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("docs/", (2021, 6, 15, 10, 30, 8)), "")
    z.writestr(zipfile.ZipInfo("docs/a.txt", (2021, 6, 15, 10, 30, 8)), "hello")
    z.writestr(zipfile.ZipInfo("sub/CON.txt", (2021, 6, 15, 10, 30, 8)), "2")
PYTHON
  # Listing and testing write nothing; what extraction would refuse is named.
  cases <<'TABLE'
0|unzip -l listed.zip|out|docs/a.txt
0|unzip -l listed.zip|out|       5         5  stored    2021-06-15
0|unzip -l listed.zip|out|3610a686  docs/a.txt
0|unzip -l listed.zip|out|sub/CON.txt  (not extracted: a refused name
0|unzip -l encrypted.zip|out|secret.txt  (not extracted: encrypted
0|unzip -l crc.zip good.zip|out|outside.txt
1|unzip -l not.zip good.zip|err|kivtool: not.zip: not a zip archive
0|unzip -t good.zip|err|kivtool: unzip -t good.zip: all 3 items OK
0|unzip -t good.zip|out|docs/readme.txt: OK
0|unzip -t -q good.zip|!out|OK
1|unzip -t crc.zip|out|broken.txt: FAILED (corrupted data
1|unzip -t crc.zip|out|first.txt: OK
1|unzip -t crc.zip|err|kivtool: unzip -t crc.zip: 1 of 2 items FAILED
1|unzip -t encrypted.zip|out|secret.txt: FAILED (encrypted
2|unzip -l -t good.zip|err|kivtool: unzip: -l and -t exclude each other
2|unzip -l -n good.zip|err|-n and -o go with extraction
2|unzip -n -o good.zip dest9|err|kivtool: unzip: -n and -o exclude each other
2|unzip --json good.zip dest9|err|--json goes with -l or -t
TABLE
  [ ! -e docs ] && [ ! -e first.txt ] || fail "unzip -l or -t wrote files"

  last="unzip -l --json"
  run 0 unzip -l --json listed.zip
  json out 'd["archive"] == "listed.zip" and d["item_count"] == 3 and d["complete"]' \
    'd["items"][1] == {"index": 1, "name": "docs/a.txt", "size": 5, "packed": 5, "method": "stored", "modified": d["items"][1]["modified"], "crc": "3610a686", "directory": False, "encrypted": False, "refused": None}' \
    'd["items"][0]["directory"] and "refused name" in d["items"][2]["refused"]'
  last="unzip -t --json"
  run 1 unzip -t --json crc.zip good.zip
  json out 'len(lines) == 2' 'd["tested"] == 2 and d["failed"] == 1 and not d["items"][1]["ok"]' \
    '"corrupted data" in d["items"][1]["fault"] and lines[1]["failed"] == 0'

  # -t fails, and names, every item that extraction refuses, whatever its
  # data: a name it refuses, a name too long for a path in any destination.
  python3 - <<'PYTHON'
import zipfile
with zipfile.ZipFile("refused.zip", "w") as z:
    z.writestr("ok.txt", "1")
    z.writestr("nul.txt", "2")
    z.writestr("a" * 258, "3")
# A file whose name is left empty once its drive prefix is dropped.
with zipfile.ZipFile("noname.zip", "w") as z:
    z.writestr("ok.txt", "1")
    z.writestr("C:", "2")
PYTHON
  cases <<'TABLE'
1|unzip refused.zip dest10|err|kivtool: stopped at item 2 (nul.txt): cannot be created: a refused name
1|unzip -t refused.zip|out|ok.txt: OK
1|unzip -t refused.zip|out|nul.txt: FAILED (a refused name
1|unzip -t refused.zip|out|aaaaaaaaaa: FAILED (a refused name
1|unzip -t refused.zip|err|kivtool: unzip -t refused.zip: 2 of 3 items FAILED
1|unzip -t -q refused.zip|!out|ok.txt
1|unzip noname.zip dest11|err|kivtool: stopped at item 2: cannot be created
1|unzip -t noname.zip|out|: FAILED (a refused name
1|unzip -t noname.zip|err|1 of 2 items FAILED
TABLE
  last="unzip -t --json of refused names"
  run 1 unzip -t --json refused.zip
  json out 'd["failed"] == 2 and [item["ok"] for item in d["items"]] == [True, False, False]' \
    'all("refused name" in item["fault"] for item in d["items"][1:])'

  # -n keeps existing files, -o (the default) replaces them; -q says nothing
  # unless something stopped the run.
  mkdir -p keep && printf 'mine' > keep/f005.txt
  cases <<'TABLE'
0|unzip -n many.zip keep|out|149 of 150 items extracted to keep (1 existing files kept)
0|unzip -q many.zip quiet|!out|items
0|unzip -o many.zip keep|out|150 of 150 items extracted to keep
1|unzip -q crc.zip quiet2|err|item 2 (broken.txt): corrupted data
TABLE
  last="unzip -n, then -o"
  [ "$(cat keep/f010.txt)" = xxxxxxxxxx ] || fail "unzip -n did not extract the other files"
  [ "$(cat keep/f005.txt)" = xxxxx ] || fail "unzip -o did not replace the file -n kept"

  # The progress line: never into a file or a pipe; on a terminal (the
  # pseudo-terminal of script(1)) for an archive of many items. Wine's
  # console draws on a terminal with escape sequences and cursor moves in
  # place of spaces: the screen text is compared without them.
  last="unzip progress"
  run 0 unzip many.zip into-file
  if grep -q $'\r' out.raw; then fail "a progress line went into a file"; fi
  on_terminal() {
    timeout 300 script -qec "$runner $tool unzip $1 $2" /dev/null < /dev/null > terminal.raw 2>&1
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' terminal.raw | tr -d ' \r\n' > terminal
  }
  on_terminal many.zip on-terminal
  grep -qa '150of150items,0.0MB,[0-9.]*MB/s' terminal || fail "no progress line on a terminal: $(cat terminal)"
  grep -qa '150of150itemsextractedtoon-terminal' terminal || fail "no summary on a terminal: $(cat terminal)"
  on_terminal good.zip short-one
  if grep -qa 'items,' terminal; then fail "a progress line for a short archive: $(cat terminal)"; fi
}

test_commands() {
  local command
  for command in dat usage md5 crc encrypt decrypt permission rate driver list ini unzip; do
    last="$command --help"
    run 0 "$command" --help && contains out "usage: kivtool $command"
  done
  cases <<'TABLE'
0|--help|out|usage: kivtool COMMAND
2||err|kivtool: missing command (see kivtool --help)
2|unzipp a.zip|err|kivtool: unzipp: unknown command
2|md5 --|err|kivtool: md5: missing arguments
0|--version|out|kivtool 1.
0|md5 --version|out|(the code of KivUtils 1.
0|unzip -h|out|usage: kivtool unzip
2|md5 -c|err|kivtool: md5: missing arguments
2|unzip -lz a.zip|err|kivtool: unzip: unknown option -z
TABLE
  # Every message names the tool once.
  for words in "" "frob" "md5 missing.txt" "list show missing.xml" "unzip -t not-there.zip"; do
    last="kivtool $words"
    set -f
    # shellcheck disable=SC2086
    $runner "$tool" $words > out.raw 2> err.raw < /dev/null
    set +f
    if grep -q 'kivtool: kivtool' err.raw; then fail "$last: $(cat err.raw)"; fi
    grep -q '^kivtool: ' err.raw || fail "$last: no message"
  done
}

"test_$family"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures in kivtool $family"
  exit 1
fi
echo "kivtool $family: all passed"
