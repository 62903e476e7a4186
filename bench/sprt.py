#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An SPRT of one build of Tarvolin against another: the test a change that
alters the moves must pass to be kept.

  bench/sprt.py NEW OLD                       H0 +0 Elo, H1 +5 Elo
  bench/sprt.py NEW OLD --elo0 -5 --elo1 0    a change meant to cost nothing
  bench/sprt.py NEW OLD --option Hash=32 --new-option "Mode=Modern"

NEW and OLD are the two engines (say build-new/tarvolin and
build-old/tarvolin). Both play with Draw Rules on, Threads 1 and the book
off, at 10+0.1 by default, from the project's openings (build/openings.pgn,
made by tools/gen/make-openings when missing), each opening with both
colours, through fastchess, until the SPRT (alpha = beta = 0.05, logistic
Elo) accepts H0 or H1 or --games have been played. --option sets an option
for both sides, --new-option and --old-option for one.

It prints the Elo of NEW over OLD with fastchess's margin, the LLR, the
verdict (H1: keep the change; H0: drop it), the W/D/L, how the games ended
and any forfeits. Exit status: 0 when no game was forfeited (time loss,
illegal move, disconnect), 1 otherwise or when the match fell short before a
verdict, 2 when it could not be set up; the verdict is in the output.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

PROG = "sprt"


def engine_path(given):
    path = os.path.abspath(given)
    if not os.access(path, os.X_OK):
        matchlib.fail_setup(PROG, "no engine at " + given)
    return path


def main():
    p = argparse.ArgumentParser(description="An SPRT of one build of Tarvolin against another.")
    p.add_argument("new", help="the engine with the change")
    p.add_argument("old", help="the engine without it")
    p.add_argument("--elo0", type=float, default=0.0, help="H0's Elo (default 0)")
    p.add_argument("--elo1", type=float, default=5.0, help="H1's Elo (default 5)")
    p.add_argument("--new-option", action="append", default=[], metavar="NAME=VALUE",
                   help="a UCI option for NEW alone, repeatable")
    p.add_argument("--old-option", action="append", default=[], metavar="NAME=VALUE",
                   help="a UCI option for OLD alone, repeatable")
    matchlib.add_selfplay_flags(p, PROG, 20000, engine_flag=False)
    args = p.parse_args()
    if args.elo1 <= args.elo0:
        matchlib.fail_setup(PROG, "--elo1 must be above --elo0")
    new, old = engine_path(args.new), engine_path(args.old)
    args.engine = new
    cores, _ = matchlib.check_selfplay_flags(PROG, args, 2)
    # Later words win in fastchess, so a side's own options come last.
    common = ["option.Draw Rules=true", "option.Threads=1", "option.OwnBook=false"] + args.options
    first = ("new", common + matchlib.engine_options(PROG, args.new_option), new)
    second = ("old", common + matchlib.engine_options(PROG, args.old_option), old)

    games = (args.games + 1) // 2 * 2
    print("%s: %s (new) against %s (old), %s, SPRT [%g, %g] of at most %d games" %
          (PROG, new, old, args.tc, args.elo0, args.elo1, games))
    if new == old:
        print("NOTE: NEW and OLD are the same program: the SPRT can only accept H0 or run long")
    print("  concurrency %d: %d cores, 2 a game pair" % (args.concurrency, cores))
    m = matchlib.selfplay(args, first, second,
                          matchlib.RESIGN_WORDS + matchlib.sprt_words(args.elo0, args.elo1))

    r = m["results"]
    print("Result: new against old, %d games at %s in %.1f min" %
          (m["finished"], args.tc, m["minutes"]))
    if r["elo"] is None:
        print("Elo: none printed by fastchess (see %s)" % m["out"])
    else:
        print("Elo (new - old): %+.1f +/- %.1f" % (r["elo"], r["margin"]))
    print("SPRT: %s" % (r["llr"] or "no LLR printed"))
    print("verdict: " + {"H1": "H1 accepted: keep the change",
                         "H0": "H0 accepted: drop the change"}.get(r["sprt"],
                                                                   "none yet (more games needed)"))
    bad = matchlib.report_selfplay(m, "new", "old")
    print("PGN: %s" % m["pgn"])
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
