#!/usr/bin/env python3
"""Decodes a usage record as the receiving server gets it:
"KIVVER=1000&UIRECORDINFO=..." in, the record's JSON text out.

    decode_usage_record.py 'KIVVER=1000&UIRECORDINFO=...'
"""
import base64
import sys
import urllib.parse


def decode_usage_record(query: str) -> bytes:
    fields = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))  # undoes the %XX escapes
    if fields.get("KIVVER") != "1000":
        raise ValueError("not a usage record of version 1000")
    nibbles = base64.b64decode(fields["UIRECORDINFO"], validate=True)
    # Every byte of the text was written as two: high nibble + 0x78, low nibble + 0x7A.
    return bytes(((nibbles[i] - 0x78) << 4) | (nibbles[i + 1] - 0x7A) for i in range(0, len(nibbles), 2))


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    sys.stdout.buffer.write(decode_usage_record(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
