#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built-in tactical suite ("bk": 384 positions, one second each)
through the engine and prints the pass count per suite and in total, and the
wall time of the run. Takes about 6.5 minutes; run it on a quiet machine,
since the count depends on how much search fits into each second.

    bench/tactical.py [build-dir]      (default: build)
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

SUITES = [  # name, first row, last row (0-based, inclusive)
    ("WAC", 0, 299),
    ("LCT II", 300, 334),
    ("Kaufman", 335, 359),
    ("Bratko-Kopec", 360, 383),
]
ROWS = 384
REPORT = re.compile(r"^\s*(\d+)\) (PASS|FAIL): ")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    engine = os.path.join(build, "tarvolin")
    if not os.access(engine, os.X_OK):
        sys.exit(f"build {engine} first (cmake --build {build} --target tarvolin)")

    passed = [False] * ROWS
    seen = 0
    start = time.monotonic()
    proc = matchlib.Engine([engine])
    proc.send("bk")
    while (line := proc.read_line()) is not None:
        # A running tally ending in "\r" comes before each report but the first.
        m = REPORT.match(line.split("\r")[-1])
        if not m:
            continue
        row = int(m.group(1)) - 1
        passed[row] = m.group(2) == "PASS"
        seen += 1
        if seen == ROWS:
            break
    wall = time.monotonic() - start
    proc.close()
    if seen != ROWS:
        sys.exit(f"the engine reported {seen} of {ROWS} rows")

    for name, first, last in SUITES:
        count = sum(passed[first:last + 1])
        print(f"{name:<13} {count:3d} / {last - first + 1:3d}")
    print(f"{'total':<13} {sum(passed):3d} / {ROWS:3d}")
    print(f"wall time     {wall:.1f} s")


if __name__ == "__main__":
    main()
