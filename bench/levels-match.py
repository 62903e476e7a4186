#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Calibrates the playing levels: for each UCI_Elo setting, Tarvolin with
UCI_LimitStrength plays Stockfish with UCI_LimitStrength at the same UCI_Elo
through fastchess, and the script prints the Elo difference with its 95 %
margin, the rating that gives Tarvolin on Stockfish's scale, and whether the
whole 95 % interval lies within --target Elo of the setting.

Stockfish's UCI_Elo starts at 1350, so every setting must be 1350 or more.
At the top setting (UCI_Elo's maximum) Tarvolin plays at full strength: that
row measures the maximum itself. Below 1350, --self BASE plays each setting
against Tarvolin's own level BASE instead (one that Stockfish calibrated):
the rating is then BASE plus the result, and the target is the setting.

Exit status: 0 when every setting met the target and Tarvolin forfeited no
game, 1 when one missed it or Tarvolin lost a game on time, made an illegal
move or disconnected (or a match did not finish), 2 when the match could not
be set up.
"""

import argparse
import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

ROOT = matchlib.ROOT
NAME = "Tarvolin"
OPPONENT = "Stockfish"  # or "Tarvolin-BASE" with --self
PROG = "levels-match"
STOCKFISH_ELO_MIN = 1350


def fail_setup(message):
    matchlib.fail_setup(PROG, message)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--elo", default="1350,1600,1850",
                   help="UCI_Elo settings, comma-separated, each 1350 or more (default 1350,1600,1850)")
    p.add_argument("--games", type=int, default=200,
                   help="games a setting, rounded up to an even number (default 200)")
    p.add_argument("--tc", default="10+0.1", help="time control of both sides (default 10+0.1)")
    p.add_argument("--self", type=int, default=None, metavar="BASE",
                   help="the opponent is Tarvolin at UCI_Elo BASE, not Stockfish: for the levels "
                        "below Stockfish's 1350")
    p.add_argument("--opponent-tc", default=None,
                   help="Stockfish's own time control (default: --tc). A level's node limit ends "
                        "its searches before a 10+0.1 budget does, so a longer one here shows how "
                        "far Stockfish's scale moves with its clock")
    p.add_argument("--concurrency", type=int, default=4, help="games at once (default 4)")
    p.add_argument("--target", type=float, default=100,
                   help="Elo from the setting the 95 %% interval must stay within (default 100)")
    p.add_argument("--resign", type=int, default=1000, metavar="CP",
                   help="adjudicate a game lost once both engines give it at least CP centipawns "
                        "for 5 moves in a row (default 1000; 0: play every game out)")
    p.add_argument("--engine", default=None,
                   help="engine to calibrate (default: build/tarvolin in the repository)")
    p.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                   help="another UCI option for Tarvolin, repeatable")
    p.add_argument("--opponent", default="/usr/games/stockfish",
                   help="opponent (default /usr/games/stockfish)")
    p.add_argument("--opponent-margin", type=int, default=100, metavar="MS",
                   help="time margin the opponent gets (default 100 ms; Tarvolin always gets none)")
    p.add_argument("--openings", default=None,
                   help="openings PGN (default build/openings.pgn, made by tools/gen/make-openings)")
    p.add_argument("--seed", type=int, default=None,
                   help="seed of the openings' order (default: a random one, printed)")
    p.add_argument("--out", default=None,
                   help="folder for the PGNs and logs (default build/levels-match)")
    matchlib.add_fastchess_flag(p)
    args = p.parse_args()
    try:
        args.elo = [int(e) for e in args.elo.split(",") if e.strip()]
    except ValueError:
        fail_setup("bad --elo '%s' (example: 1350,1600,1850)" % args.elo)
    if not args.elo or (args.self is None and min(args.elo) < STOCKFISH_ELO_MIN):
        fail_setup("every --elo setting must be %d or more (Stockfish's lowest), or use --self" %
                   STOCKFISH_ELO_MIN)
    if args.games < 1 or args.concurrency < 1:
        fail_setup("--games and --concurrency must be at least 1")
    args.tc = args.tc[3:] if args.tc.startswith("tc=") else args.tc
    args.opponent_tc = args.opponent_tc or args.tc
    args.opponent_tc = args.opponent_tc[3:] if args.opponent_tc.startswith("tc=") else args.opponent_tc
    args.engine = os.path.abspath(args.engine or os.path.join(ROOT, "build", "tarvolin"))
    args.opponent = os.path.abspath(args.engine if args.self is not None else args.opponent)
    for what, path in (("engine", args.engine), ("opponent", args.opponent)):
        if not os.access(path, os.X_OK):
            fail_setup("no %s at %s" % (what, path))
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", "levels-match"))
    args.options = matchlib.engine_options(PROG, args.option)
    args.openings = matchlib.find_openings(PROG, args.openings)
    args.fastchess = matchlib.find_fastchess(PROG, args.fastchess)
    if args.seed is None:
        args.seed = int.from_bytes(os.urandom(4), "little")
    return args


def elo_of(score):
    """The Elo difference of a score fraction (logistic), clamped off 0 and 1."""
    score = min(max(score, 0.5 / 1000), 1 - 0.5 / 1000)
    return -400 * math.log10(1 / score - 1)


def interval(w, d, l):
    """The Elo difference and its 95 % interval (trinomial, normal approximation)."""
    n = w + d + l
    mean = (w + d / 2) / n
    var = (w * (1 - mean) ** 2 + d * (0.5 - mean) ** 2 + l * (0 - mean) ** 2) / n
    half = 1.96 * math.sqrt(var / n)
    return elo_of(mean), elo_of(mean - half), elo_of(mean + half)


def opponent_name(args):
    return "Tarvolin-%d" % args.self if args.self is not None else OPPONENT


def play(args, elo):
    label = "elo-%d" % elo
    for suffix in (".pgn", ".log", ".out", ".json"):
        path = os.path.join(args.out, label + suffix)
        if os.path.exists(path):
            os.remove(path)
    rounds = (args.games + 1) // 2
    opponent_elo = args.self if args.self is not None else elo
    cmd = [args.fastchess,
           "-engine", "cmd=" + args.engine, "name=" + NAME, "tc=" + args.tc, "timemargin=0",
           "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % elo, *args.options,
           # Against itself, no book on either side: the openings file varies the games.
           *(["option.OwnBook=false"] if args.self is not None else []),
           "-engine", "cmd=" + args.opponent, "name=" + opponent_name(args), "tc=" + args.opponent_tc,
           "timemargin=%d" % (0 if args.self is not None else args.opponent_margin),
           "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % opponent_elo,
           *(["option.OwnBook=false"] if args.self is not None else []),
           "-openings", "file=" + args.openings, "format=pgn", "order=random",
           "-srand", str(args.seed),
           "-rounds", str(rounds), "-games", "2", "-concurrency", str(args.concurrency),
           "-recover",
           *(["-resign", "movecount=5", "score=%d" % args.resign, "twosided=true"]
             if args.resign > 0 else []),
           "-pgnout", "file=" + os.path.join(args.out, label + ".pgn"), "append=false",
           "-log", "file=" + os.path.join(args.out, label + ".log"), "level=info", "append=false",
           "engine=false",
           "-config", "outname=" + label + ".json"]
    out = os.path.join(args.out, label + ".out")
    rc = matchlib.run_match(cmd, out, args.out,
                            lambda line: print("  %d: %s" % (elo, line), flush=True))
    games = matchlib.finished_games(out)
    forfeits, lines = matchlib.forfeits_by(games, [NAME, opponent_name(args)])
    return rc, rounds * 2, games, forfeits, lines, out


ROW = "%7s %6s %12s %8s %16s %8s %6s %s"


def main():
    args = parse_args()
    os.makedirs(args.out, exist_ok=True)
    print("%s (%s) vs %s (%s), both UCI_LimitStrength at the same UCI_Elo, tc %s (%s's %s), "
          "concurrency %d, %s, openings %s (seed %d), output in %s" %
          (NAME, args.engine, opponent_name(args), args.opponent, args.tc, opponent_name(args),
           args.opponent_tc,
           args.concurrency,
           "resigning at %d cp for 5 moves (both engines)" % args.resign if args.resign > 0
           else "no adjudication", args.openings, args.seed, args.out), flush=True)
    rows = []
    bad = False
    notes = []
    for elo in args.elo:
        start = time.monotonic()
        rc, expected, games, forfeits, lines, out = play(args, elo)
        w = d = l = 0
        for white, black, result, _ in games:
            if result == "1/2-1/2":
                d += 1
            elif result in ("1-0", "0-1"):
                won = (result == "1-0") == (white == NAME)
                w, l = (w + 1, l) if won else (w, l + 1)
        n = w + d + l
        if n == 0:
            rows.append(ROW % (elo, 0, "-", "-", "-", "-", "-", "no games"))
            bad = True
            continue
        diff, low, high = interval(w, d, l)
        # Against its own level BASE, the setting's expected result is its
        # distance from BASE.
        expected = elo - args.self if args.self is not None else 0
        base = args.self if args.self is not None else elo
        met = expected - args.target <= low and high <= expected + args.target
        ours = forfeits[NAME]
        rows.append(ROW % (elo, n, "%d-%d-%d" % (w, d, l), "%.1f%%" % (100 * (w + d / 2) / n),
                           "%+.0f [%+.0f, %+.0f]" % (diff, low, high), "%.0f" % (base + diff),
                           "yes" if met else "NO",
                           "forfeits %d/%d/%d, opponent's %d/%d/%d, %.0f s" %
                           (ours["time"], ours["illegal"], ours["disconnect"],
                            forfeits[opponent_name(args)]["time"],
                            forfeits[opponent_name(args)]["illegal"],
                            forfeits[opponent_name(args)]["disconnect"], time.monotonic() - start)))
        print(rows[-1], flush=True)
        notes += ["%d: %s" % (elo, line) for line in lines]
        if rc != 0:
            notes.append("%d: fastchess exited with status %d (see %s)" % (elo, rc, out))
        if len(games) < expected:
            notes.append("%d: %d of %d games finished" % (elo, len(games), expected))
        for engine, option in matchlib.missing_options(out):
            notes.append("%d: %s does not declare the option %s" % (elo, engine, option))
        bad = bad or not met or any(ours.values()) or rc != 0 or len(games) < expected
    print()
    if args.self is not None:
        print("Elo: the level's result against Tarvolin's level %d, with its 95 %% interval; rating: "
              "%d plus that; within: the whole interval inside the setting +/-%.0f" %
              (args.self, args.self, args.target))
    else:
        print("Elo: Tarvolin's result against Stockfish at the same UCI_Elo, with its 95 %% "
              "interval; rating: the setting plus that; within: the whole interval inside "
              "+/-%.0f" % args.target)
    print(ROW % ("UCI_Elo", "games", "W-D-L", "score", "Elo [95 %]", "rating", "within",
                 "forfeits time/illegal/disconnect"))
    for row in rows:
        print(row)
    for note in notes:
        print("  " + note)
    print("FAIL: a setting missed the target or Tarvolin forfeited" if bad else
          "OK: every setting within %.0f Elo at 95 %%, no forfeit by Tarvolin" % args.target)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
