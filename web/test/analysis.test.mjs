// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  analysisAdd,
  analysisArrows,
  analysisCreate,
  analysisWhiteCp,
  winningShare,
} from '../src/analysis.js';
import { infoParse } from '../src/info.js';

const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1';

test('lines: one per multipv, in SAN; a bound keeps the exact line; the best line leads', () => {
  const analysis = analysisCreate(KIWIPETE, 3);
  const add = (line) => analysisAdd(analysis, infoParse(line));
  assert.equal(add('info depth 5 multipv 1 score cp 30 nodes 900 time 10 pv e7d8 e2a6'), true);
  assert.equal(add('info depth 5 multipv 2 score cp 12 nodes 950 time 11 pv b4c3 d2c3'), true);
  assert.equal(add('info depth 5 multipv 4 score cp 0 nodes 960 time 11 pv a6b5'), false); // past the count
  assert.equal(add('info depth 6 multipv 2 score cp 99 upperbound nodes 990 time 12 pv b4c3'), false);
  assert.equal(add('info depth 6 multipv 1 score cp 20 nodes 1000 time 12 pv e2e4'), false); // not legal here
  assert.deepEqual(
    analysis.lines.map((l) => [l.depth, l.cp, l.moves.map((m) => m.san).join(' ')]),
    [
      [5, 30, 'Qd8 Bxa6'],
      [5, 12, 'bxc3 Bxc3'],
    ],
  );
  assert.equal(analysis.depth, 5);
  assert.equal(analysis.nodes, 900);
  assert.equal(analysisWhiteCp(analysis), -30); // Black to move and better
  assert.deepEqual(analysisArrows(analysis), [
    { orig: 'e7', dest: 'd8', brush: 'green' },
    { orig: 'b4', dest: 'c3', brush: 'paleGreen', modifiers: { lineWidth: 10 } },
  ]);
});

test('the gauge share: even at 0, rising with the score, a mate full', () => {
  assert.equal(winningShare(0), 0.5);
  assert.ok(winningShare(200) > 0.65 && winningShare(200) < 0.7);
  assert.ok(winningShare(-500) < 0.15);
  assert.equal(winningShare(99999), 1);
  assert.equal(winningShare(-99998), 0);
});
