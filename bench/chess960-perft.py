#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Counts every row of the Chess960 perft table (tests/support/chess960_perft.h,
Stockfish's counts) to its full depth with `tarvolin perft`, which the unit
test stops at depth 4 for the middlegames, and prints each row's count, time
and leaves a second.

Exit status: 0 when every count agrees, 1 otherwise.

    bench/chess960-perft.py [build-dir]
"""
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROW_RE = re.compile(r'\{"([^"]+)", "([^"]+)", (\d+), \{([\d, ]+)\}\}')


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    engine = os.path.join(build, "tarvolin")
    if not os.access(engine, os.X_OK):
        sys.exit("chess960-perft: build %s first" % engine)
    with open(os.path.join(ROOT, "tests", "support", "chess960_perft.h")) as f:
        rows = ROW_RE.findall(f.read())
    bad = 0
    leaves = 0
    total = 0.0
    for what, fen, depth, counts in rows:
        expected = int(counts.split(",")[-1])
        start = time.perf_counter()
        out = subprocess.run([engine, "perft", fen, depth], capture_output=True, text=True).stdout
        seconds = time.perf_counter() - start
        m = re.search(r"Nodes searched: (\d+)", out)
        got = int(m.group(1)) if m else -1
        ok = got == expected
        bad += not ok
        leaves += got if ok else 0
        total += seconds
        print("%-4s %-11s depth %s %12d %7.3f s %6.1f M/s  %s" %
              ("ok" if ok else "FAIL", what, depth, got, seconds, got / seconds / 1e6, fen))
    print("%d rows, %d disagree; %d leaves in %.2f s, %.1f M leaves/s" %
          (len(rows), bad, leaves, total, leaves / total / 1e6))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
