#!/usr/bin/env python3
"""Encodes an XML text into a data file the library loads (build-time helper
for the samples): the text padded with spaces to n % 3 == 2 bytes, written as
nibble text (each byte as high nibble + 0x78, low nibble + 0x7A), then Base64.

    encode_data_file.py IN.xml OUT.dat
"""
import base64
import sys


def encode(text: bytes) -> bytes:
    if b"\0" in text:
        raise ValueError("a data file's text holds no zero byte")
    text += b" " * ((2 - len(text) % 3) % 3)
    nibbles = bytearray()
    for byte in text:
        nibbles += bytes(((byte >> 4) + 0x78, (byte & 0x0F) + 0x7A))
    return base64.b64encode(bytes(nibbles))


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: encode_data_file.py IN.xml OUT.dat", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as source:
        encoded = encode(source.read())
    with open(sys.argv[2], "wb") as target:
        target.write(encoded)
    return 0


if __name__ == "__main__":
    sys.exit(main())
