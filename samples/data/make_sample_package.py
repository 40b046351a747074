#!/usr/bin/env python3
"""Writes the sample's "downloaded package": a small zip archive with a few
files and a folder, at fixed times so that every build makes the same bytes.

    make_sample_package.py OUT.apk
"""
import sys
import zipfile

ITEMS = [
    ("AndroidManifest.xml", b'<manifest package="com.example.sample" />\n'),
    ("assets/", None),
    ("assets/readme.txt", b"A sample package for the KivUtils sample host.\n"),
    ("res/values/strings.xml", b'<resources><string name="app_name">Sample</string></resources>\n'),
]


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: make_sample_package.py OUT.apk", file=sys.stderr)
        return 2
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in ITEMS:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 10, 30, 0))
            # Made on Unix: the file mode in the high 16 bits of the external
            # attributes (a mode without owner write permission would make the
            # extracted file read-only), the MS-DOS attributes in the low byte.
            info.create_system = 3
            if data is None:
                info.external_attr = (0o040755 << 16) | 0x10  # a directory
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = (0o100644 << 16) | 0x20  # a writable file
                archive.writestr(info, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
