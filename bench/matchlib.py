# SPDX-License-Identifier: GPL-3.0-or-later
"""What the scripts of bench/ share: an engine process spoken to line by line
(started, the uci handshake, options, lines read with a timeout, closed), the
bench positions, and for the match scripts (bench/clock-match.py,
bench/threads-match.py, bench/draw-rules-match.py and the others): finding
fastchess and the openings, running a match with its output kept in a file,
reading back the games, the forfeits and fastchess's Elo, W/D/L and SPRT lines,
and the self-play report. A module, not a script: the scripts import it from
their own folder.
"""

import contextlib
import os
import re
import select
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail_setup(prog, message):
    """A match that could not be set up: exit status 2, as every script documents."""
    print("%s: %s" % (prog, message), file=sys.stderr)
    sys.exit(2)


# --- An engine process -------------------------------------------------------

# Long enough for an engine's answer to "uci" or "isready" (which may set up
# the hash tables), short enough that a hung engine ends the script.
HANDSHAKE_SECONDS = 60


class Engine:
    """One engine process spoken to line by line through pipes. Its output is
    read straight from the pipe, not through a buffered file, so that a read
    can time out and a line is seen the moment the engine writes it. A line
    ends at a newline only: a carriage return inside one (a tally that the
    next text overwrites on a terminal) stays in it."""

    def __init__(self, command):
        """Starts `command` (the engine and its arguments); exits the script
        when it cannot be started."""
        try:
            self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        except OSError as e:
            sys.exit("cannot start %s: %s" % (command[0], e.strerror))
        self.fd = self.proc.stdout.fileno()
        self.pending = b""  # read from the pipe, not yet returned as a line
        self.ended = False  # the engine's output has ended

    def send(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def set_option(self, name, value):
        self.send("setoption name %s value %s" % (name, value))

    def uci(self, options=()):
        """The "uci" handshake, then each (name, value) of `options` set."""
        self.send("uci")
        self.read_until("uciok", HANDSHAKE_SECONDS)
        for name, value in options:
            self.set_option(name, value)

    def ready(self):
        """Returns once the engine has taken in every line sent before."""
        self.send("isready")
        self.read_until("readyok", HANDSHAKE_SECONDS)

    def _next_line(self, deadline):
        """The next line without its line ending and None, or None and why
        there is none: "ended" or "timeout" (deadline: time.monotonic()'s)."""
        while True:
            end = self.pending.find(b"\n")
            if end < 0 and self.ended and self.pending:
                end = len(self.pending)  # a last line without its newline
            if end >= 0:
                line, self.pending = self.pending[:end], self.pending[end + 1:]
                return line.decode(errors="replace").removesuffix("\r"), None
            if self.ended:
                return None, "ended"
            wait = None if deadline is None else max(0.0, deadline - time.monotonic())
            if not select.select([self.fd], [], [], wait)[0]:
                return None, "timeout"
            chunk = os.read(self.fd, 65536)
            self.pending += chunk
            self.ended = not chunk

    def read_line(self, timeout=None):
        """The next line without its line ending, or None once the output has
        ended; exits the script when `timeout` seconds (None: no limit) pass first."""
        line, why = self._next_line(None if timeout is None else time.monotonic() + timeout)
        if why == "timeout":
            self.proc.kill()
            sys.exit("the engine printed no line within %g s" % timeout)
        return line

    def read_until(self, match, timeout=None):
        """Reads lines until one starts with `match` (a string or a tuple of
        them) or, `match` being a compiled pattern, holds a match of it, and
        returns that line. Exits the script, the engine killed, when the output
        ends or `timeout` seconds (None: no limit) pass first."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            line, why = self._next_line(deadline)
            if line is None:
                self.proc.kill()
                if why == "ended":
                    sys.exit("the engine ended early")
                wanted = match.pattern if hasattr(match, "pattern") else match
                sys.exit("the engine printed no line matching %r within %g s" % (wanted, timeout))
            if match.search(line) if hasattr(match, "search") else line.startswith(match):
                return line

    def read_rest(self):
        """Everything the engine prints from here to the end of its output."""
        while not self.ended:
            chunk = os.read(self.fd, 65536)
            self.pending += chunk
            self.ended = not chunk
        rest, self.pending = self.pending, b""
        return rest.decode(errors="replace")

    def close(self, timeout=10):
        """Sends "quit" (unless the output has ended) and closes the engine's
        input; returns its exit status once it has ended, after killing it
        when that takes more than `timeout` seconds."""
        if not self.proc.stdin.closed:
            with contextlib.suppress(BrokenPipeError):  # it may have ended already
                if not self.ended:
                    self.send("quit")
            with contextlib.suppress(BrokenPipeError):
                self.proc.stdin.close()
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            print("the engine had not ended %g s after quit: killed" % timeout, file=sys.stderr)
            self.proc.kill()
            return self.proc.wait()


BENCH_POSITION_RE = re.compile(r"\s*position\s+\d+:.*nodes\s+\d+\s+(\S+ [wb] \S+ \S+)", re.I)


def bench_positions(engine):
    """The FENs of the engine's bench positions, read from its own "bench" output."""
    out = subprocess.run([engine, "bench"], capture_output=True, text=True, check=True).stdout
    fens = [m.group(1) for m in map(BENCH_POSITION_RE.match, out.splitlines()) if m]
    if not fens:
        sys.exit("no positions in the engine's bench output")
    return fens


# --- Matches -----------------------------------------------------------------

def add_fastchess_flag(p):
    p.add_argument("--fastchess", default=None,
                   help="fastchess binary (default: fastchess on the PATH, else the one "
                   "../shared/tools/build-fastchess builds)")


def find_fastchess(prog, given):
    """The fastchess to run: the one given (--fastchess), else fastchess on the
    PATH, else the build of ../shared/tools/build-fastchess. A full path, since
    the matches run in their output folder."""
    if given:
        if not os.access(given, os.X_OK) or os.path.isdir(given):
            fail_setup(prog, "no fastchess at " + given)
        return os.path.abspath(given)
    on_path = shutil.which("fastchess")
    if on_path:
        return os.path.abspath(on_path)
    builder = os.path.join(ROOT, "..", "shared", "tools", "build-fastchess")
    if not os.access(builder, os.X_OK):
        fail_setup(prog, "no fastchess on the PATH and no %s (or pass --fastchess)" % builder)
    run = subprocess.run([builder], stdout=subprocess.PIPE, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        fail_setup(prog, "build-fastchess failed")
    return run.stdout.strip().splitlines()[-1]


def find_openings(prog, given):
    """The openings PGN: the one given, or build/openings.pgn, written by
    tools/gen/make-openings from the project's games when it is not there yet."""
    if given:
        if not os.path.isfile(given):
            fail_setup(prog, "no openings file " + given)
        return os.path.abspath(given)
    path = os.path.join(ROOT, "build", "openings.pgn")
    if not os.path.isfile(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_openings = os.path.join(ROOT, "tools", "gen", "make-openings")
        if subprocess.run([make_openings, path]).returncode != 0:
            fail_setup(prog, "tools/gen/make-openings failed")
    return path


def engine_options(prog, items):
    """fastchess's option.NAME=VALUE words for "NAME=VALUE" items (names may hold spaces)."""
    words = []
    for item in items or []:
        name, sep, value = item.partition("=")
        if not sep or not name.strip():
            fail_setup(prog, "bad engine option '%s' (NAME=VALUE, e.g. Threads=4)" % item)
        words.append("option.%s=%s" % (name.strip(), value.strip()))
    return words


def option_value(items, name, default=None):
    """The value given for option NAME among "NAME=VALUE" items (the last one wins)."""
    found = default
    for item in items or []:
        key, sep, value = item.partition("=")
        if sep and key.strip().lower() == name.lower():
            found = value.strip()
    return found


def quoted(cmd):
    return " ".join(shlex.quote(c) for c in cmd)


# --- PGN reading -------------------------------------------------------------

HEADER_RE = re.compile(r'^\[(\w+) "(.*)"\]$')
# A comment, or a move-text token (move numbers, SAN, results).
TOKEN_RE = re.compile(r"\{([^}]*)\}|([^\s{}]+)")


def read_pgn(path):
    """Returns a list of games, each {"headers": {...}, "tokens": [(comment, word), ...]}."""
    games = []
    if not os.path.exists(path):
        return games
    current = None
    text = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = HEADER_RE.match(line)
            if m:
                if current is None or text:
                    if current is not None:
                        current["tokens"] = TOKEN_RE.findall(" ".join(text))
                        games.append(current)
                    current = {"headers": {}, "tokens": []}
                    text = []
                current["headers"][m.group(1)] = m.group(2)
            elif current is not None:
                text.append(line)
    if current is not None:
        current["tokens"] = TOKEN_RE.findall(" ".join(text))
        games.append(current)
    return games


def forfeit_kind(ending, termination):
    """'time', 'illegal', 'disconnect' or None, from the ending text or the Termination tag."""
    text = ending.lower()
    if "on time" in text or termination == "time forfeit":
        return "time"
    if "illegal" in text or termination == "illegal move":
        return "illegal"
    if "disconnect" in text or "crash" in text or termination == "abandoned":
        return "disconnect"
    return None


# --- fastchess's output ------------------------------------------------------

FINISHED_RE = re.compile(r"^Finished game (\d+) \((.+) vs (.+)\): (\S+) \{(.*)\}$")
ELO_RE = re.compile(r"^Elo: (-?[\d.]+|-?inf|nan) \+/- ([\d.]+|inf|nan)")
GAMES_RE = re.compile(r"^Games: (\d+), Wins: (\d+), Losses: (\d+), Draws: (\d+), Points: ([\d.]+)")
LLR_RE = re.compile(r"^LLR: (-?[\d.]+)")
SPRT_RE = re.compile(r"\bH([01]) was accepted", re.IGNORECASE)


MISSING_OPTION_RE = re.compile(r"^Warning; (.+) doesn't have option (.+)$")


def missing_options(path):
    """The options fastchess was asked to set that an engine does not declare
    (it then leaves them out): sorted [(engine, option)]."""
    found = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = MISSING_OPTION_RE.match(line.strip())
            if m:
                found.add((m.group(1), m.group(2)))
    return sorted(found)


def finished_games(path):
    """The games fastchess reported finished: [(white, black, result, reason)]."""
    games = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = FINISHED_RE.match(line.strip())
            if m:
                games.append(m.groups()[1:])
    return games


def forfeits_by(games, names):
    """Forfeits by the engines named: {name: {"time": n, "illegal": n, "disconnect": n}},
    and the games' lines for each."""
    counts = {name: {"time": 0, "illegal": 0, "disconnect": 0} for name in names}
    lines = []
    for white, black, result, reason in games:
        loser = white if result == "0-1" else black if result == "1-0" else None
        kind = forfeit_kind(reason, "")
        if loser in counts and kind:
            counts[loser][kind] += 1
            lines.append("%s vs %s: %s {%s}" % (white, black, result, reason))
    return counts, lines


def endings(games):
    """How the games ended, most frequent first: [(reason, count)]."""
    tally = {}
    for _, _, _, reason in games:
        tally[reason] = tally.get(reason, 0) + 1
    return sorted(tally.items(), key=lambda item: (-item[1], item[0]))


def last_results(path):
    """fastchess's last results block: {"elo", "margin", "games", "wins", "losses",
    "draws", "points", "llr", "sprt"}, each None where it printed none. Elo and
    W/D/L are from the first engine's side."""
    r = dict.fromkeys(("elo", "margin", "games", "wins", "losses", "draws", "points", "llr", "sprt"))
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            m = ELO_RE.match(line)
            if m:
                r["elo"], r["margin"] = float(m.group(1)), float(m.group(2))
            m = GAMES_RE.match(line)
            if m:
                r["games"], r["wins"], r["losses"], r["draws"] = (int(m.group(i)) for i in range(1, 5))
                r["points"] = float(m.group(5))
            m = LLR_RE.match(line)
            if m:
                r["llr"] = line
            m = SPRT_RE.search(line)
            if m:
                r["sprt"] = "H" + m.group(1)
    return r


def run_match(cmd, out_path, cwd, progress=None):
    """Runs fastchess with its output in out_path (the command on its first
    line); each results block's Elo line goes to progress (a function) as it
    comes, with its W/D/L line. Returns fastchess's exit status."""
    with open(out_path, "w") as out:
        out.write("$ " + quoted(cmd) + "\n")
        out.flush()
        # fastchess writes its state file into the working folder.
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace")
        elo = None
        for line in proc.stdout:
            out.write(line)
            out.flush()  # so that a long match can be followed in the file
            text = line.strip()
            if ELO_RE.match(text):
                elo = text
            m = GAMES_RE.match(text)
            if m and progress:
                progress("%s games: %s; %s" % (m.group(1), elo or "no Elo yet", text))
        return proc.wait()


# --- Tarvolin against itself -------------------------------------------------

def concurrency_for(threads_per_pair):
    """Games at once so that no two searching threads share a core: a game
    pair (the two engines of one game) takes threads_per_pair cores."""
    cores = os.cpu_count() or 2
    return cores, max(1, cores // threads_per_pair)


def selfplay(args, first, second, extra=()):
    """Plays args.engine against itself, first and second each (name, [option
    words]) or (name, [option words], engine) for a side with an engine of its
    own, at args.tc for args.games games (rounded up to pairs, each
    opening of args.openings played with both colours) at args.concurrency,
    into args.out. Returns what came of it, with the minutes it took; prints
    the openings and progress as it goes."""
    print("  openings %s (seed %d), output in %s" % (args.openings, args.seed, args.out), flush=True)
    start = time.monotonic()
    os.makedirs(args.out, exist_ok=True)
    for suffix in (".pgn", ".log", ".out", ".json"):
        path = os.path.join(args.out, "match" + suffix)
        if os.path.exists(path):
            os.remove(path)
    rounds = (args.games + 1) // 2
    tc = args.tc if args.tc.startswith(("tc=", "st=")) else "tc=" + args.tc
    cmd = [args.fastchess]
    for side in (first, second):
        name, options = side[0], side[1]
        engine = side[2] if len(side) > 2 else args.engine
        cmd += ["-engine", "cmd=" + engine, "name=" + name, *options]
    cmd += ["-each", tc, "timemargin=0",
            "-openings", "file=" + args.openings, "format=pgn", "order=random",
            "-srand", str(args.seed),
            "-rounds", str(rounds), "-games", "2", "-concurrency", str(args.concurrency),
            "-recover", "-ratinginterval", str((args.progress + 1) // 2),  # counted in pairs
            *extra,
            "-pgnout", "file=" + os.path.join(args.out, "match.pgn"), "append=false",
            "-log", "file=" + os.path.join(args.out, "match.log"), "level=info", "append=false",
            "engine=" + ("true" if args.engine_log else "false"),
            "-config", "outname=match.json"]
    out = os.path.join(args.out, "match.out")
    rc = run_match(cmd, out, args.out, lambda line: print("  " + line, flush=True))
    games = finished_games(out)
    names = [first[0], second[0]]
    forfeits, lines = forfeits_by(games, names)
    return {"rc": rc, "expected": rounds * 2, "finished": len(games), "games": games,
            "results": last_results(out), "forfeits": forfeits, "forfeit_lines": lines,
            "endings": endings(games), "missing": missing_options(out), "out": out,
            "pgn": os.path.join(args.out, "match.pgn"), "minutes": (time.monotonic() - start) / 60}


# Resign once both sides agree on 1000 cp for 3 moves: lost games are cut
# short, drawn play is played out.
RESIGN_WORDS = ["-resign", "movecount=3", "score=1000", "twosided=true"]


def sprt_words(elo0, elo1):
    """fastchess's words for an SPRT of H0 elo0 against H1 elo1 (alpha = beta =
    0.05, logistic Elo)."""
    return ["-sprt", "elo0=%g" % elo0, "elo1=%g" % elo1, "alpha=0.05", "beta=0.05",
            "model=logistic"]


def report_selfplay(m, first, second):
    """Prints the W/D/L, the endings, the forfeits and what did not go as
    asked; returns True when a game was forfeited or the match fell short."""
    r = m["results"]
    if r["games"] is not None:
        print("W/D/L for %s: %d/%d/%d of %d games, %.1f points (%.1f %%)" %
              (first, r["wins"], r["draws"], r["losses"], r["games"], r["points"],
               100 * r["points"] / r["games"] if r["games"] else 0))
    print("endings: " + ("; ".join("%s %d" % e for e in m["endings"]) or "none"))
    bad = False
    for name in (first, second):
        f = m["forfeits"][name]
        print("forfeits by %s: time %d, illegal %d, disconnect %d" %
              (name, f["time"], f["illegal"], f["disconnect"]))
        bad = bad or any(f.values())
    for line in m["forfeit_lines"]:
        print("  " + line)
    for engine, option in m["missing"]:
        print("NOTE: %s does not declare the option %s: fastchess left it unset" % (engine, option))
    if m["rc"] != 0:
        print("fastchess exited with status %d (see %s)" % (m["rc"], m["out"]))
        bad = True
    if m["finished"] < m["expected"] and not m["results"]["sprt"]:
        print("%d of %d games finished" % (m["finished"], m["expected"]))
        bad = True
    return bad


def add_selfplay_flags(p, out_default, games_default, tc_default="10+0.1", engine_flag=True):
    if engine_flag:
        p.add_argument("--engine", default=None,
                       help="engine to test (default: build/tarvolin in the repository)")
    p.add_argument("--games", type=int, default=games_default,
                   help="games, rounded up to an even number (default %d)" % games_default)
    p.add_argument("--tc", default=tc_default,
                   help="time control: M+I seconds, N/M, or st=S (default %s)" % tc_default)
    p.add_argument("--concurrency", type=int, default=None,
                   help="games at once (default: as many as the cores hold without sharing one)")
    p.add_argument("--openings", default=None,
                   help="openings PGN (default build/openings.pgn, made by "
                   "tools/gen/make-openings)")
    p.add_argument("--seed", type=int, default=None,
                   help="seed of the openings' order (default: a random one, printed)")
    p.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                   help="a UCI option for both sides, repeatable")
    p.add_argument("--out", default=None,
                   help="folder for the PGN and logs (default build/%s)" % out_default)
    p.add_argument("--progress", type=int, default=50,
                   help="print fastchess's Elo every N games (default 50)")
    add_fastchess_flag(p)
    p.add_argument("--engine-log", action="store_true",
                   help="also write every line between fastchess and the engines into the log")


def finish_selfplay(m, first, second, option, alike, worth):
    """Prints what report_selfplay does, the PGN and the verdict, and a note
    when the engine has no `option` (the one the match is about), so that
    both sides `alike` (say "searched") and the run cannot tell what `worth`
    (say "threads are") worth. Returns the exit status: 1 when a game was
    forfeited or the match fell short."""
    bad = report_selfplay(m, first, second)
    if any(name == option for _, name in m["missing"]):
        print("NOTE: the engine has no %s option, so both sides %s alike: this run shows that "
              "the match runs, not what %s worth" % (option, alike, worth))
    print("PGN: %s" % m["pgn"])
    print("FAIL: forfeits or an unfinished match" if bad else
          "OK: no time loss, illegal move or disconnect")
    return 1 if bad else 0


def check_selfplay_flags(prog, args, threads_per_pair):
    """Checks the flags of add_selfplay_flags and fills in their defaults (the
    output folder is build/PROG, the concurrency what concurrency_for gives
    for threads_per_pair); returns concurrency_for's cores and games at once."""
    if args.games < 1:
        fail_setup(prog, "--games must be at least 1")
    if args.concurrency is not None and args.concurrency < 1:
        fail_setup(prog, "--concurrency must be at least 1")
    body = args.tc[3:] if args.tc.startswith("tc=") else args.tc
    if not (re.match(r"^st=\d+(\.\d+)?$", args.tc) or
            re.match(r"^(\d+/)?(\d+:)?\d+(\.\d+)?(\+\d+(\.\d+)?)?$", body)):
        fail_setup(prog, "bad time control '%s' (examples: 10+0.1, 40/10, st=0.2)" % args.tc)
    if args.progress < 0:
        fail_setup(prog, "--progress must be 0 (none) or more")
    args.engine = os.path.abspath(args.engine or os.path.join(ROOT, "build", "tarvolin"))
    if not os.access(args.engine, os.X_OK):
        fail_setup(prog, "no engine at " + args.engine)
    args.out = os.path.abspath(args.out or os.path.join(ROOT, "build", prog))
    args.options = engine_options(prog, args.option)
    args.openings = find_openings(prog, args.openings)
    args.fastchess = find_fastchess(prog, args.fastchess)
    if args.seed is None:
        args.seed = int.from_bytes(os.urandom(4), "little")
    cores, fit = concurrency_for(threads_per_pair)
    if args.concurrency is None:
        args.concurrency = fit
    return cores, fit
