#!/usr/bin/env python3
"""check_json.py FILE EXPRESSION...: FILE holds one JSON document a line
(JSON Lines; a single document is one line) that Python's json module
parses, and each Python EXPRESSION is true of it, with `d` the first
document and `lines` all of them. Exit status 1, with the reason, when not."""
import json
import sys


def main() -> int:
    path, expressions = sys.argv[1], sys.argv[2:]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        lines = [json.loads(line) for line in text.splitlines() if line.strip()]
    except json.JSONDecodeError as error:
        print(f"{path}: not JSON ({error}): {text[:300]}", file=sys.stderr)
        return 1
    if not lines:
        print(f"{path}: no JSON document", file=sys.stderr)
        return 1
    failed = 0
    for expression in expressions:
        try:
            # Globals, so that comprehensions in an expression see them too.
            holds = eval(expression, {"d": lines[0], "lines": lines})  # noqa: S307 (the tests' own expressions)
        except Exception as error:  # noqa: BLE001
            holds = False
            print(f"{path}: {expression}: {error!r}", file=sys.stderr)
        if not holds:
            failed += 1
            print(f"{path}: does not hold: {expression}; the JSON: {text[:500]}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
