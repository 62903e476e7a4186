// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  treeAdd,
  treeCreate,
  treeCut,
  treeKeepPath,
  treeLineEnd,
  treeLineStart,
  treeMoveNumber,
  treeMoves,
  treeOnMainLine,
} from '../src/tree.js';

// 1. e4 e5 2. Nf3, with 1... c5 and 2. d4 tried as side lines.
function sample() {
  const tree = treeCreate('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
  const e4 = treeAdd(tree, tree.root, 'e2e4', 'e4');
  const e5 = treeAdd(tree, e4, 'e7e5', 'e5');
  const nf3 = treeAdd(tree, e5, 'g1f3', 'Nf3');
  const c5 = treeAdd(tree, e4, 'c7c5', 'c5');
  const d4 = treeAdd(tree, c5, 'd2d4', 'd4');
  return { tree, e4, e5, nf3, c5, d4 };
}

test('a move from an earlier position starts a side line; the same move goes to the known node', () => {
  const { tree, e4, e5, nf3, c5, d4 } = sample();
  assert.equal(treeAdd(tree, tree.root, 'e2e4', 'e4'), e4);
  assert.deepEqual(e4.children, [e5, c5]);
  assert.equal(treeLineEnd(tree.root), nf3);
  assert.deepEqual(treeMoves(d4), ['e2e4', 'c7c5', 'd2d4']);
  assert.deepEqual(
    [nf3, d4].map((n) => [treeOnMainLine(n), treeLineStart(n)]),
    [
      [true, null],
      [false, c5],
    ],
  );
});

test('dropping a side line and keeping one path forget the nodes they remove', () => {
  const dropped = sample();
  assert.equal(treeCut(dropped.tree, dropped.c5), dropped.e4);
  assert.deepEqual(dropped.e4.children, [dropped.e5]);
  assert.equal(dropped.tree.nodes.has(dropped.d4.id), false);

  const kept = sample();
  treeKeepPath(kept.tree, kept.c5);
  assert.deepEqual(treeMoves(treeLineEnd(kept.tree.root)), ['e2e4', 'c7c5']);
  assert.deepEqual([...kept.tree.nodes.keys()].sort(), [0, kept.e4.id, kept.c5.id].sort());
});

test('move numbers from a start with White or Black to move', () => {
  const cases = [
    ['8/8/8/8/8/8/8/8 w - - 0 1', 1, { number: 1, white: true }],
    ['8/8/8/8/8/8/8/8 w - - 0 1', 4, { number: 2, white: false }],
    ['8/8/8/8/8/8/8/8 b - - 0 12', 1, { number: 12, white: false }],
    ['8/8/8/8/8/8/8/8 b - - 0 12', 2, { number: 13, white: true }],
  ];
  for (const [fen, ply, want] of cases) assert.deepEqual(treeMoveNumber(fen, ply), want, `${fen} ply ${ply}`);
});
