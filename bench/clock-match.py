#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Tarvolin against Stockfish at limited strength through fastchess under
real clocks and prints, per time control, the score, the forfeits (time losses,
illegal moves, disconnects) and the time Tarvolin used per move.

Exit status: 0 when Tarvolin forfeited no game, 1 when it lost a game on time,
made an illegal move or disconnected (or a match did not finish), 2 when the
match could not be set up (no engine, no opponent, fastchess failed).

Run with --help for the flags; the README's Clock match section explains the columns.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matchlib  # noqa: E402

ROOT = matchlib.ROOT
NAME = "Tarvolin"
OPPONENT = "Stockfish"

# Default time controls and how many games each plays; 60+0.6 games are long.
DEFAULT_TCS = ["tc=1+0.01", "tc=10+0.1", "tc=60+0.6", "tc=40/10", "st=0.2"]
DEFAULT_GAMES = {"tc=60+0.6": 30}
DEFAULT_GAMES_OTHERS = 100

TC_RE = re.compile(r"^(\d+/)?(\d+:)?\d+(\.\d+)?(\+\d+(\.\d+)?)?$")
ST_RE = re.compile(r"^\d+(\.\d+)?$")


def fail_setup(message):
    matchlib.fail_setup("clock-match", message)


def normalise_tc(text):
    """Returns "tc=..." or "st=..." for "1+0.01", "tc=40/10", "st=0.2"; exits on junk."""
    text = text.strip()
    if text.startswith("st="):
        if ST_RE.match(text[3:]):
            return text
    else:
        body = text[3:] if text.startswith("tc=") else text
        if TC_RE.match(body):
            return "tc=" + body
    fail_setup("bad time control '%s' (examples: 1+0.01, tc=40/10, st=0.2)" % text)
    return ""


def label_of(tc):
    """File-name form of a time control: tc=40/10 -> tc=40_10."""
    return re.sub(r"[^A-Za-z0-9.+=-]", "_", tc)


def parse_args():
    cores = os.cpu_count() or 2
    p = argparse.ArgumentParser(
        description="Tarvolin against Stockfish (UCI_LimitStrength) through fastchess under real clocks.")
    p.add_argument("--engine", default=None,
                   help="engine to test (default: build/tarvolin in the repository)")
    p.add_argument("--elo", type=int, default=1500,
                   help="Stockfish's UCI_Elo (default 1500; Stockfish 15.1 accepts 1350..2850)")
    p.add_argument("--games", type=int, default=None,
                   help="games per time control, rounded up to an even number "
                        "(default %d, %d at 60+0.6)" % (DEFAULT_GAMES_OTHERS, DEFAULT_GAMES["tc=60+0.6"]))
    p.add_argument("--tc", action="append", default=None, metavar="TC",
                   help="time control, repeatable or comma-separated: M+I or N/M (seconds) or st=S "
                        "(default: %s)" % " ".join(DEFAULT_TCS))
    p.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                   help="a UCI option for Tarvolin, repeatable (e.g. --option Threads=4 "
                        "--option 'Max Move Time=0')")
    p.add_argument("--concurrency", type=int, default=None,
                   help="games played at once (default: the cores over Tarvolin's Threads plus one "
                        "for Stockfish, so that no two searching threads share a core; %d at "
                        "Threads 1)" % max(1, cores // 2))
    p.add_argument("--out", default=None,
                   help="folder for the PGNs and logs (default build/clock-match in the repository)")
    p.add_argument("--opponent", default="/usr/games/stockfish", help="opponent (default /usr/games/stockfish)")
    p.add_argument("--opponent-margin", type=int, default=100, metavar="MS",
                   help="time margin the opponent gets, so that its own overruns do not cut games short "
                        "(default 100 ms; Tarvolin always gets none)")
    matchlib.add_fastchess_flag(p)
    p.add_argument("--engine-log", action="store_true",
                   help="also write every line between fastchess and the engines into the log")
    args = p.parse_args()

    tcs = []
    for item in args.tc or DEFAULT_TCS:
        tcs += [normalise_tc(t) for t in item.split(",") if t.strip()]
    args.tc = tcs
    if args.games is not None and args.games < 1:
        fail_setup("--games must be at least 1")
    args.engine_options = matchlib.engine_options("clock-match", args.option)
    threads = matchlib.option_value(args.option, "Threads", "1")
    if not threads.isdigit() or int(threads) < 1:
        fail_setup("bad Threads value '%s'" % threads)
    args.threads = int(threads)
    if args.concurrency is None:
        args.concurrency = max(1, cores // (args.threads + 1))
    if args.concurrency < 1:
        fail_setup("--concurrency must be at least 1")
    args.engine = os.path.abspath(args.engine or os.path.join(ROOT, "build", "tarvolin"))
    args.opponent = os.path.abspath(args.opponent)
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", "clock-match"))
    for what, path in (("engine", args.engine), ("opponent", args.opponent)):
        if not os.access(path, os.X_OK):
            fail_setup("no %s at %s" % (what, path))
    return args


# --- PGN reading -------------------------------------------------------------

MOVE_NUMBER_RE = re.compile(r"^\d+\.+$")
RESULTS = ("1-0", "0-1", "1/2-1/2", "*")
# fastchess writes each move's comment as "<score>/<depth> <seconds>s", the score
# left empty for a move without search output (a book move: "/0 1.000s"), and
# appends ", <how the game ended>" to the last move's comment.
TIME_RE = re.compile(r"(?:^|\s)(\d+(?:\.\d+)?)s$")


def game_facts(game):
    """Tarvolin's colour, its move times in seconds, and the ending text of the game."""
    h = game["headers"]
    ours = "white" if h.get("White") == NAME else "black"
    # Games start from the initial position unless a FEN header says Black moves.
    side = "black" if " b " in h.get("FEN", "") else "white"
    times = []
    ending = ""
    last_mover = None
    for comment, word in game["tokens"]:
        if word:
            if MOVE_NUMBER_RE.match(word) or word in RESULTS:
                continue
            last_mover = side
            side = "black" if side == "white" else "white"
            continue
        parts = comment.split(",", 1)
        if len(parts) == 2:
            ending = parts[1].strip()
        elif not TIME_RE.search(parts[0].strip()):
            ending = comment.strip()  # a game ended before any move: only the ending
        m = TIME_RE.search(parts[0].strip())
        if m and last_mover == ours:
            times.append(float(m.group(1)))
            last_mover = None  # one time per move
    return ours, times, ending


def forfeits_in_output(path):
    """Tarvolin's forfeits as fastchess reported them on its output: (count, lines)."""
    counts, lines = matchlib.forfeits_by(matchlib.finished_games(path), [NAME])
    return sum(counts[NAME].values()), lines


def tally(games):
    t = {"games": 0, "w": 0, "d": 0, "l": 0, "unfinished": 0, "times": [],
         "ours": {"time": 0, "illegal": 0, "disconnect": 0},
         "theirs": {"time": 0, "illegal": 0, "disconnect": 0}}
    for game in games:
        h = game["headers"]
        ours, times, ending = game_facts(game)
        t["games"] += 1
        t["times"] += times
        result = h.get("Result", "*")
        if result == "1/2-1/2":
            t["d"] += 1
        elif result in ("1-0", "0-1"):
            won = (result == "1-0") == (ours == "white")
            t["w" if won else "l"] += 1
            kind = matchlib.forfeit_kind(ending, h.get("Termination", ""))
            if kind:
                t["theirs" if won else "ours"][kind] += 1
        else:
            t["unfinished"] += 1
    return t


# --- Running -----------------------------------------------------------------

def play(args, fastchess, tc, games):
    """Plays one time control; returns the path of its PGN and fastchess's exit status."""
    label = label_of(tc)
    pgn = os.path.join(args.out, label + ".pgn")
    for suffix in (".pgn", ".log", ".out", ".json"):
        path = os.path.join(args.out, label + suffix)
        if os.path.exists(path):
            os.remove(path)
    rounds = (games + 1) // 2
    cmd = [fastchess,
           "-engine", "cmd=" + args.engine, "name=" + NAME, tc, "timemargin=0", *args.engine_options,
           "-engine", "cmd=" + args.opponent, "name=" + OPPONENT, tc, "timemargin=%d" % args.opponent_margin,
           "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % args.elo,
           # Two games a round with colours swapped, from the initial position:
           # Tarvolin's own book and Stockfish's weakened play vary the games.
           "-rounds", str(rounds), "-games", "2", "-concurrency", str(args.concurrency),
           "-recover",
           "-pgnout", "file=" + pgn, "append=false",
           "-log", "file=" + os.path.join(args.out, label + ".log"), "level=info", "append=false",
           "engine=" + ("true" if args.engine_log else "false"),
           "-config", "outname=" + label + ".json"]
    rc = matchlib.run_match(cmd, os.path.join(args.out, label + ".out"), args.out)
    return pgn, rc, rounds * 2


ROW = "%-11s %5s %9s %12s %5s %7s %5s %8s %8s %6s  %s"


def main():
    args = parse_args()
    fastchess = matchlib.find_fastchess("clock-match", args.fastchess)
    os.makedirs(args.out, exist_ok=True)
    print("%s (%s%s) vs Stockfish UCI_Elo=%d (%s), concurrency %d, output in %s" %
          (NAME, args.engine, "".join(", " + o for o in args.option), args.elo, args.opponent,
           args.concurrency, args.out))
    print(ROW % ("control", "games", "W-D-L", "points", "time", "illegal", "disc",
                 "avg s/mv", "max s/mv", "moves", "opponent time/illegal/disc"))
    sys.stdout.flush()
    bad = False
    notes = []
    for tc in args.tc:
        wanted = args.games if args.games is not None else DEFAULT_GAMES.get(tc, DEFAULT_GAMES_OTHERS)
        start = time.monotonic()
        pgn, rc, expected = play(args, fastchess, tc, wanted)
        t = tally(matchlib.read_pgn(pgn))
        seconds = time.monotonic() - start
        ours, theirs, times = t["ours"], t["theirs"], t["times"]
        points = t["w"] + t["d"] / 2
        print(ROW % (tc, t["games"], "%d-%d-%d" % (t["w"], t["d"], t["l"]),
                     "%.1f (%.0f%%)" % (points, 100 * points / t["games"] if t["games"] else 0),
                     ours["time"], ours["illegal"], ours["disconnect"],
                     "%.3f" % (sum(times) / len(times)) if times else "-",
                     "%.3f" % max(times) if times else "-", len(times),
                     "%d/%d/%d" % (theirs["time"], theirs["illegal"], theirs["disconnect"])))
        sys.stdout.flush()
        # The PGN gives the counts; fastchess's own lines say which games and how.
        reported, lines = forfeits_in_output(os.path.join(args.out, label_of(tc) + ".out"))
        notes += ["%s: %s" % (tc, line) for line in lines]
        if reported != sum(ours.values()):
            notes.append("%s: the PGN shows %d forfeits by Tarvolin, fastchess's output %d" %
                         (tc, sum(ours.values()), reported))
            bad = True
        for engine, option in matchlib.missing_options(os.path.join(args.out, label_of(tc) + ".out")):
            notes.append("%s: %s does not declare the option %s, so it played without it" %
                         (tc, engine, option))
        if rc != 0:
            notes.append("%s: fastchess exited with status %d (see %s)" % (tc, rc, label_of(tc) + ".out"))
        if t["games"] != expected or t["unfinished"]:
            notes.append("%s: %d of %d games finished" % (tc, t["games"] - t["unfinished"], expected))
        notes.append("%s: %.0f s" % (tc, seconds))
        if any(ours.values()) or rc != 0 or t["games"] != expected or t["unfinished"]:
            bad = True
    for note in notes:
        print("  " + note)
    print("FAIL: Tarvolin forfeited games or a match did not finish" if bad else
          "OK: no time loss, illegal move or disconnect by Tarvolin")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
