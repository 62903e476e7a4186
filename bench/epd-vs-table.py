#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the four published suites (data/suites) through `tarvolin epd` at a
fixed depth, twice, and the built-in table's rows through the library at
the same depth (bench-suite-table), and prints per suite: whether the two
epd reports are the same, the passes of each, and the records whose move or
verdict differs between the file and the table.

    bench/epd-vs-table.py [build-dir] [depth]      (defaults: build, 8)
"""
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

SUITES = [("wac.epd", 0, 300), ("lct2.epd", 300, 35), ("kaufman.epd", 335, 25),
          ("bk.epd", 360, 24)]
REPORT = re.compile(r"^\s*(\d+)\) (PASS|FAIL): +(\S+) ")


def results(text):
    """Maps record number to (verdict, move) for every report line."""
    out = {}
    for line in text.splitlines():
        m = REPORT.match(line)
        if m:
            out[int(m.group(1))] = (m.group(2), m.group(3))
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    depth = sys.argv[2] if len(sys.argv) > 2 else "8"
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    engine = os.path.join(build, "tarvolin")
    table = os.path.join(build, "bench", "bench-suite-table")

    def run(args):
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout

    jobs = [[engine, "epd", os.path.join(root, "data", "suites", f), "--depth", depth, "--jobs", "1"]
            for f, _, _ in SUITES for _ in range(2)]
    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=len(jobs) + 1) as pool:
        table_run = pool.submit(run, [table, depth])
        epd_runs = list(pool.map(run, jobs))
        rows = results(table_run.result())
    wall = time.monotonic() - start

    strip_time = lambda text: re.sub(r"Time: .*\n", "", text)
    print(f"depth {depth}  (wall time {wall:.1f} s, all runs in parallel)")
    print(f"{'suite':<12} {'same twice':<11} {'epd passes':<11} {'table passes':<13} differing records")
    for i, (name, first, count) in enumerate(SUITES):
        a, b = epd_runs[2 * i], epd_runs[2 * i + 1]
        same = strip_time(a) == strip_time(b)
        epd = results(a)
        differ = [n for n in range(1, count + 1) if epd.get(n) != rows.get(first + n)]
        epd_pass = sum(v[0] == "PASS" for v in epd.values())
        table_pass = sum(rows[first + n][0] == "PASS" for n in range(1, count + 1))
        print(f"{name:<12} {'yes' if same else 'NO':<11} {epd_pass:>3} / {count:<5} "
              f"{table_pass:>3} / {count:<7} {len(differ)} {differ if differ else ''}")


if __name__ == "__main__":
    main()
