// SPDX-License-Identifier: GPL-3.0-or-later
// Opening names: the committed table is what the generator makes of
// data/openings, and a position is named by its last named position,
// transpositions included.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { ROOT } from '../chromium.mjs';
import { openingOf, openingOfGame } from '../src/openings.js';
import { pgnGames } from '../src/pgn.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const path = (ucis) => ucis.split(' ').map((uci) => ({ uci }));

test('the committed table is what tools/gen/make-opening-names.mjs writes from data/openings', () => {
  const made = execFileSync('node', [join(ROOT, 'tools', 'gen', 'make-opening-names.mjs')], {
    maxBuffer: 16 << 20,
  });
  const committed = readFileSync(join(ROOT, 'web', 'src', 'openingTable.js'));
  assert.ok(
    made.equals(committed),
    'web/src/openingTable.js differs from the generator output: run it again',
  );
  // Its header names each source file with the digest data/SHA256SUMS holds.
  const sums = readFileSync(join(ROOT, 'data', 'SHA256SUMS'), 'utf8');
  for (const file of ['a', 'b', 'c', 'd', 'e']) {
    const digest = createHash('sha256')
      .update(readFileSync(join(ROOT, 'data', 'openings', `${file}.tsv`)))
      .digest('hex');
    assert.match(committed.toString(), new RegExp(`data/openings/${file}\\.tsv sha256 ${digest}`));
    assert.match(sums, new RegExp(`${digest}  openings/${file}\\.tsv`));
  }
});

test('a position is named by the last named position on the way to it', () => {
  const cases = [
    ['', null],
    ['e2e4', "B00 King's Pawn Game"],
    ['e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6', 'B90 Sicilian Defense: Najdorf Variation'],
    // A move off the book keeps the name of the position before it.
    [
      'e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 h2h4 h7h5',
      'B90 Sicilian Defense: Najdorf Variation',
    ],
    // Castling written as the king's two-square step.
    ['e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1', 'C65 Ruy Lopez: Berlin Defense'],
  ];
  for (const [moves, name] of cases) {
    const found = openingOf(START, moves ? path(moves) : []);
    assert.equal(found && `${found.eco} ${found.name}`, name, moves);
  }
  const direct = openingOf(START, path('d2d4 d7d5 c2c4 e7e6 b1c3 g8f6'));
  // The same position by another order of moves.
  const transposed = openingOf(START, path('d2d4 g8f6 c2c4 e7e6 b1c3 d7d5'));
  assert.ok(direct);
  assert.deepEqual(transposed, direct);
  assert.equal(openingOf(START, path('e2e4'), 'chess960'), null);
  const { games } = pgnGames('1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 *');
  assert.match(openingOfGame(games[0]), /^B90 Sicilian Defense: Najdorf Variation, English Attack/);
});
