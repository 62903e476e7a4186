#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Tarvolin against one of the engines Debian packages, from the
project's openings, and prints the score, the Elo with fastchess's margin,
how the games ended and any forfeits.

  bench/peer-match.py glaurung --option Mode=Modern
  bench/peer-match.py stockfish --elo 2000 --option Mode=Modern --games 400
  bench/peer-match.py toga2 | ethereal

Tarvolin plays with Draw Rules on, Threads 1, Hash 16 and the book off, the
peer on one thread with Hash 16 (Glaurung's Threads default is 7; Stockfish
at --elo plays with UCI_LimitStrength), at 10+0.1 by default, each opening
with both colours. --option sets Tarvolin's options (Mode=Modern for the
Modern engine), --peer-option the peer's.

Exit status: 0 when Tarvolin forfeited no game, 1 when it lost one on time,
made an illegal move or disconnected (or the match fell short), 2 when the
match could not be set up (no engine, no peer, no fastchess).
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

PROG = "peer-match"

# Each peer: its program in Debian and the options that hold it to one
# thread and a 16 MiB table.
PEERS = {
    "glaurung": ("/usr/games/glaurung", ["option.Threads=1", "option.Hash=16"]),
    "toga2": ("/usr/games/toga2", ["option.Hash=16"]),
    "ethereal": ("/usr/games/ethereal-chess", ["option.Threads=1", "option.Hash=16"]),
    "stockfish": ("/usr/games/stockfish", ["option.Threads=1", "option.Hash=16"]),
}


def main():
    p = argparse.ArgumentParser(description="Tarvolin against a peer engine of Debian's.")
    p.add_argument("peer", choices=sorted(PEERS), help="the opponent")
    p.add_argument("--elo", type=int, default=None,
                   help="Stockfish only: play it at this UCI_Elo (UCI_LimitStrength on)")
    p.add_argument("--peer-option", action="append", default=[], metavar="NAME=VALUE",
                   help="a UCI option for the peer, repeatable")
    matchlib.add_selfplay_flags(p, PROG, 400)
    args = p.parse_args()
    path, peer_options = PEERS[args.peer]
    if args.elo is not None and args.peer != "stockfish":
        matchlib.fail_setup(PROG, "--elo is Stockfish's only")
    if not os.access(path, os.X_OK):
        matchlib.fail_setup(PROG, "no %s at %s (apt-get install %s)" %
                            (args.peer, path, "ethereal-chess" if args.peer == "ethereal" else args.peer))
    if args.elo is not None:
        peer_options = peer_options + ["option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % args.elo]
    cores, _ = matchlib.check_selfplay_flags(PROG, args, 2)
    ours = ["option.Draw Rules=true", "option.Threads=1", "option.Hash=16",
            "option.OwnBook=false"] + args.options
    name = args.peer if args.elo is None else "%s-%d" % (args.peer, args.elo)
    first = ("tarvolin", ours, args.engine)
    second = (name, peer_options + matchlib.engine_options(PROG, args.peer_option), path)
    games = (args.games + 1) // 2 * 2
    print("%s: %s against %s, %s, %d games, concurrency %d (%d cores)" %
          (PROG, args.engine, name, args.tc, games, args.concurrency, cores))
    print("  Tarvolin's options: %s" % " ".join(o[len("option."):] for o in ours))
    m = matchlib.selfplay(args, first, second, matchlib.RESIGN_WORDS)
    r = m["results"]
    print("Result: tarvolin against %s, %d games at %s in %.1f min" %
          (name, m["finished"], args.tc, m["minutes"]))
    if r["elo"] is None:
        print("Elo: none printed by fastchess (see %s)" % m["out"])
    else:
        print("Elo (tarvolin - %s): %+.1f +/- %.1f" % (name, r["elo"], r["margin"]))
    bad = matchlib.report_selfplay(m, "tarvolin", name)
    print("PGN: %s" % m["pgn"])
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
