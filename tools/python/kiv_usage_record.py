#!/usr/bin/env python3
"""Reads the installer usage record back, as the server that receives it.

The record arrives as "KIVVER=1000&UIRECORDINFO=..." (or the UIRECORDINFO
value alone). Standard library only:

    import kiv_usage_record
    record = kiv_usage_record.decode(text)   # a dict of the eleven members
    json_text = kiv_usage_record.decode_text(text)   # the JSON text as sent

Every input that is not a record raises UsageRecordError, and nothing else.
As a program it decodes the records given as arguments, or one a line from
standard input, and prints one JSON object a line; a line that is no record
is reported on standard error and skipped, and the exit status is 1 at the
end when any was:

    kiv_usage_record.py 'KIVVER=1000&UIRECORDINFO=...'
    kiv_usage_record.py < records.txt
"""
import base64
import binascii
import json
import sys
import urllib.parse

VERSION = "1000"
COUNTERS = (
    "clickcount_choosechange", "clickcount_delete", "clickcount_detail", "clickcount_install",
    "clickcount_phoneorsd", "clickcount_popuplist", "clickcount_uninstall",
    "installcount_once", "installtime_once", "runtime_once",
)


class UsageRecordError(ValueError):
    """The text is not a usage record; the message says why."""


def _record_value(text: str) -> str:
    if "=" not in text and "&" not in text:
        return text  # the UIRECORDINFO value alone
    # The library writes no '+'; as in any query string it would be a space.
    fields = dict(urllib.parse.parse_qsl(text, keep_blank_values=True))
    if "KIVVER" not in fields:
        raise UsageRecordError("not a usage record: no KIVVER")
    if fields["KIVVER"] != VERSION:
        raise UsageRecordError(f"unknown KIVVER {fields['KIVVER']}")
    if not fields.get("UIRECORDINFO"):
        raise UsageRecordError("not a usage record: no UIRECORDINFO")
    return fields["UIRECORDINFO"]


def decode_text(text: str) -> bytes:
    """The record's JSON text, as the library wrote it."""
    value = _record_value(text)
    if "%" in value:
        value = urllib.parse.unquote(value)  # the value alone still has its %XX escapes
    try:
        nibbles = base64.b64decode(value, validate=True)
    except (binascii.Error, ValueError) as error:
        raise UsageRecordError(f"UIRECORDINFO is not Base64: {error}") from None
    if len(nibbles) % 2 != 0:
        raise UsageRecordError("UIRECORDINFO decodes to an odd number of bytes")
    # Every byte of the text was written as two: high nibble + 0x78, low nibble + 0x7A.
    out = bytearray()
    for high, low in zip(nibbles[0::2], nibbles[1::2]):
        if not (0x78 <= high <= 0x87 and 0x7A <= low <= 0x89):
            raise UsageRecordError("UIRECORDINFO is not the nibble text of a record")
        out.append((high - 0x78) << 4 | (low - 0x7A))
    return bytes(out)


# What a number of more digits than a 32-bit counter has becomes, unconverted:
# Python refuses to convert thousands of digits (ValueError), and older
# versions take quadratic time doing it.
_NOT_A_COUNTER = object()


def _counter(digits: str):
    return int(digits) if len(digits.lstrip("-")) <= 10 else _NOT_A_COUNTER


def decode(text: str) -> dict:
    """The record: "hostid" (a str) and the ten counters (ints)."""
    json_text = decode_text(text)
    try:
        record = json.loads(json_text, parse_int=_counter)
    except (ValueError, RecursionError):
        # ValueError: JSONDecodeError, UnicodeDecodeError, a number beyond
        # any limit; RecursionError: arrays or objects nested deeper than
        # the parser's recursion goes. A record is a flat object.
        raise UsageRecordError("UIRECORDINFO does not decode to a JSON object") from None
    if not isinstance(record, dict):
        raise UsageRecordError("UIRECORDINFO does not decode to a JSON object")
    if not isinstance(record.get("hostid"), str):
        raise UsageRecordError("the record has no hostid text")
    for name in COUNTERS:
        value = record.get(name)
        if name not in record:
            raise UsageRecordError(f"the record has no {name}")
        if type(value) is not int or not -2**31 <= value < 2**31:
            raise UsageRecordError(f"the record's {name} is not a 32-bit integer")
    unknown = set(record) - set(COUNTERS) - {"hostid"}
    if unknown:
        raise UsageRecordError(f"the record has an unknown member {sorted(unknown)[0]}")
    return record


def main(argv) -> int:
    # Bytes that are not UTF-8 make a line that is no record, not the end of
    # the stream.
    lines = argv[1:] if len(argv) > 1 else (
        line.rstrip(b"\r\n").decode("utf-8", "replace") for line in sys.stdin.buffer)
    failed = 0
    for number, line in enumerate(lines, 1):
        if not line:
            continue
        try:
            print(json.dumps(decode(line), sort_keys=True, separators=(",", ":")), flush=True)
        except UsageRecordError as error:
            failed += 1
            print(f"kiv_usage_record: line {number}: {error}", file=sys.stderr, flush=True)
    if failed:
        print(f"kiv_usage_record: {failed} line{'' if failed == 1 else 's'} skipped", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
