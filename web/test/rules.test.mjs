// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { START_FEN, fenCheck, gameEnd, positionAt } from '../src/rules.js';
import { pgnReadTree, pgnWriteTree } from '../src/pgn.js';
import { treeAdd, treeCreate, treeLineEnd, treeMoves, treePath } from '../src/tree.js';

test('game end: every rule the page decides, the fallen flag included', () => {
  const cases = [
    ['mate', START_FEN, ['f2f3', 'e7e5', 'g2g4', 'd8h4'], null, { result: '0-1', reason: 'checkmate' }],
    ['stalemate', '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', [], null, { result: '1/2-1/2', reason: 'stalemate' }],
    [
      'bare kings',
      '8/8/4k3/8/8/3K4/8/8 w - - 0 1',
      [],
      null,
      { result: '1/2-1/2', reason: 'insufficient material' },
    ],
    [
      'threefold',
      START_FEN,
      ['g1f3', 'g8f6', 'f3g1', 'f6g8', 'g1f3', 'g8f6', 'f3g1', 'f6g8'],
      null,
      { result: '1/2-1/2', reason: 'threefold repetition' },
    ],
    [
      'fifty moves',
      '8/8/4k3/8/8/3K4/8/R7 w - - 99 80',
      ['a1a2'],
      null,
      { result: '1/2-1/2', reason: 'fifty-move rule' },
    ],
    [
      'flag, opponent can mate',
      '8/8/4k3/8/8/3K4/8/R7 b - - 0 1',
      [],
      'b',
      { result: '1-0', reason: 'flag fell' },
    ],
    [
      'flag, opponent has a lone knight',
      '8/8/4k3/8/8/3K4/8/rN6 w - - 0 1',
      [],
      'b',
      { result: '1/2-1/2', reason: 'flag fell, no mating material' },
    ],
    [
      'flag, opponent has two knights',
      '8/8/4k3/8/8/3K4/8/rNN5 w - - 0 1',
      [],
      'b',
      { result: '1-0', reason: 'flag fell' },
    ],
    [
      'flag, opponent has a pawn',
      '8/8/4k3/8/8/3K4/P7/r7 w - - 0 1',
      [],
      'b',
      { result: '1-0', reason: 'flag fell' },
    ],
    ['going on', '8/8/4k3/8/8/3K4/8/R7 w - - 0 1', [], null, null],
  ];
  for (const [name, fen, moves, flagged, end] of cases) {
    assert.deepEqual(gameEnd(positionAt(fen, moves), flagged), end, name);
  }
});

// The engine is sent the FEN the page wrote, never the text pasted, and
// gets no position its own reader would refuse or read otherwise.
test('FEN box: what is played from is written out again; what the engine refuses is refused', () => {
  const good = [
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw\u00a0KQkq -  0 1', START_FEN], // tabs, no-break space
    ['  4k3/8/8/8/8/8/8/R3K2R w KQ -  ', '4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1'], // four fields
    [
      'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1',
      'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1',
    ],
  ];
  for (const [text, fen] of good) assert.deepEqual(fenCheck(text), { fen }, JSON.stringify(text));
  const bad = [
    ['4k3/8/8/8/8/8/8/4K3 w KQ - 0 1', /castling right K needs the king on e1 and a rook on h1/],
    ['r3k3/8/8/8/8/8/8/4K3 w k - 0 1', /castling right k needs the king on e8 and a rook on h8/],
    ['4k3/8/8/8/8/8/8/4K2R w KK - 0 1', /castling rights KK/],
    ['QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1', /White has 17 men/],
    ['nnnnnnnn/nnnnnnnn/k7/8/8/8/8/K7 w - - 0 1', /Black has 17 men/],
    ['4k3/4R3/8/8/8/8/8/4K3 w - - 0 1', /side not to move is in check/],
    ['4k3/8/8/8/8/8/8/8 w - - 0 1', /white king/],
    [`${START_FEN} extra`, /four or six fields/],
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1', /counters/],
    ['rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', /./],
    ['', /./],
  ];
  for (const [text, why] of bad) {
    const check = fenCheck(text);
    assert.equal(check.fen, undefined, text);
    assert.match(check.error, why, text);
  }
});

test('PGN import: tags, comments and the main line; a set-up start; faults named', () => {
  const game = pgnReadTree(
    '[Event "Club"]\n[White "A"]\n[Result "1-0"]\n\n1. e4 {best by test} e5 (1... c5 2. Nf3 (2. c3)) 2. Nf3 $1 Nc6 3. Bb5 a6 1-0',
  );
  assert.equal(game.headers.Event, 'Club');
  assert.equal(game.headers.Result, '1-0');
  assert.equal(game.fen, START_FEN);
  const main = treePath(treeLineEnd(game.tree.root));
  assert.deepEqual(
    main.map((m) => m.san),
    ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6'],
  );
  assert.equal(main[0].comment, 'best by test');
  assert.equal(main[0].uci, 'e2e4');

  const fromFen = pgnReadTree('[SetUp "1"]\n[FEN "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"]\n\n1. O-O-O Kf7 *');
  assert.equal(fromFen.fen, '4k3/8/8/8/8/8/8/R3K3 w Q - 0 1');
  assert.deepEqual(treeMoves(treeLineEnd(fromFen.tree.root)), ['e1c1', 'e8f7']);

  const faults = [
    ['', /empty/],
    ['1. e4 e5 2. Ke3 *', /illegal move Ke3/],
    ['[SetUp "1"]\n[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n1. e4 *', /bad FEN tag/],
    ['1. e4 e5 2. Nf9', /cannot read it at line 1/],
  ];
  for (const [text, why] of faults) assert.match(pgnReadTree(text).error, why, text);
});

test('PGN out: the moves in SAN with the tags given, a set-up start with its tags', () => {
  const tree = treeCreate('4k3/8/8/8/8/8/8/R3K3 w Q - 0 1');
  treeAdd(tree, treeAdd(tree, tree.root, 'e1c1', 'O-O-O'), 'e8f7', 'Kf7');
  const pgn = pgnWriteTree({ White: 'Player', Result: '*' }, tree);
  assert.match(pgn, /\[White "Player"\]/);
  assert.match(pgn, /\[SetUp "1"\]/);
  assert.match(pgn, /\[FEN "4k3\/8\/8\/8\/8\/8\/8\/R3K3 w Q - 0 1"\]/);
  assert.match(pgn, /1\. O-O-O Kf7 \*\n$/);
});

test('a typed move: SAN or coordinates, each naming one legal move; anything else is null', async () => {
  const { positionAt, positionParseMove } = await import('../src/rules.js');
  const { chess960Fen } = await import('../src/rules960.js');
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  const castle = 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1';
  const promote = '4k3/1P6/8/8/8/8/8/4K3 w - - 0 1';
  const cases = [
    [start, 'e4', 'e2e4'],
    [start, ' Nf3 ', 'g1f3'],
    [start, 'g1f3', 'g1f3'],
    [start, 'G1F3', 'g1f3'],
    [start, 'Nf3!?', 'g1f3'],
    [start, 'e5', null],
    [start, 'Nd2', null],
    [start, 'hello', null],
    [start, '', null],
    [castle, 'O-O', 'e1g1'],
    [castle, '0-0-0', 'e1c1'],
    [castle, 'e1g1', 'e1g1'],
    [castle, 'R', null],
    [promote, 'b8=Q+', 'b7b8q'],
    [promote, 'b8N', 'b7b8n'],
    [promote, 'b7b8r', 'b7b8r'],
    [promote, 'b8', null],
  ];
  for (const [fen, text, uci] of cases)
    assert.equal(positionParseMove(positionAt(fen), text), uci, `${text} in ${fen}`);
  // Chess960: a castle is the king onto its rook, typed as O-O or as that.
  const c960 = positionAt('4k3/8/8/8/8/8/8/RK5R w HA - 0 1', [], 'chess960');
  assert.equal(positionParseMove(c960, 'O-O'), 'b1h1');
  assert.equal(positionParseMove(c960, 'b1h1'), 'b1h1');
  assert.equal(positionParseMove(positionAt(chess960Fen(518), [], 'chess960'), 'Nf3'), 'g1f3');
});
