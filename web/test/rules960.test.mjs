// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chess960BackRank, chess960Fen } from '../src/rules960.js';
import { gameEnd, positionAt, positionDests, positionFen, sanMoves } from '../src/rules.js';
import { pgnReadTree, pgnWriteTree } from '../src/pgn.js';
import { treeAdd, treeCreate, treeLineEnd, treeMoves } from '../src/tree.js';

test('Chess960 starts by their standard numbers: each a legal arrangement, all 960 different', () => {
  const known = [
    [0, 'BBQNNRKR'],
    [518, 'RNBQKBNR'],
    [959, 'RKRNNQBB'],
  ];
  for (const [n, rank] of known) assert.equal(chess960BackRank(n), rank, `start ${n}`);
  const seen = new Set();
  for (let n = 0; n < 960; n++) {
    const rank = chess960BackRank(n);
    seen.add(rank);
    const bishops = [...rank].map((p, i) => (p === 'B' ? i % 2 : -1)).filter((c) => c >= 0);
    assert.deepEqual(bishops.sort(), [0, 1], `${n} ${rank}: bishops on both colours`);
    assert.match(rank.replace(/[BNQ]/g, ''), /^RKR$/, `${n} ${rank}: the king between the rooks`);
  }
  assert.equal(seen.size, 960);
});

// Castling as the king taking its own rook, from odd arrangements: the king
// may stay on its square, the rook may be where the king goes.
test('Chess960 castling: king takes rook as text, O-O and O-O-O as SAN, the pieces where they belong', () => {
  const cases = [
    // start 0 (BBQNNRKR) after the knights and queen have gone: the king stays on g1.
    ['bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BB4KR w KQkq - 0 1', 'g1h1', 'O-O', 'BB3RK1'],
    ['bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BB3RK1 w Kkq - 0 1', null, null, null],
    // a king on b1 with its rook on a1 castles long onto c1, the rook to d1.
    ['rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1', 'b1a1', 'O-O-O', '2KR3R'],
    ['rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1', 'b1h1', 'O-O', 'R4RK1'],
  ];
  for (const [fen, uci, san, rank1] of cases) {
    if (!uci) {
      assert.ok(positionAt(fen, [], 'chess960'));
      continue;
    }
    assert.deepEqual(
      sanMoves(fen, [uci], 'chess960').map((m) => m.san),
      [san],
      `${uci} at ${fen}`,
    );
    const pos = positionAt(fen, [uci], 'chess960');
    assert.equal(positionFen(pos).split(' ')[0].split('/')[7], rank1);
    assert.ok(
      positionDests(positionAt(fen, [], 'chess960'))
        .get(uci.slice(0, 2))
        .includes(uci.slice(2)),
    );
  }
  // The king's two-square step from the usual start is the castle, written
  // as the king taking its rook; a rook between blocks the castle behind it.
  assert.deepEqual(sanMoves('4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1', ['e1g1'], 'chess960'), [
    { uci: 'e1h1', san: 'O-O', number: 1, white: true },
  ]);
  assert.equal(positionAt('4k3/8/8/8/8/8/8/R1B1K3 w Q - 0 1', ['e1a1'], 'chess960'), null);
});

test('Chess960 game ends and the PGN with its Variant, SetUp and FEN tags, read back', () => {
  const fen = chess960Fen(0);
  const shuffle = ['d1c3', 'd8c6', 'c3d1', 'c6d8', 'd1c3', 'd8c6', 'c3d1', 'c6d8'];
  assert.deepEqual(gameEnd(positionAt(fen, shuffle, 'chess960'), null), {
    result: '1/2-1/2',
    reason: 'threefold repetition',
  });
  const moves = ['e2e4', 'e7e5', 'd1e3', 'd8e6'];
  const tree = treeCreate(fen);
  let node = tree.root;
  for (const m of sanMoves(fen, moves, 'chess960')) node = treeAdd(tree, node, m.uci, m.san);
  const pgn = pgnWriteTree({ White: 'Player', Result: '*' }, tree, 'chess960');
  assert.match(
    pgn,
    /\[Variant "Chess960"\]\n\[SetUp "1"\]\n\[FEN "bbqnnrkr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/BBQNNRKR w KQkq - 0 1"\]/,
  );
  assert.match(pgn, /1\. e4 e5 2\. Ne3 Ne6 \*\n$/);
  const game = pgnReadTree(pgn);
  assert.equal(game.variant, 'chess960');
  assert.equal(
    positionFen(positionAt(game.fen, [], 'chess960')),
    positionFen(positionAt(fen, [], 'chess960')),
  );
  assert.deepEqual(treeMoves(treeLineEnd(game.tree.root)), moves);
});
