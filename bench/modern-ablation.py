#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the Mode Modern engine of a commit without one of its features,
for an SPRT of the feature's worth (docs/benchmarks.md, "Each feature's
worth"): a worktree of the commit, the feature's lines replaced as below,
and a Release build in it.

  bench/modern-ablation.py FEATURE [--rev REV] [--out DIR]
  bench/sprt.py DIR/with/tarvolin DIR/without-FEATURE/tarvolin --option Mode=Modern --elo1 10

FEATURE is one of the names below, or "with" for the commit as it is (the
other side of the SPRT, built the same way). The replacements are written
against the Modern search of commit 6f3e661 (the default --rev): a later
commit that changed those lines stops the script with the line not found.
"""

import argparse
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODE = "src/search_modern_node.cpp"
DRIVER = "src/search_modern_driver.cpp"

# Each feature: the (file, text, replacement) that leave it out.
FEATURES = {
    "with": [],
    "lmr": [(NODE, "if (depth >= 3 && legal > 1 + (PV ? 1 : 0) && (quiet || key < KEY_GOOD - 1)) {",
             "if (false) {"),
            (NODE, "if (depth >= 3 && !capture && !move.promotion && n > 3)", "if (false)")],
    "null-move": [(NODE, "if (depth >= 3 && eval >= beta && !after_null && has_pieces(board)) {",
                   "if (false) {")],
    "pruning": [(NODE, "if (depth <= 8 && eval - 80 * (depth - improving) >= beta && "
                 "eval < MODERN_MATE_BOUND)", "if (false)"),
                (NODE, "if (ply > 0 && best > -MODERN_MATE_BOUND && has_pieces(board)) {",
                 "if (false) {")],
    "ordering": [(NODE, "} else if (same_move(m, frame.killers[0])) {", "} else if (false) {"),
                 (NODE, "} else if (same_move(m, frame.killers[1])) {", "} else if (false) {"),
                 (NODE, "} else if (same_move(m, counter)) {", "} else if (false) {"),
                 (NODE, "            key = thread->history[color][m.src][m.dst];",
                  "            key = 0;")],
    "check-extension": [(NODE, "const int extension = gives_check ? 1 : 0;",
                         "const int extension = 0;"),
                        (NODE, "const int new_depth = depth - 1 + (gives_check ? 1 : 0);",
                         "const int new_depth = depth - 1;")],
    "iir": [(NODE, "if ((PV || cut) && depth >= 4 && is_none(tt_move)) depth--;", "")],
    "quiescence-pruning": [(NODE, "if (!in_check && best > -MODERN_MATE_BOUND) {", "if (false) {")],
    "aspiration": [(DRIVER, "if (depth >= 4 && std::abs(centre) < MODERN_MATE_BOUND) {",
                    "if (false) {")],
}


def main():
    p = argparse.ArgumentParser(description="The Modern engine without one feature.")
    p.add_argument("feature", choices=sorted(FEATURES))
    p.add_argument("--rev", default="6f3e661", help="the commit (default 6f3e661)")
    p.add_argument("--out", default=os.path.join(ROOT, "build", "ablation"),
                   help="folder of the builds (default build/ablation)")
    args = p.parse_args()
    name = args.feature if args.feature == "with" else "without-" + args.feature
    tree = os.path.join(args.out, name)
    if os.path.exists(tree):
        subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree], check=False)
        shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(args.out, exist_ok=True)
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, args.rev], check=True)
    for path, old, new in FEATURES[args.feature]:
        full = os.path.join(tree, path)
        text = open(full).read()
        if old not in text:
            sys.exit("modern-ablation: not found in %s at %s: %s" % (path, args.rev, old))
        open(full, "w").write(text.replace(old, new))
    build = os.path.join(tree, "b")
    subprocess.run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTARVOLIN_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j%d" % (os.cpu_count() or 2), "--target",
                    "tarvolin"], check=True, stdout=subprocess.DEVNULL)
    engine = os.path.join(build, "tarvolin")
    print("modern-ablation: %s of %s: %s" % (name, args.rev, engine))
    return 0


if __name__ == "__main__":
    sys.exit(main())
