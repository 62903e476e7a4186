#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up cost of a search: milliseconds from "go movetime N" to "bestmove".

Usage: bench/go-latency.py [ENGINE] [--searches 100] [--movetime 20] [--stops 20] [--vmem KIB]
                        [--threads N] [--cpus LIST]

Runs one engine process, sends the same middlegame position (not in the book)
and "go movetime N" again and again, and prints the median and the worst
time from writing the "go" line to reading its "bestmove" line, and the
same for the search's first "info" line. Then the stop latency: "go
infinite", "stop" once the search has spent a second (so no closing pause is
due), and the milliseconds from writing "stop" to reading "bestmove"; and the
same for a "stop" sent while a second "go infinite" waits behind the first
(both answers must come).

--vmem KIB runs the engine under `ulimit -v KIB`: with little address space
left, its threads may not start (the hash tables do not fit under 70000 KiB,
and a timer thread with the default 8 MiB stack did not either), and
"go movetime N" must still answer by N ms.

--threads N searches with N threads; --cpus LIST runs the engine on those
cores only (`taskset -c LIST`), so that "--threads 256 --cpus 0-3" measures a
stop that must reach 256 threads sharing 4 cores.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

POSITION = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/tarvolin")
    parser.add_argument("--searches", type=int, default=100)
    parser.add_argument("--movetime", type=int, default=20)
    parser.add_argument("--stops", type=int, default=20)
    parser.add_argument("--vmem", type=int, default=0)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--cpus", default="")
    args = parser.parse_args()

    command = [args.engine]
    if args.vmem:
        command = ["bash", "-c", f'ulimit -v {args.vmem} && exec "$0"', args.engine]
    if args.cpus:
        command = ["taskset", "-c", args.cpus] + command
    engine = matchlib.Engine(command)
    engine.uci([("Threads", args.threads)] if args.threads > 1 else [])
    engine.send(POSITION)
    engine.ready()
    times, firsts = [], []
    for _ in range(args.searches):
        t0 = time.perf_counter()
        engine.send(f"go movetime {args.movetime}")
        first = None
        while True:
            line = engine.read_until(("info depth", "bestmove"))
            if first is None and line.startswith("info depth"):
                first = (time.perf_counter() - t0) * 1000
            if line.startswith("bestmove"):
                break
        times.append((time.perf_counter() - t0) * 1000)
        if first is not None:
            firsts.append(first)
    # Stop latency: a search that has run a second, then one with a second
    # search queued behind it; the one stop must end both.
    def infinite_then_stop(queued):
        engine.send("go infinite")
        while True:
            line = engine.read_until("info depth")
            if int(line.split()[line.split().index("time") + 1]) >= 1000:
                break
        if queued:
            engine.send("go infinite")
        t0 = time.perf_counter()
        engine.send("stop")
        engine.read_until("bestmove")
        if queued:
            engine.read_until("bestmove")
        return (time.perf_counter() - t0) * 1000

    stops = [infinite_then_stop(False) for _ in range(args.stops)]
    queued = [infinite_then_stop(True) for _ in range(args.stops)]
    engine.close()
    where = f", cores {args.cpus}" if args.cpus else ""
    print(f"Threads {args.threads}{where}")
    if times:
        print(f"go movetime {args.movetime}, {args.searches} searches: "
              f"median {statistics.median(times):.1f} ms, worst {max(times):.1f} ms, "
              f"first search {times[0]:.1f} ms, best {min(times):.1f} ms")
    if firsts:
        print(f"first info line: median {statistics.median(firsts):.1f} ms, "
              f"worst {max(firsts):.1f} ms")
    if stops:
        print(f"stop to bestmove, {args.stops} searches: median {statistics.median(stops):.2f} ms, "
              f"worst {max(stops):.2f} ms")
        print(f"stop to both bestmoves with a go queued: median {statistics.median(queued):.2f} ms, "
              f"worst {max(queued):.2f} ms")


if __name__ == "__main__":
    main()
