// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  moveAccuracy,
  moveMark,
  reviewFigures,
  reviewMarks,
  reviewPoints,
  winningChances,
} from '../src/review.js';

test('winning chances: -1..1, even at 0, held past ten pawns, a mate at the ends', () => {
  assert.equal(winningChances(0), 0);
  assert.ok(Math.abs(winningChances(100) - 0.182) < 0.001);
  assert.equal(winningChances(1000), winningChances(5000));
  assert.equal(winningChances(99999), 1);
  assert.equal(winningChances(-99998), -1);
});

// Each row: the scores before and after the move (for White), who moved,
// the mark. Drops just under and at each step: 0.1, 0.2, 0.3.
test("marks by the mover's drop in winning chances", () => {
  const cases = [
    [0, -54, true, null], // a drop of 0.099
    [0, -55, true, 'inaccuracy'], // 0.101
    [0, -110, true, 'inaccuracy'], // 0.199
    [0, -111, true, 'mistake'], // 0.201
    [0, -168, true, 'mistake'], // 0.2997
    [0, -169, true, 'blunder'], // 0.3015
    [0, 300, false, 'blunder'], // Black gave White three pawns
    [0, -300, false, null], // Black gained
    [1000, 600, true, 'inaccuracy'], // still winning, less so
    [99997, 500, true, 'mistake'], // a mate in two let go for five pawns
    [-700, -99999, true, 'inaccuracy'], // lost already: walking into mate costs little
  ];
  for (const [before, after, white, mark] of cases) {
    assert.equal(
      moveMark(before, after, white).mark,
      mark,
      `${before} -> ${after} by ${white ? 'White' : 'Black'}`,
    );
  }
});

test("a game's marks: one a move, the side to move alternating, the better move named", () => {
  // 1. e4 e5 2. Qh5 Ke7?? 3. Qxe5#: Black's second move walks into mate.
  const scores = [30, 30, 25, -20, 99999, 99999];
  const best = ['e4', 'e5', 'Qh5', 'Nc6', 'Qxe5#', null];
  const played = ['e4', 'e5', 'Qh5', 'Ke7', 'Qxe5#'];
  const marks = reviewMarks(scores, best, played, true);
  assert.deepEqual(
    marks.map((m) => [m.ply, m.mark, m.best]),
    [
      [1, null, null],
      [2, null, null],
      [3, null, null],
      [4, 'blunder', 'Nc6'],
      [5, null, null],
    ],
  );
  // From a position with Black to move, the first move is Black's.
  assert.equal(reviewMarks([0, 400], ['a5'], ['Kh8'], false)[0].mark, 'blunder');
});

test('graph points: the start at the left, White winning at the top, a mate inside the margin', () => {
  assert.deepEqual(reviewPoints([0, 99999, -99999], 300, 80), [
    { ply: 0, x: 0, y: 40, mate: 0 },
    { ply: 1, x: 150, y: 0, mate: 1 },
    { ply: 2, x: 300, y: 80, mate: -1 },
  ]);
  assert.deepEqual(reviewPoints([0, 99999, -99999], 300, 80, 6), [
    { ply: 0, x: 6, y: 40, mate: 0 },
    { ply: 1, x: 150, y: 6, mate: 1 },
    { ply: 2, x: 294, y: 74, mate: -1 },
  ]);
});

test('accuracy and average loss per side: a flawless side at 100 and 0, a blunder costs its side only', () => {
  const near = (a, b) => Math.abs(a - b) < 0.01;
  assert.ok(near(moveAccuracy(60, 60), 100));
  assert.ok(Math.abs(moveAccuracy(60, 50) - 63.6) < 0.1, String(moveAccuracy(60, 50)));
  assert.equal(moveAccuracy(100, 0), 0);
  assert.ok(near(moveAccuracy(40, 70), 100), 'a move that gains is not above 100');
  // 1. e4 (level) ... e5 (level) 2. Qh5 (level) Ke7?? (Black drops 5 pawns).
  const figures = reviewFigures([20, 20, 20, 20, 520], true);
  assert.equal(figures.w.moves, 2);
  assert.equal(figures.w.acpl, 0);
  assert.ok(near(figures.w.accuracy, 100));
  assert.equal(figures.b.moves, 2);
  assert.equal(figures.b.acpl, 250);
  assert.ok(figures.b.accuracy < 70, String(figures.b.accuracy));
  // A mate counts as ten pawns; Black starting has the first move.
  const blackFirst = reviewFigures([0, -99999], false);
  assert.deepEqual(blackFirst.w, { moves: 0, accuracy: null, acpl: null });
  assert.equal(blackFirst.b.acpl, 0);
  assert.equal(reviewFigures([0, 99999], false).b.acpl, 1000);
});
