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
import re
import subprocess
import sys
import time


def bench_positions(engine):
    out = subprocess.run([engine, "bench"], capture_output=True, text=True, check=True).stdout
    fens = []
    for line in out.splitlines():
        m = re.match(r"\s*position\s+\d+:.*nodes\s+\d+\s+(\S+ [wb] \S+ \S+)", line, re.I)
        if m:
            fens.append(m.group(1))
    if not fens:
        sys.exit("no positions in the engine's bench output")
    return fens


def seconds_for(engine, lines, fens, depth):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def read_until(prefix):
        while True:
            line = proc.stdout.readline()
            if not line:
                sys.exit("the engine ended early")
            if line.startswith(prefix):
                return line

    send("uci")
    read_until("uciok")
    send(f"setoption name MultiPV value {lines}")
    send("isready")
    read_until("readyok")
    total = 0.0
    for fen in fens:
        send(f"position fen {fen}")
        start = time.monotonic()
        send(f"go depth {depth}")
        read_until("bestmove")
        total += time.monotonic() - start
    send("quit")
    proc.wait(timeout=10)
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/tarvolin")
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--lines", type=int, default=4)
    args = parser.parse_args()
    fens = bench_positions(args.engine)
    one = seconds_for(args.engine, 1, fens, args.depth)
    many = seconds_for(args.engine, args.lines, fens, args.depth)
    print(f"{len(fens)} positions at depth {args.depth}")
    print(f"MultiPV 1: {one:.2f} s")
    print(f"MultiPV {args.lines}: {many:.2f} s")
    print(f"ratio: {many / one:.2f}x")


if __name__ == "__main__":
    main()
