#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the four published suites (data/suites) through `tarvolin epd` at one
second a record: once with --jobs equal to the cores, then twice with
--jobs 1 (the two at the same time, one core each), and prints per suite the
passes of each run and the wall time of each. The single-job runs take
about 6.5 minutes; run it on a quiet machine, since the passes depend on how
much search fits into each second.

    bench/suite-jobs.py [build-dir] [jobs]      (defaults: build, the cores)
"""
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

SUITES = [("wac.epd", "WAC"), ("lct2.epd", "LCT II"), ("kaufman.epd", "Kaufman"),
          ("bk.epd", "Bratko-Kopec")]


def run(engine, files, jobs):
    """Returns (wall seconds, passes per file, records per file) of one run."""
    start = time.monotonic()
    out = subprocess.run([engine, "epd", *files, "--time", "1", "--jobs", str(jobs), "--json"],
                         capture_output=True, text=True, check=True).stdout
    wall = time.monotonic() - start
    passes = {f: 0 for f in files}
    records = {f: 0 for f in files}
    for line in out.splitlines():
        o = json.loads(line)
        if o["type"] == "record":
            passes[o["file"]] += o["pass"]
            records[o["file"]] += 1
    return wall, passes, records


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    engine = os.path.join(build, "tarvolin")
    if not os.access(engine, os.X_OK):
        sys.exit(f"build {engine} first (cmake --build {build} --target tarvolin)")
    files = [os.path.join(root, "data", "suites", f) for f, _ in SUITES]

    many = run(engine, files, jobs)
    print(f"--jobs {jobs}: {many[0]:.1f} s wall", flush=True)
    with ThreadPoolExecutor(max_workers=2) as pool:
        ones = list(pool.map(lambda _: run(engine, files, 1), range(2)))
    print(f"--jobs 1: {ones[0][0]:.1f} s and {ones[1][0]:.1f} s wall (side by side)")

    print(f"{'suite':<13} {'--jobs ' + str(jobs):>9} {'--jobs 1, runs 1 and 2':>24}")
    totals = [0, 0, 0]
    for path, (_, name) in zip(files, SUITES):
        counts = [many[1][path], ones[0][1][path], ones[1][1][path]]
        totals = [t + c for t, c in zip(totals, counts)]
        print(f"{name:<13} {counts[0]:>9} {counts[1]:>16}, {counts[2]:>3} / {many[2][path]}")
    print(f"{'total':<13} {totals[0]:>9} {totals[1]:>16}, {totals[2]:>3} / "
          f"{sum(many[2].values())}")
    low, high = sorted(totals[1:])
    verdict = "within" if low <= totals[0] <= high else "outside"
    print(f"--jobs {jobs} passes {totals[0]}: {verdict} the single-job spread {low}..{high}")


if __name__ == "__main__":
    main()
