// SPDX-License-Identifier: GPL-3.0-or-later
// PGN files as people have them: many games, comments, NAGs and `!?`
// suffixes, variations; read into the move tree and written back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pgnGameTree, pgnGames, pgnReadTree, pgnWriteTree } from '../src/pgn.js';
import { treeMoves, treeLineEnd } from '../src/tree.js';

const TWO_GAMES = `[Event "One"]
[White "Alpha"]
[Black "Beta"]
[Result "1-0"]

{ A game comment. } 1. e4! e5 $2 2. Nf3 {the knight} (2. f4?! exf4 (2... d5) 3. Nf3) 2... Nc6 3. Bb5 a6?? 1-0

[Event "Two"]
[White "Gamma"]
[Black "Delta"]
[Result "1/2-1/2"]

1. d4 d5 2. c4 1/2-1/2
`;

test('a file of two games: each with only its own tags, in order', () => {
  const { games } = pgnGames(TWO_GAMES);
  assert.equal(games.length, 2);
  assert.deepEqual(games[0].headers, { Event: 'One', White: 'Alpha', Black: 'Beta', Result: '1-0' });
  assert.deepEqual(Object.keys(games[1].headers), ['Event', 'White', 'Black', 'Result']);
  const second = pgnGameTree(games[1]);
  assert.deepEqual(treeMoves(treeLineEnd(second.tree.root)), ['d2d4', 'd7d5', 'c2c4']);
});

test('comments, NAGs, suffix glyphs and nested variations are kept, and written back the same', () => {
  const read = pgnReadTree(TWO_GAMES);
  const { tree } = read;
  assert.equal(tree.comment, 'A game comment.');
  const e4 = tree.root.children[0];
  assert.deepEqual(e4.nags, [1]);
  const e5 = e4.children[0];
  assert.deepEqual(e5.nags, [2]);
  assert.equal(e5.children.length, 2, 'the main move and one side line');
  const [nf3, f4] = e5.children;
  assert.equal(nf3.comment, 'the knight');
  assert.equal(f4.san, 'f4');
  assert.deepEqual(f4.nags, [6]);
  assert.deepEqual(
    f4.children.map((c) => c.san),
    ['exf4', 'd5'],
  );
  const a6 = treeLineEnd(tree.root);
  assert.deepEqual(a6.nags, [4]);

  const written = pgnWriteTree(read.headers, tree, read.variant);
  assert.match(written, /^\[Event "One"\]\n\[White "Alpha"\]\n\[Black "Beta"\]\n\[Result "1-0"\]\n\n/);
  assert.doesNotMatch(written, /TimeControl|SetUp/);
  const flat = written.replace(/\s+/g, ' ');
  assert.match(
    flat,
    /\{ A game comment\. \} 1\. e4 \$1 e5 \$2 2\. Nf3 \{ the knight \} \(2\. f4 \$6 exf4 \(2\.\.\. d5\) 3\. Nf3\) 2\.\.\. Nc6/,
  );
  assert.match(flat, /a6 \$4 1-0 $/);
  for (const line of written.split('\n')) assert.ok(line.length <= 80, line);
  // Read again, it gives the same text.
  assert.equal(pgnWriteTree(read.headers, pgnReadTree(written).tree, 'standard'), written);
});

test('castling is the king two squares in the usual game and the king onto its rook in Chess960', () => {
  const standard = pgnReadTree('1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O *');
  assert.equal(treeMoves(treeLineEnd(standard.tree.root)).at(-1), 'e1g1');
  const c960 = pgnReadTree(
    '[Variant "Chess960"]\n[FEN "4k3/8/8/8/8/8/8/RK5R w HA - 0 1"]\n\n1. O-O Kd7 2. Rfb1 *',
  );
  assert.equal(c960.variant, 'chess960');
  assert.deepEqual(treeMoves(treeLineEnd(c960.tree.root)), ['b1h1', 'e8d7', 'f1b1']);
  assert.match(
    pgnWriteTree({}, c960.tree, 'chess960'),
    /\[Variant "Chess960"\]\n\[SetUp "1"\]\n\[FEN "4k3\/8/,
  );
});

test('what is not a game says why: empty, not a move, an illegal move, a bad FEN tag, another variant', () => {
  const cases = [
    ['  \n', /empty/],
    ['1. e4 e5 2. Nf9 *', /cannot read it at line 1: Nf9 is not a move/],
    ['1. e4 e5 2. Ke3 *', /illegal move Ke3/],
    ['1. e4 e5 (1... Nf6 2. Kd3) *', /illegal move Kd3/],
    ['[FEN "not a fen"]\n\n1. e4 *', /bad FEN tag/],
    ['[Variant "Atomic"]\n\n1. e4 *', /variant Atomic/],
  ];
  for (const [text, why] of cases) assert.match(pgnReadTree(text).error, why, text);
});
