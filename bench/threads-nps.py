#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Nodes a second of the parallel search for 1, 2, 4, 8 threads and one a core.

Usage: bench/threads-nps.py [ENGINE] [--movetime 1000] [--threads 1,2,4,8,N]
       bench/threads-nps.py [ENGINE] --depth 10 [--threads 1,2,4,8,N]

For each thread count, one engine process gets "setoption name Threads value
N", then each bench position (read from the engine's own "bench" output) and
"go movetime T". A search's nodes are those of its last info line (every
thread's), its time the wall time from writing "go" to reading that line;
a book move counts neither.
Prints the nodes a second over all positions, the ratio to one thread and
the target beside it; a count above the machine's cores is marked, since its
figure then measures the scheduler more than the search. The machine's
other load moves these figures: run it on an idle machine to quote them.

With --depth D it measures the time to a depth instead: each position gets
"ucinewgame" and "go depth D", and the time and nodes are those of the
"info depth D" line (the engine's own milliseconds: wall time with several
threads, processor time with one). It prints their sums and one thread's
time over each count's: the speed-up to a depth, which nodes a second alone
do not show (threads that search the same nodes add nodes, not depth).
No target goes with it; several threads' figures vary by a tenth from run
to run, as the threads meet differently.
"""
import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

# Ratios to one thread the parallel search is to reach.
TARGETS = {4: 3.5, 15: 10.0}


def measure(path, threads, fens, movetime):
    engine = matchlib.Engine([path])
    engine.uci([("Threads", threads)])
    engine.ready()
    nodes = 0
    seconds = 0.0
    for fen in fens:
        engine.send(f"position fen {fen}")
        start = time.monotonic()
        engine.send(f"go movetime {movetime}")
        last_nodes, last_at, book = 0, start, False
        while True:
            line = engine.read_until(("info", "bestmove"))
            if line.startswith("bestmove"):
                break
            book = book or line.startswith("info string book move")
            m = re.search(r" nodes (\d+)", line)
            if m:
                last_nodes, last_at = int(m.group(1)), time.monotonic()
        if book:
            continue  # a book move: no search to count
        nodes += last_nodes
        seconds += last_at - start
    engine.close()
    return nodes / seconds if seconds > 0 else 0.0


def time_to_depth(path, threads, fens, depth):
    """Returns the summed milliseconds and nodes of the searches to `depth`."""
    engine = matchlib.Engine([path])
    engine.uci([("Threads", threads), ("OwnBook", "false")])
    total_ms, total_nodes = 0, 0
    for fen in fens:
        engine.send("ucinewgame")
        engine.send(f"position fen {fen}")
        engine.send(f"go depth {depth}")
        ms = nodes = None
        while True:
            line = engine.read_until(("info depth", "bestmove"))
            if line.startswith("bestmove"):
                break
            m = re.match(rf"info depth {depth} .*? nodes (\d+) time (\d+)", line)
            if m:
                nodes, ms = int(m.group(1)), int(m.group(2))
        if ms is None:
            continue  # a mate found short of the depth: nothing to compare
        total_ms += ms
        total_nodes += nodes
    engine.close()
    return total_ms, total_nodes


def depth_table(args, counts, fens, cores):
    print(f"{len(fens)} positions, go depth {args.depth}, {cores} cores")
    print(f"{'threads':>7} {'ms':>9} {'nodes':>12} {'speed-up':>9}  note")
    base = None
    for threads in counts:
        ms, nodes = time_to_depth(args.engine, threads, fens, args.depth)
        if base is None:
            base = ms
        note = f"more threads than the {cores} cores" if threads > cores else ""
        print(f"{threads:>7} {ms:>9} {nodes:>12} {base / ms if ms else 0.0:>8.2f}x  {note}")


def main():
    cores = os.cpu_count() or 1
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/tarvolin")
    parser.add_argument("--movetime", type=int, default=1000)
    parser.add_argument("--threads", default=f"1,2,4,8,{cores}")
    parser.add_argument("--depth", type=int, help="time to this depth instead of nodes a second")
    args = parser.parse_args()
    counts = sorted({int(t) for t in args.threads.split(",")} | {1})
    fens = matchlib.bench_positions(args.engine)
    if args.depth:
        depth_table(args, counts, fens, cores)
        return
    print(f"{len(fens)} positions, movetime {args.movetime} ms, {cores} cores")
    print(f"{'threads':>7} {'nps':>12} {'ratio':>7} {'target':>7}  note")
    base = None
    for threads in counts:
        nps = measure(args.engine, threads, fens, args.movetime)
        if base is None:
            base = nps
        ratio = nps / base if base else 0.0
        target = TARGETS.get(threads)
        notes = []
        if threads > cores:
            notes.append(f"more threads than the {cores} cores")
        for need, want in TARGETS.items():
            if threads == cores and cores < need:
                notes.append(f"the {want}x target needs {need} cores")
        if target is not None:
            notes.append("meets the target" if ratio >= target else "below the target")
        print(f"{threads:>7} {nps:>12.0f} {ratio:>6.2f}x {(f'{target}x' if target else ''):>7}"
              f"  {'; '.join(notes)}")


if __name__ == "__main__":
    main()
