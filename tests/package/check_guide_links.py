#!/usr/bin/env python3
"""Checks the links of every Markdown file in an unpacked release archive.

Every relative link must lead to a file or folder inside the archive, and a
link into a Markdown file with #anchor to one of its headings (named as the
Markdown viewers name them: lower case, punctuation dropped, spaces to
hyphens, a repeated heading numbered). Links with a scheme (https:, mailto:)
are left alone. Prints each broken link and exits 1 if there is one.

    check_guide_links.py UNPACKED_ARCHIVE_TOP_FOLDER
"""
import os
import re
import sys

LINK = re.compile(r"\[((?:[^\]\\]|\\.)*)\]\(([^)\s]*)\)")
FENCE = re.compile(r"^(```|~~~)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def prose_lines(text):
    """The lines outside fenced code blocks (and not indented code)."""
    fenced = False
    for line in text.splitlines():
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced and not line.startswith("    "):
            yield line


def anchors(path):
    names, seen = set(), {}
    with open(path, encoding="utf-8") as f:
        for line in prose_lines(f.read()):
            heading = HEADING.match(line)
            if not heading:
                continue
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            names.add(slug if count == 0 else f"{slug}-{count}")
    return names


def broken_links(top):
    top = os.path.realpath(top)
    problems, checked = [], 0
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith(".md"):
                continue
            page = os.path.join(folder, name)
            with open(page, encoding="utf-8") as f:
                text = "\n".join(prose_lines(f.read()))
            # A link's text may run over a line break.
            for match in LINK.finditer(text):
                target = match.group(2)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                    continue
                checked += 1
                where = os.path.relpath(page, top)
                file_part, _, anchor = target.partition("#")
                linked = os.path.realpath(os.path.join(folder, file_part)) if file_part else page
                if os.path.commonpath([top, linked]) != top:
                    problems.append(f"{where}: {target} leads out of the archive")
                elif not os.path.exists(linked):
                    problems.append(f"{where}: {target} names nothing in the archive")
                elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                    problems.append(f"{where}: {target} names no heading of {os.path.basename(linked)}")
    return problems, checked


def main():
    problems, checked = broken_links(sys.argv[1])
    for problem in problems:
        print(f"broken link: {problem}", file=sys.stderr)
    print(f"guide links: {checked} checked, {len(problems)} broken")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
