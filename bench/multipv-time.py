#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Time of MultiPV 4 against one line at a fixed depth, over the bench positions.

Usage: bench/multipv-time.py [ENGINE] [--depth 10] [--lines 4]

One engine process a setting ("setoption name MultiPV value K", K = 1 and
--lines); each bench position (read from the engine's own "bench" output)
is searched with "go depth D", timed from writing "go" to reading its
"bestmove". Prints each setting's total seconds and the ratio.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402


def seconds_for(path, lines, fens, depth):
    engine = matchlib.Engine([path])
    engine.uci([("MultiPV", lines)])
    engine.ready()
    total = 0.0
    for fen in fens:
        engine.send(f"position fen {fen}")
        start = time.monotonic()
        engine.send(f"go depth {depth}")
        engine.read_until("bestmove")
        total += time.monotonic() - start
    engine.close()
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/tarvolin")
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--lines", type=int, default=4)
    args = parser.parse_args()
    fens = matchlib.bench_positions(args.engine)
    one = seconds_for(args.engine, 1, fens, args.depth)
    many = seconds_for(args.engine, args.lines, fens, args.depth)
    print(f"{len(fens)} positions at depth {args.depth}")
    print(f"MultiPV 1: {one:.2f} s")
    print(f"MultiPV {args.lines}: {many:.2f} s")
    print(f"ratio: {many / one:.2f}x")


if __name__ == "__main__":
    main()
