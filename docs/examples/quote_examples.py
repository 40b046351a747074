#!/usr/bin/env python3
"""Keeps the examples quoted in the guides equal to the programs the build
compiles. A line `<!-- quote: examples/NAME.cpp -->` in a guide is followed by
the file's text in a ```cpp block.

    quote_examples.py --check GUIDE.md...   fails when a quote differs
    quote_examples.py --write GUIDE.md...   rewrites the quotes
"""
import pathlib
import re
import sys

MARKER = re.compile(r"(<!-- quote: (?P<path>[\w./-]+) -->\n)(\n```cpp\n.*?```\n)?", re.S)


def quoted(guide: pathlib.Path) -> str:
    def block(match: re.Match) -> str:
        text = (guide.parent / match["path"]).read_text(encoding="utf-8")
        return match[1] + "\n```cpp\n" + text + "```\n"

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
        print(f"{name}: a quoted example differs from its file; run {sys.argv[0]} --write {name}", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
