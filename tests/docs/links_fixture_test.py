#!/usr/bin/python3
"""The link check against a small tree whose faults are known."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import links_test  # noqa: E402

fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
expected = [
    "README.md:3: docs/missing.md",
    "README.md:4: docs/a.md#nowhere",
    "README.md:5: #elsewhere",
    "README.md:7: ../../../../etc/passwd",
    "README.md:16: docs/a.md#twice-2",
    "docs/b.md:1: not linked from the README's index",
]
found = links_test.check(fixture)
if found != expected:
    print("expected:\n  " + "\n  ".join(expected))
    print("found:\n  " + "\n  ".join(found))
    sys.exit(1)
