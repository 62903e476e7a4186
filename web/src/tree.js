// SPDX-License-Identifier: GPL-3.0-or-later
// The moves of a game as a tree: from each position the main move (the
// first child) and the side lines tried there. It knows no rules: a node
// holds the move's coordinate text and SAN as the rules gave them.

// A tree with only its start position `fen`: { fen, root, nodes, comment }
// (the game's comment before its first move). A node has its move's `comment`
// after it, `before` one ahead of it, and its NAGs (`nags`, numbers).
export function treeCreate(fen) {
  const root = {
    id: 0,
    ply: 0,
    uci: null,
    san: null,
    comment: '',
    before: '',
    nags: [],
    parent: null,
    children: [],
  };
  return { fen, root, nodes: new Map([[0, root]]), nextId: 1, comment: '' };
}

// The child of `parent` reached by `uci`: the one already there, or a new
// one appended (the first child continues the main line, a later one starts
// a side line). Returns it.
export function treeAdd(tree, parent, uci, san, comment = '') {
  const known = parent.children.find((c) => c.uci === uci);
  if (known) return known;
  const node = {
    id: tree.nextId++,
    ply: parent.ply + 1,
    uci,
    san,
    comment,
    before: '',
    nags: [],
    parent,
    children: [],
  };
  parent.children.push(node);
  tree.nodes.set(node.id, node);
  return node;
}

// The nodes from the first move to `node` (empty for the root).
export function treePath(node) {
  const path = [];
  for (let n = node; n.parent; n = n.parent) path.push(n);
  return path.reverse();
}

// The coordinate texts of the moves up to `node`.
export const treeMoves = (node) => treePath(node).map((n) => n.uci);

// The last node of the line through `node`, following first children.
export function treeLineEnd(node) {
  let n = node;
  while (n.children.length) n = n.children[0];
  return n;
}

// Whether `node` lies on the game's main line.
export function treeOnMainLine(node) {
  for (let n = node; n.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

// The first move of the side line that `node` is in (the nearest node that
// is not its parent's first child), or null on the main line.
export function treeLineStart(node) {
  for (let n = node; n.parent; n = n.parent) if (n.parent.children[0] !== n) return n;
  return null;
}

// Removes `node` and everything after it; returns its parent.
export function treeCut(tree, node) {
  const parent = node.parent;
  parent.children.splice(parent.children.indexOf(node), 1);
  const forget = (n) => {
    tree.nodes.delete(n.id);
    n.children.forEach(forget);
  };
  forget(node);
  return parent;
}

// Keeps only the path to `node`: every side line on the way and every move
// after it go. Returns `node`.
export function treeKeepPath(tree, node) {
  for (const child of [...node.children]) treeCut(tree, child);
  for (let n = node; n.parent; n = n.parent) {
    for (const sibling of [...n.parent.children]) if (sibling !== n) treeCut(tree, sibling);
  }
  return node;
}

// The move number and side of the move at `ply` (1 for the first move
// after the start) when the start position has `fen`: { number, white }.
export function treeMoveNumber(fen, ply) {
  const fields = fen.split(/\s+/);
  const blackStarts = fields[1] === 'b';
  const first = Number(fields[5]) || 1;
  const index = ply - 1 + (blackStarts ? 1 : 0); // half-moves from White's move of `first`
  return { number: first + Math.floor(index / 2), white: index % 2 === 0 };
}
