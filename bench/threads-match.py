#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Tarvolin with Threads N against itself with Threads 1 through
fastchess (10+0.1 by default, openings from build/openings.pgn, each with both
colours) and prints the Elo difference with fastchess's error margin, the
W/D/L of the Threads N side, how the games ended, any forfeits, and the
target beside: +110 for 4 against 1, +70 for 2 against 1.

  bench/threads-match.py                       4 against 1, 400 games
  bench/threads-match.py --threads 2 --games 100

The concurrency keeps every searching thread on a core of its own: a game
pair takes N + 1 cores (the two engines of a game), so 15 cores play three
games at once for 4 against 1. Exit status: 0 when no game was forfeited
(time loss, illegal move, disconnect) and all were played, 1 otherwise, 2
when the match could not be set up. Run with --help for the flags.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

PROG = "threads-match"
TARGETS = {4: 110, 2: 70}


def main():
    p = argparse.ArgumentParser(description="Tarvolin at Threads N against Threads 1 through fastchess.")
    p.add_argument("--threads", type=int, default=4, help="threads of the stronger side (default 4)")
    matchlib.add_selfplay_flags(p, PROG, 400)
    args = p.parse_args()
    if args.threads < 2:
        matchlib.fail_setup(PROG, "--threads must be at least 2")
    cores, fit = matchlib.check_selfplay_flags(PROG, args, args.threads + 1)
    many, one = "Tarvolin-T%d" % args.threads, "Tarvolin-T1"
    # The book off on both sides: its moves would measure nothing here.
    common = ["option.OwnBook=false"] + args.options
    first = (many, ["option.Threads=%d" % args.threads] + common)
    second = (one, ["option.Threads=1"] + common)

    print("%s: Threads %d (%s) against Threads 1 (%s), %s, %d games, engine %s" %
          (PROG, args.threads, many, one, args.tc, (args.games + 1) // 2 * 2, args.engine))
    print("  concurrency %d: %d cores, at least %d cores a game pair (%d + 1 threads)%s" %
          (args.concurrency, cores, args.threads + 1, args.threads,
           "" if args.concurrency <= fit else "; more than fit, threads share cores"))
    # Games decided on the board are cut short: both sides sure of a large
    # score for a few moves, or of a level one late in the game.
    m = matchlib.selfplay(args, first, second,
                          matchlib.RESIGN_WORDS +
                          ["-draw", "movenumber=40", "movecount=8", "score=10"])

    r = m["results"]
    print("Result: Threads %d against Threads 1, %d games at %s in %.1f min" %
          (args.threads, m["finished"], args.tc, m["minutes"]))
    target = TARGETS.get(args.threads)
    if r["elo"] is None:
        print("Elo: none printed by fastchess (see %s)" % m["out"])
    else:
        if target is None:
            beside = "no target for %d threads" % args.threads
        else:
            low, high = r["elo"] - r["margin"], r["elo"] + r["margin"]
            where = ("below the interval" if target < low else "above the interval" if target > high
                     else "inside the interval")
            beside = "target %+d, %s: %s" % (target, where,
                                              "reached" if r["elo"] >= target else "not reached")
        print("Elo (Threads %d - Threads 1): %+.1f +/- %.1f   [%s]" % (args.threads, r["elo"], r["margin"], beside))
    return matchlib.finish_selfplay(m, many, one, "Threads", "searched", "threads are")


if __name__ == "__main__":
    sys.exit(main())
