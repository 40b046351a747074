#!/usr/bin/env python3
"""Keeps the files quoted in the guides equal to the files the build uses. A
line `<!-- quote: PATH -->` in a guide (PATH relative to the guide) is
followed by the file's text in a fenced block: cpp for .cpp and .h files,
xml for .xml files, python for .py files.

    quote_examples.py --check GUIDE.md...   fails when a quote differs
    quote_examples.py --write GUIDE.md...   rewrites the quotes
"""
import pathlib
import re
import sys

FENCE = "`" * 3
MARKER = re.compile(r"(<!-- quote: (?P<path>[\w./-]+) -->\n)(\n" + FENCE + r"\w+\n.*?" + FENCE + r"\n)?", re.S)
LANGUAGES = {".cpp": "cpp", ".h": "cpp", ".xml": "xml", ".py": "python"}


def quoted(guide: pathlib.Path) -> str:
    def block(match: re.Match) -> str:
        path = guide.parent / match["path"]
        text = path.read_text(encoding="utf-8")
        return match[1] + "\n" + FENCE + LANGUAGES[path.suffix] + "\n" + text + FENCE + "\n"

    return MARKER.sub(block, guide.read_text(encoding="utf-8"))


def main() -> int:
    if len(sys.argv) < 3 or sys.argv[1] not in ("--check", "--write"):
        print(__doc__, file=sys.stderr)
        return 2
    stale = []
    for name in sys.argv[2:]:
        guide = pathlib.Path(name)
        text = quoted(guide)
        if text != guide.read_text(encoding="utf-8"):
            if sys.argv[1] == "--write":
                guide.write_text(text, encoding="utf-8")
            else:
                stale.append(name)
    for name in stale:
        print(f"{name}: a quoted file differs from the file itself; run {sys.argv[0]} --write {name}", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
