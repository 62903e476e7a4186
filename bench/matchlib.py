# SPDX-License-Identifier: GPL-3.0-or-later
"""What the match scripts (bench/clock-match, bench/threads-match,
bench/draw-rules-match) share: finding fastchess and the openings, running a
match with its output kept in a file, and reading back the games, the
forfeits and fastchess's Elo, W/D/L and SPRT lines. A module, not a script:
the scripts import it from their own folder.
"""

import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail_setup(prog, message):
    """A match that could not be set up: exit status 2, as every script documents."""
    print("%s: %s" % (prog, message), file=sys.stderr)
    sys.exit(2)


def find_fastchess(prog, given):
    if given:
        if not os.access(given, os.X_OK):
            fail_setup(prog, "no fastchess at " + given)
        return os.path.abspath(given)
    builder = os.path.join(ROOT, "..", "shared", "tools", "build-fastchess")
    if not os.access(builder, os.X_OK):
        fail_setup(prog, "no %s (or pass --fastchess)" % builder)
    run = subprocess.run([builder], stdout=subprocess.PIPE, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        fail_setup(prog, "build-fastchess failed")
    return run.stdout.strip().splitlines()[-1]


def find_openings(prog, given):
    """The openings PGN: the one given, or build/openings.pgn, written by
    tools/make-openings from the project's games when it is not there yet."""
    if given:
        if not os.path.isfile(given):
            fail_setup(prog, "no openings file " + given)
        return os.path.abspath(given)
    path = os.path.join(ROOT, "build", "openings.pgn")
    if not os.path.isfile(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if subprocess.run([os.path.join(ROOT, "tools", "make-openings"), path]).returncode != 0:
            fail_setup(prog, "tools/make-openings failed")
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
