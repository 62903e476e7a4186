#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Tarvolin against Stockfish at limited strength in Chess960 through
fastchess (-variant fischerandom, UCI_Chess960 set on both), from start
positions written by tools/gen/make-chess960-openings, and prints the score
with its error margin and Tarvolin's forfeits (time losses, illegal moves,
disconnects).

Exit status: 0 when Tarvolin forfeited no game, 1 when it did (or the match
did not finish), 2 when the match could not be set up.

    bench/chess960-match.py [--games 100] [--tc 10+0.1] [--elo 1800] [--concurrency 3]
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

ROOT = matchlib.ROOT
PROG = "chess960-match"
NAME = "Tarvolin"
OPPONENT = "Stockfish"


def parse_args():
    p = argparse.ArgumentParser(description="Tarvolin against Stockfish in Chess960 through fastchess.")
    p.add_argument("--engine", default=None, help="engine to test (default: build/tarvolin)")
    p.add_argument("--elo", type=int, default=1800, help="Stockfish's UCI_Elo (default 1800, near an even score)")
    p.add_argument("--games", type=int, default=100, help="games, rounded up to pairs (default 100)")
    p.add_argument("--tc", default="10+0.1", help="time control (default 10+0.1)")
    p.add_argument("--concurrency", type=int, default=3, help="games at once (default 3)")
    p.add_argument("--openings", default=None,
                   help="EPD of starts (default: all 960, written to the output folder)")
    p.add_argument("--out", default=None, help="folder for the PGN and logs (default build/chess960-match)")
    p.add_argument("--opponent", default="/usr/games/stockfish")
    matchlib.add_fastchess_flag(p)
    args = p.parse_args()
    if args.games < 1 or args.concurrency < 1:
        matchlib.fail_setup(PROG, "--games and --concurrency must be at least 1")
    args.engine = os.path.abspath(args.engine or os.path.join(ROOT, "build", "tarvolin"))
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", "chess960-match"))
    for what, path in (("engine", args.engine), ("opponent", args.opponent)):
        if not os.access(path, os.X_OK):
            matchlib.fail_setup(PROG, "no %s at %s" % (what, path))
    return args


def main():
    args = parse_args()
    fastchess = matchlib.find_fastchess(PROG, args.fastchess)
    os.makedirs(args.out, exist_ok=True)
    openings = args.openings
    if not openings:
        openings = os.path.join(args.out, "chess960.epd")
        make = os.path.join(ROOT, "tools", "gen", "make-chess960-openings")
        if subprocess.run([make, openings]).returncode != 0:
            matchlib.fail_setup(PROG, "tools/gen/make-chess960-openings failed")
    pgn = os.path.join(args.out, "games.pgn")
    rounds = (args.games + 1) // 2
    tc = "tc=" + args.tc
    cmd = [fastchess, "-variant", "fischerandom",
           "-engine", "cmd=" + args.engine, "name=" + NAME, tc, "timemargin=0",
           "-engine", "cmd=" + args.opponent, "name=" + OPPONENT, tc, "timemargin=100",
           "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % args.elo,
           # Each start twice, colours swapped.
           "-openings", "file=" + openings, "format=epd", "order=random",
           "-rounds", str(rounds), "-games", "2", "-repeat", "-concurrency", str(args.concurrency),
           "-recover",
           "-pgnout", "file=" + pgn, "append=false",
           "-log", "file=" + os.path.join(args.out, "match.log"), "level=info", "append=false",
           "-config", "outname=match.json"]
    out = os.path.join(args.out, "match.out")
    rc = matchlib.run_match(cmd, out, args.out, progress=lambda line: print(line, flush=True))
    games = matchlib.finished_games(out)
    forfeits, lines = matchlib.forfeits_by(games, [NAME])
    r = matchlib.last_results(out)
    print("%s, %s against %s at UCI_Elo %d, %d games from %s" %
          (PROG, args.tc, OPPONENT, args.elo, len(games), os.path.basename(openings)))
    if r["games"] is not None:
        print("Tarvolin: +%d =%d -%d, %.1f points; Elo %s +/- %s" %
              (r["wins"], r["draws"], r["losses"], r["points"], r["elo"], r["margin"]))
    f = forfeits[NAME]
    print("Tarvolin's forfeits: time %d, illegal move %d, disconnect %d" %
          (f["time"], f["illegal"], f["disconnect"]))
    for line in lines:
        print("  " + line)
    for reason, count in matchlib.endings(games):
        print("  %4d  %s" % (count, reason))
    bad = f["time"] + f["illegal"] + f["disconnect"]
    if rc != 0 or len(games) < rounds * 2:
        print("%s: fastchess exited with %d after %d of %d games (see %s)" %
              (PROG, rc, len(games), rounds * 2, out))
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
