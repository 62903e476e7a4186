#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How soon "quit" ends the UCI "perft" self-test inside a deep depth.

Usage: bench/perft-quit.py [ENGINE] [--runs 10] [--deep-runs 3]

Each run starts the engine, sends "perft", waits for the line before a long
depth, sends "quit" a random moment into that depth (seeded, the same every
run of the script) and measures the milliseconds from writing "quit" to the
process's end, and counts the lines printed after the quit (there should be
none). Position 4's depth 6 (706 million leaves, seconds) for
--runs; position 6's depth 7 (287 billion leaves, days), reached after about
half a minute, for --deep-runs. The target: 100 ms at any depth.
"""
import argparse
import os
import random
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

# The line that ends just before each long depth, and how far into that
# depth (seconds, drawn uniformly) the quit goes.
CASES = [
    ("position 4, depth 6", "expected =     15833292,", 1.5),
    ("position 6, depth 7", "expected =   6923051137,", 10.0),
]


def quit_latency(path, trigger, delay):
    engine = matchlib.Engine([path])
    engine.send("perft")
    engine.read_until(re.compile(re.escape(trigger)))
    time.sleep(delay)
    t0 = time.perf_counter()
    engine.send("quit")
    rest = engine.read_rest()
    status = engine.close(timeout=600)
    took = (time.perf_counter() - t0) * 1000
    if status != 0:
        sys.exit(f"the engine ended with status {status}")
    return took, rest.count("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/tarvolin")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--deep-runs", type=int, default=3)
    args = parser.parse_args()
    draw = random.Random(1)
    for (name, trigger, most), runs in zip(CASES, (args.runs, args.deep_runs)):
        if runs <= 0:
            continue
        results = [quit_latency(args.engine, trigger, draw.uniform(0, most)) for _ in range(runs)]
        times = [took for took, _ in results]
        printed = sum(lines for _, lines in results)
        print(f"quit during {name}, {runs} runs: median {statistics.median(times):.1f} ms, "
              f"worst {max(times):.1f} ms (target 100 ms); lines printed after quit: {printed}")


if __name__ == "__main__":
    main()
