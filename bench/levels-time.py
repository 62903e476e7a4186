#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How long a level's search takes without a clock, against a clock's budget.

Usage: bench/levels-time.py [ENGINE] [--elo 800,1100,1350,1600,1700,1800,1849] [--tc 10+0.1]

For each UCI_Elo, one engine process with UCI_LimitStrength and OwnBook off
searches every bench position (read from the engine's own "bench" output)
with "go nodes 1000000000": the level's own node limit ends the search, and
with no clock there is no pause. Prints the median and the longest wall
time from "go" to "bestmove", and the share of the searches that end inside
the budget the engine gives the first move at --tc (its clock rule: clock
less 50 ms over 30, plus three quarters of the increment). A level whose
searches all end inside that budget plays the same moves at --tc as at any
longer clock: its strength does not move with the time control.
"""
import argparse
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def budget_ms(tc):
    m = re.match(r"^(?:tc=)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$", tc)
    if not m:
        sys.exit("bad --tc '%s' (example: 10+0.1)" % tc)
    clock = float(m.group(1)) * 1000
    inc = float(m.group(2) or 0) * 1000
    left = max(0.0, clock - 50)
    return min(left / 30 + inc * 3 / 4, left / 2)


def measure(path, elo, fens):
    engine = matchlib.Engine([path])
    engine.uci([("OwnBook", "false"), ("UCI_LimitStrength", "true"), ("UCI_Elo", elo)])
    times = []
    for fen in fens:
        engine.send("position fen " + fen)
        engine.ready()
        start = time.monotonic()
        engine.send("go nodes 1000000000")
        engine.read_until("bestmove")
        times.append(1000 * (time.monotonic() - start))
    engine.close()
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("engine", nargs="?", default=os.path.join(ROOT, "build", "tarvolin"))
    p.add_argument("--elo", default="800,1100,1350,1600,1700,1800,1849")
    p.add_argument("--tc", default="10+0.1")
    args = p.parse_args()
    fens = matchlib.bench_positions(args.engine)
    budget = budget_ms(args.tc)
    print("%d bench positions; the first move's budget at %s: %.0f ms" % (len(fens), args.tc, budget))
    print("%7s %10s %10s %14s" % ("UCI_Elo", "median ms", "max ms", "inside budget"))
    for elo in (int(e) for e in args.elo.split(",") if e.strip()):
        times = measure(args.engine, elo, fens)
        inside = sum(t <= budget for t in times)
        print("%7d %10.0f %10.0f %8d of %d" % (elo, statistics.median(times), max(times), inside,
                                               len(times)), flush=True)


if __name__ == "__main__":
    main()
