#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when the includes of the engine's sources run in a circle.

Usage: tools/ci/include-circles.py [DIR]

Reads every #include "..." of DIR/*.h and DIR/*.cpp (DIR: the project's src/)
and joins each file pair of one stem (board.h and board.cpp) into one module:
a module includes another when either of its files names one of the other's.
So a circle needs no header to include itself back: board.cpp including bb.h
while bb.h includes board.h is one. A file's own header (board.cpp including
board.h) and names of no file in DIR (system headers in quotes) are no edge.

Status 0 when the modules form no circle; 1 when they do, with one circle of
each group of modules that reach each other printed, each step with the file
and line that makes it; 2 when DIR holds no source to read.
"""

import re
import sys
from collections import deque
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_edges(folder):
    """Returns {module: {included module: (file, line number, text)}}."""
    files = sorted(p for p in folder.iterdir() if p.suffix in (".h", ".cpp") and p.is_file())
    names = {p.name for p in files}
    edges = {}
    for path in files:
        module = path.stem
        edges.setdefault(module, {})
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) not in names:
                    continue
                target = Path(match.group(1)).stem
                if target != module:
                    edges[module].setdefault(target, (path.name, number, line.strip()))
    return edges


def groups(edges):
    """Returns the strongly connected groups of two or more modules (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0

    def visit(start):
        nonlocal counter
        # An explicit stack of (module, its remaining successors): the graph
        # is small, but recursion depth should not depend on the tree.
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            module, successors = work[-1]
            step = next(successors, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = counter
                    counter += 1
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(edges[step]))))
                elif step in on_stack:
                    low[module] = min(low[module], index[step])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[module])
            if low[module] == index[module]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == module:
                        break
                if len(group) > 1:
                    found.append(sorted(group))

    for module in sorted(edges):
        if module not in index:
            visit(module)
    return sorted(found)


def shortest_circle(edges, group):
    """Returns the shortest circle through the group's first module, inside the group."""
    start, members = group[0], set(group)
    came_from = {}
    queue = deque([start])
    while queue:
        module = queue.popleft()
        for step in sorted(edges[module]):
            if step not in members:
                continue
            if step == start:
                path = [module]
                while path[-1] != start:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if step not in came_from:
                came_from[step] = module
                queue.append(step)
    return None  # not reached: every member of a group reaches every other


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: include-circles.py [DIR]", file=sys.stderr)
        return 2
    folder = Path(argv[1]) if len(argv) == 2 else Path(__file__).resolve().parents[2] / "src"
    if not folder.is_dir():
        print(f"include-circles: {folder} is not a folder", file=sys.stderr)
        return 2
    edges = read_edges(folder)
    if not edges:
        print(f"include-circles: no .h or .cpp file in {folder}", file=sys.stderr)
        return 2
    circles = [shortest_circle(edges, group) for group in groups(edges)]
    if not circles:
        print(f"include-circles: no circle among the {len(edges)} modules of {folder}")
        return 0
    for circle in circles:
        print("include circle: " + " -> ".join(circle))
        for module, step in zip(circle, circle[1:]):
            name, number, line = edges[module][step]
            print(f"  {name}:{number}: {line}")
    print(f"include-circles: {len(circles)} circle(s) in {folder}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
