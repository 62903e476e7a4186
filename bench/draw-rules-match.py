#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Tarvolin with Draw Rules on against itself with Draw Rules off,
Threads 1 on both sides, through fastchess (10+0.1 by default, openings from
build/openings.pgn, each with both colours), and prints the Elo of on over
off with fastchess's error margin, the W/D/L of the on side, how the games
ended (the repetitions and fifty-move draws among them), any forfeits, and
whether on is ahead at 95 %: the lower end of the interval above 0, or with
--sprt the SPRT accepting H1 (elo0 0, elo1 5, alpha = beta = 0.05, logistic
Elo), --games then being the most it plays.

  bench/draw-rules-match.py                 1000 games
  bench/draw-rules-match.py --sprt --games 20000

A game pair takes two cores, so 15 cores play seven games at once. Exit
status: 0 when no game was forfeited (time loss, illegal move, disconnect)
and the match finished, 1 otherwise, 2 when it could not be set up; whether
on is ahead is in the output, not the status. Run with --help for the flags.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

PROG = "draw-rules-match"


def main():
    p = argparse.ArgumentParser(description="Tarvolin with Draw Rules on against off through fastchess.")
    p.add_argument("--sprt", action="store_true",
                   help="stop at an SPRT's verdict (H0: +0 Elo, H1: +5 Elo, alpha = beta = 0.05)")
    p.add_argument("--elo0", type=float, default=0.0, help="the SPRT's H0 Elo (default 0)")
    p.add_argument("--elo1", type=float, default=5.0, help="the SPRT's H1 Elo (default 5)")
    p.add_argument("--on", default="true", help="the option's value for on (default true)")
    p.add_argument("--off", default="false", help="the option's value for off (default false)")
    matchlib.add_selfplay_flags(p, PROG, 1000)
    args = p.parse_args()
    if args.sprt and args.elo1 <= args.elo0:
        matchlib.fail_setup(PROG, "--elo1 must be above --elo0")
    cores, _ = matchlib.check_selfplay_flags(PROG, args, 2)
    on, off = "Tarvolin-draws-on", "Tarvolin-draws-off"
    # The book off on both sides: its moves would measure nothing here.
    common = ["option.Threads=1", "option.OwnBook=false"] + args.options
    first = (on, ["option.Draw Rules=" + args.on] + common)
    second = (off, ["option.Draw Rules=" + args.off] + common)

    games = (args.games + 1) // 2 * 2
    print("%s: Draw Rules on (%s) against off (%s), Threads 1, %s, %s, engine %s" %
          (PROG, on, off, args.tc,
           ("SPRT [%g, %g] of at most %d games" % (args.elo0, args.elo1, games)) if args.sprt
           else "%d games" % games, args.engine))
    print("  concurrency %d: %d cores, 2 a game pair" % (args.concurrency, cores))
    extra = matchlib.RESIGN_WORDS + (matchlib.sprt_words(args.elo0, args.elo1) if args.sprt else [])
    # No draw adjudication by score: how the engines handle drawn play is
    # what this match measures. Lost games are still cut short.
    m = matchlib.selfplay(args, first, second, extra)

    r = m["results"]
    print("Result: Draw Rules on against off, %d games at %s in %.1f min" %
          (m["finished"], args.tc, m["minutes"]))
    if r["elo"] is None:
        print("Elo: none printed by fastchess (see %s)" % m["out"])
        ahead = "unknown"
    else:
        low = r["elo"] - r["margin"]
        print("Elo (on - off): %+.1f +/- %.1f, interval [%+.1f, %+.1f]" %
              (r["elo"], r["margin"], low, r["elo"] + r["margin"]))
        ahead = "yes" if low > 0 else "no"
    if args.sprt:
        print("SPRT: %s%s" % (r["llr"] or "no LLR printed",
                              {"H1": ", H1 accepted", "H0": ", H0 accepted"}.get(r["sprt"],
                                                                                ", no verdict yet")))
        ahead = {"H1": "yes", "H0": "no"}.get(r["sprt"], "not decided")
        print("on ahead at 95 %%: %s (the SPRT's verdict)" % ahead)
    else:
        print("on ahead at 95 %%: %s (the lower end of the interval above 0)" % ahead)
    return matchlib.finish_selfplay(m, on, off, "Draw Rules", "played", "the rules are")


if __name__ == "__main__":
    sys.exit(main())
