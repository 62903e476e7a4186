#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak memory and time of the book builder on the project's game collection.

Usage: bench/book-memory.py [--runs N] [--games FILE] [TOOL...]

Unpacks data/games/games.txt.xz (or FILE) once into a temporary file, then
runs each TOOL (default build/tarvolin-book) on it N times (default 5),
taking the tools in turn within each round so that two builds given side by
side share the machine's load alike. For each tool it prints the peak
resident memory (the largest of the runs), the median wall and processor
seconds, and the number and sha256 of the rows it printed (identical digests
mean identical output).
"""
import argparse
import hashlib
import lzma
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def measure(tool, games):
    """One run: (peak RSS in KiB, wall s, cpu s, rows, sha256 of the output)."""
    with tempfile.TemporaryFile() as out:
        start = time.monotonic()
        child = subprocess.Popen([tool, games], stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit("book-memory: %s exited with status %d" % (tool, child.returncode))
        out.seek(0)
        text = out.read()
    # ru_maxrss is in KiB on Linux.
    return (usage.ru_maxrss, wall, usage.ru_utime + usage.ru_stime, text.count(b"\n"),
            hashlib.sha256(text).hexdigest())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tools", nargs="*", default=[os.path.join(ROOT, "build/tarvolin-book")])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--games", default=os.path.join(ROOT, "data/games/games.txt.xz"))
    args = parser.parse_args()
    for tool in args.tools:
        if not os.access(tool, os.X_OK) or os.path.isdir(tool):
            sys.exit("book-memory: %s is not an executable program" % tool)

    with tempfile.TemporaryDirectory(prefix="book-memory-") as work:
        games = args.games
        if games.endswith(".xz"):
            games = os.path.join(work, "games.txt")
            with lzma.open(args.games, "rb") as packed, open(games, "wb") as out:
                shutil.copyfileobj(packed, out, 1 << 20)
        lines = sum(1 for _ in open(games, "rb"))
        size = os.path.getsize(games)
        print("games: %d lines, %.1f MB (%s), %d runs each"
              % (lines, size / 1e6, os.path.relpath(args.games, ROOT), args.runs))
        results = {tool: [] for tool in args.tools}
        for _ in range(args.runs):
            for tool in args.tools:
                results[tool].append(measure(tool, games))

    print("%-40s %12s %10s %10s %6s  %s" % ("tool", "peak RSS MiB", "wall s", "cpu s", "rows",
                                            "sha256 of the rows"))
    for tool, runs in results.items():
        digests = {run[4] for run in runs}
        digest = digests.pop() if len(digests) == 1 else "differs from run to run"
        print("%-40s %12.1f %10.2f %10.2f %6d  %s" % (
            tool, max(run[0] for run in runs) / 1024, statistics.median(run[1] for run in runs),
            statistics.median(run[2] for run in runs), runs[0][3], digest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
